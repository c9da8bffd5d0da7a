/*
 * Translates between the words a user types for image formats and the formats and extensions the
 * converter works with. Output names are looked up in kOutputFormats, input names in the two
 * extension tables below. Words are lowered before they are compared, so the tables must hold
 * lower-case text. The list from InputExtensionsFor is in the form HasExtensionIn expects.
 */
#include "FormatNames.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    // tolower is undefined for negative values, which a plain char gives for non-ASCII bytes,
    // hence the cast.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Groups of extensions that name one format; a user may name the format by any member.
const std::array<std::vector<std::string>, 18> kInputGroups = {{
    {"jpg", "jpeg", "jpe", "jfif", "jif"},
    {"png"},
    {"tif", "tiff"},
    {"gif"},
    {"bmp", "dib", "rle"},
    {"pgm", "ppm", "pnm"},
    {"tga", "targa", "icb", "vda", "vst"},
    {"pcx"},
    {"psd"},
    {"sgi", "rgb", "rgba", "bw"},
    {"iff", "lbm", "ilbm"},
    {"pct", "pict"},
    {"eps", "epsf", "epsi"},
    {"wmf", "emf"},
    {"webp"},
    {"avif"},
    {"heic", "heif", "hif"},
    {"jxl"},
}};

// Camera RAW files: "raw" names them all, each extension only itself.
const std::vector<std::string> kRawExtensions = {"dng", "cr2", "cr3", "nef", "nrw", "arw",
                                                 "orf", "rw2", "raf", "pef", "srw"};

}  // namespace

std::optional<OutputFormat> OutputFormatFromName(std::string_view name) {
    const std::string n = Lower(name);
    for (const OutputFormatRow& row : kOutputFormats) {
        // Without the check for an empty alias, an empty name would match the first row that has
        // none.
        if (n == row.name || (!row.alias.empty() && n == row.alias)) return row.format;
    }
    return std::nullopt;
}

const char* OutputExtension(OutputFormat format) {
    const OutputFormatRow* row = FindOutputFormatRow(format);
    return row ? row->extension.data() : "png";
}

std::string OutputSwitchList() {
    std::string text;
    const size_t count = std::size(kOutputFormats);
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) text += i + 1 == count ? " or " : ", ";
        text += "-";
        text += kOutputFormats[i].name;
    }
    return text;
}

std::vector<std::string> InputExtensionsFor(std::string_view name) {
    // Star and dot are dropped separately, so "*.JPG", ".jpg" and "*jpg" all become "jpg".
    if (name.starts_with("*")) name.remove_prefix(1);
    if (name.starts_with(".")) name.remove_prefix(1);
    const std::string n = Lower(name);
    if (n == "raw") return kRawExtensions;
    if (std::find(kRawExtensions.begin(), kRawExtensions.end(), n) != kRawExtensions.end()) {
        return {n};
    }
    for (const auto& group : kInputGroups) {
        if (std::find(group.begin(), group.end(), n) != group.end()) return group;
    }
    return {};
}

bool HasExtensionIn(std::string_view fileName, const std::vector<std::string>& extensions) {
    const size_t dot = fileName.rfind('.');
    // A leading dot marks a hidden file, so ".jpg" has no extension. This needs a bare name: in
    // "dir/.jpg" the dot is not first.
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string ext = Lower(fileName.substr(dot + 1));
    return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

const char* KnownInputFormatNames() {
    // Written by hand, not built from the tables: a new input group or RAW extension must be added
    // here too.
    return "jpg (jpeg, jpe, jfif), png, tif (tiff), gif, bmp (dib), pgm (ppm, pnm), "
           "tga, pcx, psd, sgi (rgb), iff (lbm), pict (pct), eps, wmf (emf), webp, "
           "avif, heic (heif), jxl, "
           "raw (dng, cr2, cr3, nef, nrw, arw, orf, rw2, raf, pef, srw; each alone too)";
}
