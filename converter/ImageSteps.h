#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ConversionSteps.h"
#include "PLAnyPicDecoder.h"

// The real steps: the image readers, and the filter script's chain applied exactly as the
// filter editor's preview applies it. Reads and parses the script once (script may be empty:
// no filters); each of its messages goes to report once. Images are prepared as how says: turned
// upright by their Exif or TIFF orientation, converted to sRGB by their colour profile. Throws
// PLTextException or std::runtime_error when the script cannot be read.
std::unique_ptr<ConversionSteps> MakeImageSteps(
    const std::string& scriptPath, const std::function<void(const std::string&)>& report,
    const PLAnyPicDecoder::Preparation& how = {});
