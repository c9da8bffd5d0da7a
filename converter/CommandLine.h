#pragma once

#include <string>
#include <vector>

#include "ConverterOptions.h"

struct ParsedCommandLine {
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::Run;
    ConverterOptions options;
    std::string error;  // for UsageError: what is wrong, one line
};

// Reads the converter's arguments (without the program name):
//   SOURCE DEST -FORMAT [INPUT_FORMAT] [SCRIPT] [-nopres] [options]
// GNU-style options may stand anywhere; "--" ends them. After -FORMAT, an argument that ends in
// ".fil" (any case) or names an existing regular file is the script, any other the input
// format; two such arguments are the input format and the script, in this order.
// Checks only the words; the file system is consulted for nothing but telling a script apart.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

// Checks what the command line names on disk: the source exists, the destination is a folder
// or can be created, the input format and the script are usable. Fills options.outputs from
// -FORMAT, --quality, --lossless, the script and --name when nothing filled it before, and
// checks every output's name pattern and script. Returns an error text, or an
// empty string when all is well. Creates a missing destination folder,
// except for a dry run.
std::string CheckAndPrepare(ConverterOptions& options);

// The complete --help text.
std::string UsageText();
