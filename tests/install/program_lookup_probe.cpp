// Stands in for the launcher in an installed tree: finds the programs the launcher starts with
// the search the launcher uses (its own folder first, then PATH) and starts the converter with
// the argument vector that "Start" builds.
//
//   program_lookup_probe                      prints NAME<TAB>PATH for each program it finds
//   program_lookup_probe SOURCE DEST SCRIPT   converts SOURCE into DEST as PNG through SCRIPT
#include <cstdio>
#include <optional>
#include <string>

#include "ConverterCommandLine.h"
#include "ProcessStart.h"

namespace {

constexpr const char* kLauncherStarts[] = {kConverterProgram, "Pixmill_FilterEditor"};

}  // namespace

int main(int argc, char** argv) {
    const platform::ProgramSearch search = platform::ProgramSearch::ForThisProcess();
    if (argc == 1) {
        int missing = 0;
        for (const char* name : kLauncherStarts) {
            const std::optional<std::string> path = platform::FindProgram(name, search);
            if (path) {
                std::printf("%s\t%s\n", name, path->c_str());
            } else {
                std::fprintf(stderr, "program_lookup_probe: %s not found\n", name);
                ++missing;
            }
        }
        return missing == 0 ? 0 : 1;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: program_lookup_probe [SOURCE DEST SCRIPT]\n");
        return 2;
    }
    ConverterRequest request;
    request.source = argv[1];
    request.destination = argv[2];
    request.outputFormat = "PNG";
    request.filtersUsed = true;
    request.filterScriptPath = argv[3];
    std::optional<platform::ChildProcess> converter =
        platform::StartProgram(search, BuildConverterCommandLine(request));
    if (!converter) {
        std::fprintf(stderr, "program_lookup_probe: the converter cannot be started\n");
        return 1;
    }
    converter->WaitUntilEnded();
    return 0;
}
