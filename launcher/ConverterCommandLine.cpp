#include "ConverterCommandLine.h"

namespace {

// Byte by byte and ASCII only: the entries are ASCII, and no locale may change the option.
std::string AsciiLower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace

std::vector<std::string> BuildConverterCommandLine(const ConverterRequest& request) {
    std::vector<std::string> arguments{kConverterProgram, request.source, request.destination,
                                       "-" + AsciiLower(request.outputFormat)};
    if (request.inputFormatGiven && !request.inputFormat.empty()) {
        arguments.push_back(request.inputFormat);
    }
    if (request.filtersUsed && !request.filterScriptPath.empty()) {
        arguments.push_back(request.filterScriptPath);
    }
    if (request.structureNotPreserved) arguments.emplace_back("-nopres");
    return arguments;
}
