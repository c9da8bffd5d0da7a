#pragma once

#include <string>

#include <vector>

#include "OutputFormats.h"
#include "OutputSpec.h"

enum class ProgressMode {
    Auto,   // one updating line when standard error is a terminal, else nothing
    None,
    Lines,  // machine-readable records on standard output
};

// Everything one run is told on its command line.
struct ConverterOptions {
    std::string source;       // a folder (converted recursively) or one image file
    std::string destination;  // the output folder
    OutputFormat format = OutputFormat::Png;
    std::string inputFormat;  // empty: every file is tried
    std::string scriptPath;   // empty: no filters
    bool preserveStructure = true;
    int quality = 90;        // JPEG and WebP, each mapped to its codec's scale
    bool lossless = false;   // formats with a lossless mode write it
    std::string namePattern = "{name}";  // --name: the output's name without its extension
    std::string recipePath;  // --recipe: the outputs come from this file, not from -FORMAT
    // What the run writes for every image, filled from the fields above or from the recipe
    // before the run starts; the run reads its outputs from here only.
    std::vector<OutputSpec> outputs;
    int jobs = 0;  // 0: one per core
    bool skipExisting = false;
    int shardIndex = 1;  // --shard K/N: convert only share K (1 to N) of N
    int shardCount = 1;
    bool dryRun = false;  // list the planned outputs; read no image, write nothing
    bool autoOrient = true;  // turn images upright by their Exif or TIFF orientation
    bool strip = false;      // write no Exif, XMP or IPTC (the colour profile stays)
    bool toSrgb = false;     // convert colours to sRGB by the file's profile; write no profile
    ProgressMode progress = ProgressMode::Auto;
    bool verbose = false;
    bool quiet = false;
};
