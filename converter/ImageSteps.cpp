#include "ImageSteps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ApplyFilterChain.h"
#include "FilterChain.h"
#include "FilterScriptParser.h"
#include "MessageReporter.h"
#include "PLAnyBmp.h"
#include "PLAnyPicDecoder.h"
#include "PLPicType.h"
#include "ScriptFile.h"
#include "ScriptText.h"

namespace {

class ImageSteps final : public ConversionSteps {
public:
    // scripts: per output, stripped script text that builds at least one filter, or empty for
    // none.
    ImageSteps(std::vector<std::u16string> scripts, const PLAnyPicDecoder::Preparation& how)
        : m_Scripts(std::move(scripts)), m_How(how) {}

    Kind Recognise(const std::string& path) const override {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return Kind::Unreadable;
        struct stat st{};
        uint8_t header[kDetectHeaderBytes];
        ssize_t got = -1;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) got = ::pread(fd, header, sizeof header, 0);
        ::close(fd);
        if (got < 0) return Kind::Unreadable;
        // A short read gives what the file holds; otherwise detection is told the real size.
        const size_t size = got < static_cast<ssize_t>(sizeof header) ? static_cast<size_t>(got)
                                                                      : static_cast<size_t>(st.st_size);
        const PLPicType type = DetectFileType(path, header, size);
        return type == PLPicType::Unknown ? Kind::NotImage : Kind::Image;
    }

    std::string Decode(const std::string& path, PLAnyBmp& bitmap,
                       ReadExtras& extras) const override {
        // A reader set per worker thread, built once: the readers keep no state between files.
        thread_local PLAnyPicDecoder decoder;
        std::string warning = decoder.DecodeUprightInto(path, bitmap, m_How);
        extras.metadata = std::move(decoder.Metadata());
        extras.turned = decoder.Turned();
        return warning;
    }

    bool HasFilters(size_t output) const override { return !m_Scripts.at(output).empty(); }

    bool Filter(size_t output, PLAnyBmp& bitmap, std::string& error) const override {
        // A fresh chain per image, as each preview builds one: applying a chain empties it.
        // The script's messages were printed once when it was read; here they are dropped.
        CallbackReporter silent(nullptr);
        FilterChain chain;
        ParseFilterScript(silent, m_Scripts.at(output), chain);
        CallbackReporter failure([&](std::string_view message) { error = message; });
        return ApplyFilterChain(chain, bitmap, failure);
    }

private:
    std::vector<std::u16string> m_Scripts;
    PLAnyPicDecoder::Preparation m_How;
};

}  // namespace

std::unique_ptr<ConversionSteps> MakeImageSteps(
    const std::vector<OutputSpec>& outputs,
    const std::function<void(const std::string&, const std::string&)>& report,
    const PLAnyPicDecoder::Preparation& how) {
    std::vector<std::u16string> scripts;
    std::map<std::string, size_t> read;  // script path -> the first output that read it
    for (const OutputSpec& output : outputs) {
        const std::string& path = output.scriptPath;
        if (path.empty()) {
            scripts.emplace_back();
            continue;
        }
        if (const auto it = read.find(path); it != read.end()) {
            scripts.push_back(scripts[it->second]);
            continue;
        }
        std::u16string script;
        try {
            script = ReadScriptFile(path);
            StripScriptText(script);
            CallbackReporter once(
                [&](std::string_view message) { report(path, std::string(message)); });
            FilterChain chain;
            ParseFilterScript(once, script, chain);
            if (chain.empty()) script.clear();  // nothing to run: images are written as read
        } catch (const std::exception& e) {
            throw ScriptError(path, e.what());
        }
        read.emplace(path, scripts.size());
        scripts.push_back(std::move(script));
    }
    return std::make_unique<ImageSteps>(std::move(scripts), how);
}
