#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ConversionSteps.h"
#include "OutputSpec.h"
#include "PLAnyPicDecoder.h"

// The real steps: the image readers, and each output's filter script chain applied exactly as
// the filter editor's preview applies it. Reads and parses every script once (an output's
// script may be empty: no filters; outputs naming the same file share it); each of a script's
// messages goes to report once, with the script's path. Images are prepared as how says: turned
// upright by their Exif or TIFF orientation, converted to sRGB by their colour profile. Throws
// ScriptError when a script cannot be read.
struct ScriptError : std::runtime_error {
    ScriptError(std::string path, const std::string& what)
        : std::runtime_error(what), scriptPath(std::move(path)) {}
    std::string scriptPath;
};

std::unique_ptr<ConversionSteps> MakeImageSteps(
    const std::vector<OutputSpec>& outputs,
    const std::function<void(const std::string& scriptPath, const std::string& message)>& report,
    const PLAnyPicDecoder::Preparation& how = {});
