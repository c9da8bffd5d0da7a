#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>

// What one of the programs remembers from one run to the next: a settings file of its own in
// the desktop's settings folder (~/.config/Pixmill/<program>.conf). Values are checked as they
// are read: a file that cannot be read or parsed, and any value of the wrong kind, reads as
// absent, so the window falls back to its defaults.
class ProgramMemory {
public:
    // The option that makes a run remember nothing: it neither reads nor writes the file.
    static constexpr const char* kNoRememberOption = "--no-remember";

    // The memory of program (its executable's name) for a run with these arguments; nullptr
    // when they hold kNoRememberOption, and when the settings path is taken by something other
    // than a regular file of sensible size (reading a FIFO would hang, a huge file would be
    // read whole): such a run remembers nothing rather than touch it.
    static std::unique_ptr<ProgramMemory> ForProgram(const QString& program,
                                                     const QStringList& arguments);

    // The memory kept in file, which need not exist yet.
    explicit ProgramMemory(const QString& file);

    QString FileName() const { return m_Settings.fileName(); }

    // An absolute path as file-system bytes, without NUL bytes.
    std::optional<std::string> Path(const QString& key) const;
    std::optional<bool> Flag(const QString& key) const;
    std::optional<QString> Text(const QString& key) const;

    void SetPath(const QString& key, const std::string& path);
    void SetFlag(const QString& key, bool value);
    void SetText(const QString& key, const QString& text);
    void Remove(const QString& key);

    // Writes what was set to the file now; failures to write are not reported.
    void Sync();

private:
    std::optional<QVariant> Value(const QString& key) const;

    QSettings m_Settings;
    bool m_Readable = false;  // the file was read without error when the memory was opened
};
