/*
 * Keeps a program's values in an INI file through QSettings. ForProgram decides whether a run gets
 * a memory at all, so callers must expect null. Path, Flag and Text fetch through Value and then
 * check the variant's type, which can differ between a value set in this run and the same value
 * parsed from the file.
 */
#include "ProgramMemory.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Far beyond anything the programs write; a larger file is not theirs to read.
constexpr qint64 kLargestSettingsFile = 64 * 1024;

}  // namespace

std::unique_ptr<ProgramMemory> ProgramMemory::ForProgram(const QString& program,
                                                         const QStringList& arguments) {
    if (arguments.contains(QLatin1String(kNoRememberOption))) return nullptr;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (folder.isEmpty()) return nullptr;
    const QString file = folder + QStringLiteral("/Pixmill/") + program + QStringLiteral(".conf");
    const QFileInfo info(file);
    // Checked before the constructor below opens the file. A file that does not exist yet passes,
    // as does one of exactly 65536 bytes.
    if (info.exists() && (!info.isFile() || info.size() > kLargestSettingsFile)) return nullptr;
    return std::make_unique<ProgramMemory>(file);
}

// The status is taken before clear(), so after a parse error m_Readable stays false: this run can
// write new values but reads none back, not even its own.
ProgramMemory::ProgramMemory(const QString& file)
    : m_Settings(file, QSettings::IniFormat),
      m_Readable(m_Settings.status() == QSettings::NoError) {
    // Nonsense is not merged into what this run writes: the file starts afresh.
    if (m_Settings.status() == QSettings::FormatError) m_Settings.clear();
}

std::optional<QVariant> ProgramMemory::Value(const QString& key) const {
    if (!m_Readable) return std::nullopt;
    QVariant value = m_Settings.value(key);
    if (!value.isValid()) return std::nullopt;
    return value;
}

std::optional<std::string> ProgramMemory::Path(const QString& key) const {
    const std::optional<QVariant> value = Value(key);
    if (!value) return std::nullopt;
    QByteArray bytes;
    // The type that SetPath stores; the INI format marks byte arrays, so it survives a restart.
    if (value->typeId() == QMetaType::QByteArray) {
        bytes = value->toByteArray();
    } else if (value->typeId() == QMetaType::QString) {
        // Written by hand rather than by us: taken as text.
        bytes = QFile::encodeName(value->toString());
    } else {
        return std::nullopt;
    }
    if (!bytes.startsWith('/') || bytes.contains('\0')) return std::nullopt;
    return bytes.toStdString();
}

std::optional<bool> ProgramMemory::Flag(const QString& key) const {
    const std::optional<QVariant> value = Value(key);
    if (!value) return std::nullopt;
    if (value->typeId() == QMetaType::Bool) return value->toBool();
    // Read back from the file, a flag is the text QSettings wrote for it; anything else would
    // otherwise count as set.
    if (value->typeId() == QMetaType::QString) {
        const QString text = value->toString();
        if (text == QLatin1String("true")) return true;
        if (text == QLatin1String("false")) return false;
    }
    return std::nullopt;
}

std::optional<QString> ProgramMemory::Text(const QString& key) const {
    const std::optional<QVariant> value = Value(key);
    // An unquoted comma in a hand-written line makes QSettings return a string list, which reads
    // as absent here.
    if (!value || value->typeId() != QMetaType::QString) return std::nullopt;
    return value->toString();
}

void ProgramMemory::SetPath(const QString& key, const std::string& path) {
    m_Settings.setValue(key, QByteArray(path.data(), qsizetype(path.size())));
}

void ProgramMemory::SetFlag(const QString& key, bool value) {
    m_Settings.setValue(key, value);
}

void ProgramMemory::SetText(const QString& key, const QString& text) {
    m_Settings.setValue(key, text);
}

void ProgramMemory::Remove(const QString& key) {
    m_Settings.remove(key);
}

// Also takes in changes that another process has written to the file meanwhile.
void ProgramMemory::Sync() {
    m_Settings.sync();
}
