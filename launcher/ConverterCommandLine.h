#pragma once

#include <string>
#include <vector>

// The values "Start" reads from the launcher window, as the bytes that go to the converter.
struct ConverterRequest {
    std::string source;        // the selected source folder
    std::string destination;   // the selected destination folder
    std::string outputFormat;  // the chosen entry: a label of kOutputFormats, "BMP" to "JPEG XL"

    bool inputFormatGiven = false;  // "Specify Input format"
    std::string inputFormat;        // as typed; used only when given

    bool filtersUsed = false;       // "Use filters"
    std::string filterScriptPath;   // as typed or chosen; used only when filters are used

    bool structureNotPreserved = false;  // "Don't preserve dir structure"
};

// The converter's program name, looked up like any program.
inline constexpr const char* kConverterProgram = "pixmill";
// Has the converter write its progress records on standard output for the launcher to read.
inline constexpr const char* kProgressOption = "--progress=lines";

// The converter's argument vector, program name first:
//   pixmill --progress=lines -- SOURCE DESTINATION -format [INPUT_FORMAT] [SCRIPT] [-nopres]
// The launcher's own options come first and "--" ends them, so that an input format or a
// script path typed with a leading "-" can never be taken for an option. Each piece is one
// argument, so nothing is quoted and a path keeps its spaces. The output format is its row's
// switch; the input format and the script path pass exactly as typed. An input format or
// script path that is switched on but empty is left out rather than passed as an empty
// argument, which the converter would have to take for a name. Pure: touches no file.
std::vector<std::string> BuildConverterCommandLine(const ConverterRequest& request);
