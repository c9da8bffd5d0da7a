#pragma once

#include <cstddef>
#include <string>

#include "PLImageMetadata.h"

class PLAnyBmp;

// What a read gives besides the pixels.
struct ReadExtras {
    PLImageMetadata metadata;  // what the file carries beyond pixels
    bool turned = false;       // the stored pixels were turned upright
};

// The image work on one file: recognising, reading, and filtering for each output of the run. Behind an interface so that
// the run (traversal, naming, workers, writing, reporting) can be tested on its own. Every
// operation may be called from several worker threads at once.
class ConversionSteps {
public:
    enum class Kind { Image, NotImage, Unreadable };

    virtual ~ConversionSteps() = default;

    // Looks at the first bytes of the file. Unreadable files are left to Decode to report.
    virtual Kind Recognise(const std::string& path) const = 0;
    // Reads the file in its own pixel format, upright unless told otherwise, with its metadata;
    // throws PLTextException (code 8: not an image). Returns a warning for the file, empty if
    // none: the image is read all the same.
    virtual std::string Decode(const std::string& path, PLAnyBmp& bitmap,
                               ReadExtras& extras) const = 0;
    // True when the script of the run's output (its index in options.outputs) has filters to run.
    virtual bool HasFilters(size_t output) const = 0;
    // Runs that output's filters on an "A8R8G8B8" bitmap, which afterwards is in "A8R8G8B8" or,
    // with its red and blue exchanged, "A8B8G8R8". Returns false with the reason when a filter
    // failed.
    virtual bool Filter(size_t output, PLAnyBmp& bitmap, std::string& error) const = 0;
};
