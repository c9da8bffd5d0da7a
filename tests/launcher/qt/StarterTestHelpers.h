#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CPixmill_StarterDlg.h"
#include "ScratchFolder.h"
#include "StarterPrompts.h"

// What the launcher would have shown: every warning box with its caption, and the answers
// to give to the file dialog.
class RecordingPrompts final : public StarterPrompts {
public:
    struct Warning {
        QString caption;
        QString text;
        bool operator==(const Warning&) const = default;
    };

    void ShowWarning(QWidget&, const QString& caption, const QString& text) override {
        warnings.push_back({caption, text});
    }
    std::optional<QString> ChooseFilterFile(QWidget&) override {
        ++fileDialogs;
        return nextFile;
    }

    void ShowConversionReport(QWidget&, const ConversionReport& report) override {
        reports.push_back(report);
    }

    std::vector<Warning> warnings;
    std::vector<ConversionReport> reports;
    std::optional<QString> nextFile;
    int fileDialogs = 0;
};

inline void PrintTo(const RecordingPrompts::Warning& warning, std::ostream* out) {
    *out << '"' << warning.caption.toStdString() << "\" / \"" << warning.text.toStdString()
         << '"';
}

// A scratch folder that stands in for the launcher's own folder ("bin", searched alone) with
// stand-in programs that record each run: the arguments of a run go, each followed by a NUL
// byte, into a file of its own in "runs".
class StandIns {
public:
    StandIns() {
        disk.MakeFolder("bin");
        disk.MakeFolder("runs");
    }

    platform::ProgramSearch Search() const { return {disk.Path("bin"), {}}; }

    // A recording program called name; extra runs (as shell commands) after the recording.
    void Install(const std::string& name, const std::string& extra = "") const {
        const std::string path = disk.Path("bin/" + name);
        std::ofstream(path) << "#!/bin/sh\n"
                            << "run='" << disk.Path("runs") << "/run.'$$; : > \"$run\"\n"
                            << "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$run\"; done\n"
                            << extra;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }

    // Shell commands that wait (at most 20 s) until Release() is called.
    std::string WaitForRelease() const {
        return "i=0; while [ ! -e '" + disk.Path("release") +
               "' ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\n";
    }
    void Release() const { disk.MakeFile("release"); }

    // A file in the scratch folder holding exactly bytes.
    void Write(const std::string& relative, const std::string& bytes) const {
        std::ofstream(disk.Path(relative), std::ios::binary) << bytes;
    }

    // The process ids of every recorded run.
    std::vector<pid_t> RunPids() const {
        std::vector<pid_t> pids;
        for (const auto& entry : std::filesystem::directory_iterator(disk.Path("runs"))) {
            pids.push_back(static_cast<pid_t>(std::stol(entry.path().extension().string().substr(1))));
        }
        return pids;
    }

    // The arguments of every recorded run, in no particular order.
    std::vector<std::vector<std::string>> Runs() const {
        std::vector<std::vector<std::string>> runs;
        for (const auto& entry : std::filesystem::directory_iterator(disk.Path("runs"))) {
            std::ifstream file(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << file.rdbuf();
            const std::string text = bytes.str();
            std::vector<std::string> arguments;
            size_t start = 0;
            for (size_t end; (end = text.find('\0', start)) != std::string::npos;
                 start = end + 1) {
                arguments.push_back(text.substr(start, end - start));
            }
            runs.push_back(std::move(arguments));
        }
        return runs;
    }

    ScratchFolder disk;
};
