/*
 * Turns a parsed filter into a short text, so that tests can compare filters by class and
 * parameter values with plain string equality. DescribeFilter finds the class by trying casts in
 * turn and hands the values from its getters to Call, which joins what the Num overloads make of
 * them. DescribeChain does this for a whole chain and keeps its order.
 */
#include "filter_description.h"

#include <charconv>
#include <typeinfo>

#include "PLFilterColorize.h"
#include "PLFilterContrast.h"
#include "PLFilterCrop.h"
#include "PLFilterFillRect.h"
#include "PLFilterFit.h"
#include "PLFilterFlip.h"
#include "PLFilterFlipRGB.h"
#include "PLFilterGrayscale.h"
#include "PLFilterIntensity.h"
#include "PLFilterLightness.h"
#include "PLFilterMirror.h"
#include "PLFilterResizeBilinear.h"
#include "PLFilterRotate.h"
#include "PLFilterSharpen.h"

namespace {

// The shortest text that reads back as exactly this double.
std::string Num(double value) {
    // to_chars writes no terminating zero, so the string is built from the start and end pointers.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string Num(int value) { return std::to_string(value); }

// The fold runs from left to right and clears first after the first value, so a comma precedes
// only the later ones: "Flip" style names aside, Call("Resize", 640, 480) gives "Resize(640,480)".
template <class... Values>
std::string Call(const char* name, Values... values) {
    std::string text = std::string(name) + "(";
    bool first = true;
    ((text += (first ? "" : ",") + Num(values), first = false), ...);
    return text + ")";
}

}  // namespace

// The first cast that succeeds decides, so a class derived from another one listed here needs its
// branch before that of its base.
std::string DescribeFilter(const PLFilter& f) {
    if (auto* c = dynamic_cast<const PLFilterColorize*>(&f)) {
        return Call("Colorize", c->GetHue(), c->GetSaturation());
    }
    // A script offset of 300 wraps to 44, is held as -84 and is shown as 44 again.
    if (auto* c = dynamic_cast<const PLFilterContrast*>(&f)) {
        // The 8-bit offset the filter was given; it keeps it as offset - 128.
        return Call("Contrast", c->GetContrast(), c->GetShiftedOffset() + 128);
    }
    if (auto* c = dynamic_cast<const PLFilterCrop*>(&f)) {
        return Call("Crop", c->GetXMin(), c->GetYMin(), c->GetXMax(), c->GetYMax());
    }
    // Only the PLPixel32 instantiation matches; one for another pixel type is a different class.
    if (auto* c = dynamic_cast<const PLFilterFillRect<PLPixel32>*>(&f)) {
        const PLPixel32& color = c->GetColor();
        return Call("FillRect", c->GetXMin(), c->GetYMin(), c->GetXMax(), c->GetYMax(),
                    int{color.r}, int{color.g}, int{color.b}, int{color.a});
    }
    if (auto* c = dynamic_cast<const PLFilterIntensity*>(&f)) {
        return Call("Intensity", c->GetIntensity(), c->GetOffset(), c->GetExponent());
    }
    if (auto* c = dynamic_cast<const PLFilterLightness*>(&f)) {
        return Call("Lightness", c->GetLightness());
    }
    if (auto* c = dynamic_cast<const PLFilterResizeBilinear*>(&f)) {
        return Call("Resize", c->NewX(), c->NewY());
    }
    if (auto* c = dynamic_cast<const PLFilterRotate*>(&f)) return Call("Rotate", c->GetAngle());
    if (auto* c = dynamic_cast<const PLFilterFit*>(&f)) {
        return Call("Fit", c->GetBoxWidth(), c->GetBoxHeight());
    }
    if (auto* c = dynamic_cast<const PLFilterScale*>(&f)) return Call("Scale", c->GetPercent());
    if (auto* c = dynamic_cast<const PLFilterSharpen*>(&f)) {
        return Call("Sharpen", c->GetAmount(), c->GetRadius());
    }
    if (dynamic_cast<const PLFilterFlip*>(&f)) return "Flip";
    if (dynamic_cast<const PLFilterFlipRGB*>(&f)) return "FlipRGB";
    if (dynamic_cast<const PLFilterGrayscale*>(&f)) return "Grayscale";
    if (dynamic_cast<const PLFilterMirror*>(&f)) return "Mirror";
    // A filter class without a branch above ends here, and its text then fails the comparison
    // visibly. The name part depends on the compiler.
    return std::string("unknown ") + typeid(f).name();
}

std::vector<std::string> DescribeChain(const FilterChain& chain) {
    std::vector<std::string> texts;
    for (const auto& filter : chain) texts.push_back(DescribeFilter(*filter));
    return texts;
}
