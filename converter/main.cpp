// pixmill: converts folders of images, optionally through a filter script.
#include <malloc.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "ConsoleReporter.h"
#include "ConversionRun.h"
#include "ImageSteps.h"
#include "SignalWatcher.h"
#include "TemporaryFiles.h"

namespace {

constexpr int kExitFailedFiles = 1;
constexpr int kExitUsage = 2;

int UsageError(const std::string& message) {
    std::fprintf(stderr, "pixmill: %s\nTry 'pixmill --help' for more information.\n", message.c_str());
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    // Every image allocates a few blocks of the same sizes as the image before it. Keeping
    // freed blocks below 4 MiB in the workers' heaps, instead of returning them to the system
    // and faulting fresh pages in again, halves the time on small images; larger blocks keep
    // their own (huge-page) mappings, so memory stays near one image per worker.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    // A program that stops reading the progress lines must not end the run half way: writes
    // to the closed pipe fail quietly and the conversion goes on.
    signal(SIGPIPE, SIG_IGN);
    const ParsedCommandLine parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (parsed.action) {
        case ParsedCommandLine::Action::Help:
            std::fputs(UsageText().c_str(), stdout);
            return 0;
        case ParsedCommandLine::Action::Version:
            std::printf("pixmill %s\n", PIXMILL_VERSION);
            return 0;
        case ParsedCommandLine::Action::UsageError:
            return UsageError(parsed.error);
        case ParsedCommandLine::Action::Run:
            break;
    }
    ConverterOptions options = parsed.options;
    if (const std::string problem = CheckAndPrepare(options); !problem.empty()) {
        return UsageError(problem);
    }

    ConsoleReporter reporter(options, stdout, stderr, ::isatty(STDERR_FILENO) == 1);
    std::unique_ptr<ConversionSteps> steps;
    try {
        steps =
            MakeImageSteps(options.outputs,
                           [&](const std::string& script, const std::string& message) {
                               reporter.Problem(script + ": " + message);
                           },
                           {.autoOrient = options.autoOrient, .toSrgb = DecodedAsSrgb(options)});
    } catch (const ScriptError& e) {
        return UsageError("cannot read script '" + e.scriptPath + "': " + e.what());
    }

    TemporaryFiles temporaries;
    SignalWatcher watcher(temporaries, [&](int) {
        reporter.ClearProgressLine();
        std::fputs("pixmill: interrupted; temporary files removed, finished outputs kept\n", stderr);
    });
    const RunSummary summary = RunConversion(options, *steps, temporaries, reporter);
    return summary.failed > 0 ? kExitFailedFiles : 0;
}
