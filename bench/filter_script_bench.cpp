// Reading a long filter script, against a plain memcpy of its characters.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "CommandTemplates.h"
#include "FilterScriptParser.h"
#include "ScriptText.h"

namespace {

// Every default text a thousand times, one per line: 12000 commands.
std::u16string LongScript() {
    std::u16string script;
    for (int i = 0; i < 1000; ++i) {
        for (const CommandTemplate& t : kCommandTemplates) {
            script += t.inserted;
            // The newline keeps one command's text from running into the next.
            script += u'\n';
        }
    }
    return script;
}

// Drops each message, so that no output cost enters the parsing time.
class NoReporter : public MessageReporter {
public:
    void Report(std::string_view) override {}
};

void BM_MemcpyScript(benchmark::State& state) {
    const std::u16string script = LongScript();
    std::u16string copy(script.size(), u'\0');
    // size() counts UTF-16 units of two bytes each, while memcpy needs bytes.
    const size_t bytes = script.size() * sizeof(char16_t);
    for (auto _ : state) {
        std::memcpy(copy.data(), script.data(), bytes);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_StripAndParseScript(benchmark::State& state) {
    const std::u16string script = LongScript();
    NoReporter reporter;
    for (auto _ : state) {
        // Stripping changes the text in place, so each run needs its own copy of the script. That
        // copy is part of the measured time.
        std::u16string text = script;
        StripScriptText(text);
        // A new chain per run keeps commands from piling up; creating and destroying it is timed
        // too.
        FilterChain chain;
        ParseFilterScript(reporter, text, chain);
        benchmark::DoNotOptimize(chain.data());
    }
    // Counts the script's length before stripping, the same amount as the memcpy benchmark, so the
    // two rates can be compared.
    state.SetBytesProcessed(state.iterations() * script.size() * sizeof(char16_t));
}

}  // namespace

BENCHMARK(BM_MemcpyScript)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StripAndParseScript)->Unit(benchmark::kMicrosecond);
