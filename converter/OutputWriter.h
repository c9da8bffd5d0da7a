#pragma once

#include <memory>
#include <string>

#include "OutputPlan.h"
#include "OutputSpec.h"
#include "PLPicEncoder.h"
#include "PLPixelFormat.h"
#include "TemporaryFiles.h"

class PLBmpBase;

// What one output of a file came to.
struct OutputResult {
    enum class Kind { Pending, Written, Existing, Failed };
    Kind kind = Kind::Pending;
    std::string text;  // Written, Existing: the path; Failed: the reason
    bool renamed = false;
};

// The encoder an output writes with, for a picture with or without alpha.
std::unique_ptr<PLPicEncoder> MakeEncoder(const OutputSpec& output, bool withAlpha);

// Bytes B, G, R, perhaps followed by alpha or padding: what the encoders take as it lies, so
// the common readers' results are written without a converted copy.
bool IsEncodableLayout(const PLPixelFormat& format);

// Writes the image through a temporary file in the output's folder. writeError gets the errno
// when the destination refused the output (creating, writing, closing or renaming). With
// skipExisting an output already there is left alone (Existing).
OutputResult WriteOutput(const PlannedOutput& planned, const PLBmpBase& image,
                         const PLPicEncoder& encoder, bool skipExisting,
                         TemporaryFiles& temporaries, int& writeError);
