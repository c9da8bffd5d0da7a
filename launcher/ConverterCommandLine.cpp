#include "ConverterCommandLine.h"

#include "OutputFormats.h"

namespace {

// "-" and the switch of the format's row; an entry of no row is passed lower-cased byte by
// byte and ASCII only: the entries are ASCII, and no locale may change the option.
std::string FormatOption(const std::string& format) {
    if (const OutputFormatRow* row = FindOutputFormatByLabel(format)) {
        return "-" + std::string(row->name);
    }
    std::string option(1, '-');
    option.reserve(1 + format.size());
    for (const char c : format) {
        option += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return option;
}

}  // namespace

std::vector<std::string> BuildConverterCommandLine(const ConverterRequest& request) {
    std::vector<std::string> arguments{kConverterProgram,     kProgressOption, "--",
                                       request.source,        request.destination,
                                       FormatOption(request.outputFormat)};
    if (request.inputFormatGiven && !request.inputFormat.empty()) {
        arguments.push_back(request.inputFormat);
    }
    if (request.filtersUsed && !request.filterScriptPath.empty()) {
        arguments.push_back(request.filterScriptPath);
    }
    if (request.structureNotPreserved) arguments.emplace_back("-nopres");
    return arguments;
}
