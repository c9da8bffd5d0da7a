#pragma once

#include <string>

#include "OutputFormats.h"

// One output a run writes for every input image. A command line names one; a recipe names
// one or more, each filtered, named and written on its own from the same decoded picture.
struct OutputSpec {
    OutputFormat format = OutputFormat::Png;
    int quality = 90;      // formats whose row says quality, each mapped to its codec's scale
    bool lossless = false;  // formats with a lossless mode write it
    std::string scriptPath;  // empty: no filters (a recipe's relative path already resolved)
    std::string namePattern = "{name}";  // the output's name without its extension
    std::string folder;      // below DEST, "" for DEST itself (never absolute, no "..")
    std::string label;       // how messages name this output; "" for a command line's single one
};
