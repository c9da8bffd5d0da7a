/*
 * Turns a TOML recipe into a list of output specs and stops at the first problem. ReadRecipe loads
 * the text under a size ceiling, parses it and hands each [[output]] table to ReadOutput, which
 * checks the keys one by one and then what depends on the format. Problems found in the parsed
 * text go through one Reporter, which adds the position and throws RecipeError. The specs own
 * their strings, so the text and the parsed tree can go when ReadRecipe returns.
 */
#include "Recipe.h"


#include <fcntl.h>
#include <sys/stat.h>
#include <toml++/toml.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <tuple>

#include "FileSystem.h"
#include "FormatNames.h"
#include "NamePattern.h"

namespace {

// Closes the descriptor on every way out of a scope, the throws in ReadRecipeText included.
// Copying is deleted because two owners would close the same descriptor twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_Fd(fd) {}
    ~FileDescriptor() {
        if (m_Fd >= 0) ::close(m_Fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_Fd; }

private:
    int m_Fd;
};

// O_NONBLOCK: opening a FIFO must not wait for a writer; it is then refused as no file.
int OpenRegularFile(const std::string& path, struct stat& st) {
    // The result is a descriptor the caller must close, or a negated errno. Folders and FIFOs can
    // be opened this way too, so the callers still have to test st with S_ISREG.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -errno;
    if (::fstat(fd, &st) != 0) {
        // Saved first, since close may overwrite errno.
        const int err = errno;
        ::close(fd);
        return -err;
    }
    return fd;
}

std::string ReadRecipeText(const std::string& path) {
    struct stat st {};
    const int fd = OpenRegularFile(path, st);
    if (fd < 0) throw RecipeError("cannot read recipe '" + path + "': " + SystemErrorText(-fd));
    FileDescriptor file(fd);
    if (!S_ISREG(st.st_mode)) throw RecipeError("recipe '" + path + "' is not a file");
    const std::string tooLarge =
        "recipe '" + path + "' is larger than " + std::to_string(kRecipeByteCeiling >> 10) + " KiB";
    // Refuses a large file by its reported size, before a byte of it is read.
    if (static_cast<unsigned long long>(st.st_size) > kRecipeByteCeiling) {
        throw RecipeError(tooLarge);
    }
    // The size may change while reading: never take more than the ceiling plus one byte.
    std::string text(kRecipeByteCeiling + 1, '\0');
    size_t got = 0;
    // read may deliver less than was asked for, so it is repeated until the buffer is full or 0
    // marks the end of the file. A call interrupted by a signal is simply tried again.
    while (got < text.size()) {
        const ssize_t n = ::read(file.Get(), text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            throw RecipeError("cannot read recipe '" + path + "': " + SystemErrorText(errno));
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    // The spare byte tells the cases apart: a file of exactly 1048576 bytes passes, while one that
    // grew during reading fills the buffer to 1048577 and is refused.
    if (got > kRecipeByteCeiling) throw RecipeError(tooLarge);
    text.resize(got);
    return text;
}

bool HasControlCharacter(std::string_view text) {
    for (const char c : text) {
        // Without the cast, the bytes of UTF-8 letters beyond ASCII would be negative where char
        // is signed, and would count as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    }
    return false;
}

// "bmp, jpeg (or jpg), ..., heic or jxl", from the one table of output formats.
std::string FormatWordList() {
    std::string text;
    const size_t count = std::size(kOutputFormats);
    for (size_t i = 0; i < count; ++i) {
        const OutputFormatRow& row = kOutputFormats[i];
        if (i > 0) text += i + 1 == count ? " or " : ", ";
        text += row.name;
        if (!row.alias.empty()) text += " (or " + std::string(row.alias) + ")";
    }
    return text;
}

// The words carry their article because the messages put them straight after "not".
const char* TypeName(const toml::node& node) {
    switch (node.type()) {
        case toml::node_type::table:
            return "a table";
        case toml::node_type::array:
            return "an array";
        case toml::node_type::string:
            return "a string";
        case toml::node_type::integer:
            return "an integer";
        case toml::node_type::floating_point:
            return "a decimal number";
        case toml::node_type::boolean:
            return "a boolean";
        case toml::node_type::date:
            return "a date";
        case toml::node_type::time:
            return "a time";
        case toml::node_type::date_time:
            return "a date-time";
        default:
            return "nothing";
    }
}

// Reports every problem as "PATH:LINE:COLUMN: text".
class Reporter {
public:
    explicit Reporter(const std::string& path) : m_Path(path) {}

    // Callers rely on this not returning: after a failed test they go on to use the very pointer
    // or optional they tested.
    [[noreturn]] void Fail(const toml::source_region& where, const std::string& text) const {
        const toml::source_position& at = where.begin;
        // Lines count from 1, so 0 means that the position is unknown and the path has to do
        // alone.
        if (at.line == 0) throw RecipeError(m_Path + ": " + text);
        throw RecipeError(m_Path + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) +
                          ": " + text);
    }

private:
    // Only a reference, so the path must outlive the reporter, as ReadRecipe's parameter does.
    const std::string& m_Path;
};

// The folder as "a/b": empty and "." parts dropped, so that equal folders compare equal.
std::optional<std::string> NormalFolder(std::string_view folder, std::string& problem) {
    if (HasControlCharacter(folder)) {
        problem = "holds a control character";
        return std::nullopt;
    }
    if (folder.starts_with('/')) {
        problem = "must be relative to DEST, not absolute";
        return std::nullopt;
    }
    std::string out;
    size_t start = 0;
    // With <= a trailing slash or an empty folder gets one more pass over an empty part, which
    // adds nothing. "a//./b/" splits into "a", "", ".", "b" and "", and becomes "a/b".
    while (start <= folder.size()) {
        size_t end = folder.find('/', start);
        if (end == std::string_view::npos) end = folder.size();
        const std::string_view part = folder.substr(start, end - start);
        // Refused wherever it stands, even in "a/../b", which would not leave DEST.
        if (part == "..") {
            problem = "must stay inside DEST: no '..'";
            return std::nullopt;
        }
        if (!part.empty() && part != ".") out += (out.empty() ? "" : "/") + std::string(part);
        start = end + 1;
    }
    return out;
}

// Works on the text of the paths without looking at the disk: recipe "sets/web.toml" with script
// "../f/x" gives "f/x". A recipe path without a folder has an empty parent, which leaves the
// script relative to the current folder.
std::string ResolveScript(const std::string& recipePath, const std::string& script) {
    const std::filesystem::path given(script);
    if (given.is_absolute()) return given.lexically_normal().string();
    const std::filesystem::path folder = std::filesystem::path(recipePath).parent_path();
    return (folder / given).lexically_normal().string();
}

// What stops the script from being read, or "" when it is a readable regular file.
std::string ScriptProblem(const std::string& path) {
    struct stat st {};
    // Opening is the test, as it reveals a missing file and a refused permission alike. Nothing is
    // read, and the descriptor is closed on return.
    const int fd = OpenRegularFile(path, st);
    if (fd < 0) return "cannot read script '" + path + "': " + SystemErrorText(-fd);
    FileDescriptor file(fd);
    if (!S_ISREG(st.st_mode)) return "script '" + path + "' is not a file";
    return {};
}

// The values ReadOutput comes back to after its loop, null for a key that is absent. That is how a
// written quality of 90 is told from the default. The pointers lead into the parsed tree and are
// valid only as long as it is.
struct Keys {
    const toml::node* formatValue = nullptr;
    const toml::node* quality = nullptr;
    const toml::node* lossless = nullptr;
};

// Works in two steps: the loop checks each key by itself, then the format's row rules on quality
// and lossless. number counts from 1 and serves the messages and the label.
OutputSpec ReadOutput(const Reporter& report, const std::string& recipePath,
                      const toml::table& table, size_t number) {
    const std::string where = " in [[output]] " + std::to_string(number);
    // Ends in Fail and so does not return, which is why the code after a type test can use
    // as_string() and its like without a null check.
    auto mustBe = [&](const toml::key& key, const toml::node& value, const char* what) {
        report.Fail(value.source(), "'" + std::string(key.str()) + "'" + where + " must be " +
                                        what + ", not " + TypeName(value));
    };

    OutputSpec spec;
    Keys keys;
    for (auto&& [key, value] : table) {
        const std::string_view name = key.str();
        if (name == "format") {
            if (!value.is_string()) mustBe(key, value, "a string");
            keys.formatValue = &value;
        } else if (name == "script") {
            if (!value.is_string()) mustBe(key, value, "a string");
            const std::string& script = value.as_string()->get();
            // An empty string is refused because an empty scriptPath means "no filters"; a recipe
            // says that by leaving the key out.
            if (script.empty() || HasControlCharacter(script)) {
                report.Fail(value.source(), "'script'" + where + " must name a file");
            }
            spec.scriptPath = ResolveScript(recipePath, script);
            if (const std::string problem = ScriptProblem(spec.scriptPath); !problem.empty()) {
                report.Fail(value.source(), problem + where);
            }
        } else if (name == "name") {
            if (!value.is_string()) mustBe(key, value, "a string");
            spec.namePattern = value.as_string()->get();
            if (const std::string problem = CheckNamePattern(spec.namePattern); !problem.empty()) {
                report.Fail(value.source(), "'name'" + where + ": " + problem);
            }
        } else if (name == "folder") {
            if (!value.is_string()) mustBe(key, value, "a string");
            std::string problem;
            const std::optional<std::string> folder =
                NormalFolder(value.as_string()->get(), problem);
            if (!folder) report.Fail(value.source(), "'folder'" + where + " " + problem);
            spec.folder = *folder;
        } else if (name == "quality") {
            if (!value.is_integer()) mustBe(key, value, "a whole number from 1 to 100");
            const int64_t quality = value.as_integer()->get();
            // Compared as 64 bits, before the cast to int: 4294967297 is refused here and cannot
            // wrap round to 1.
            if (quality < 1 || quality > 100) {
                report.Fail(value.source(), "'quality'" + where + " must be from 1 to 100, not " +
                                                std::to_string(quality));
            }
            spec.quality = static_cast<int>(quality);
            keys.quality = &value;
        } else if (name == "lossless") {
            if (!value.is_boolean()) mustBe(key, value, "true or false");
            spec.lossless = value.as_boolean()->get();
            keys.lossless = &value;
        } else {
            report.Fail(key.source(), "unknown key '" + std::string(name) + "'" + where +
                                          " (known: format, script, name, folder, quality, "
                                          "lossless)");
        }
    }

    // The format decides what quality and lossless may say, wherever it stands in the table.
    if (!keys.formatValue)
        report.Fail(table.source(), "[[output]] " + std::to_string(number) + " has no 'format'");
    // Not null, as the loop accepted nothing but a string for this key.
    const std::string& word = keys.formatValue->as_string()->get();
    const std::optional<OutputFormat> format = OutputFormatFromName(word);
    if (!format) {
        report.Fail(keys.formatValue->source(),
                    "unknown format '" + word + "'" + where + " (use " + FormatWordList() + ")");
    }
    spec.format = *format;
    const OutputFormatRow& row = *FindOutputFormatRow(spec.format);
    if (keys.quality && !row.quality) {
        report.Fail(keys.quality->source(), "'quality'" + where + " is not available for " +
                                                std::string(row.name) + ", which has no quality");
    }
    // Writing lossless = false is accepted for such a format, since it asks for nothing the format
    // lacks. quality, by contrast, is refused for merely being there.
    if (keys.lossless && spec.lossless && row.lossless == LosslessMode::Never) {
        report.Fail(keys.lossless->source(), "'lossless'" + where + " is not available for " +
                                                 std::string(row.name) + ", which is always lossy");
    }
    spec.label = "output " + std::to_string(number) + " (" + std::string(row.name) + ")";
    return spec;
}

}  // namespace

std::string CheckNamePattern(std::string_view pattern) {
    if (HasControlCharacter(pattern)) return "the name pattern holds a control character";
    std::string error;
    if (!NamePattern::Parse(pattern, error)) return error;
    return {};
}

std::vector<OutputSpec> ReadRecipe(const std::string& path) {
    const std::string text = ReadRecipeText(path);
    const Reporter report(path);
    toml::table root;
    try {
        root = toml::parse(std::string_view(text), std::string_view(path));
    } catch (const toml::parse_error& e) {
        // Rethrown as a RecipeError, so that a syntax error reads like the other problems and
        // callers have one type to catch.
        report.Fail(e.source(), std::string(e.description()));
    }

    const toml::array* outputs = nullptr;
    for (auto&& [key, value] : root) {
        if (key.str() != "output") {
            report.Fail(key.source(), "unknown key '" + std::string(key.str()) +
                                          "' (a recipe holds only [[output]] tables)");
        }
        // Null when 'output' is something other than an array, such as a table written [output]
        // with single brackets.
        outputs = value.as_array();
        if (!outputs) {
            report.Fail(key.source(), "'output' must be a list of tables, written [[output]]");
        }
        if (outputs->empty()) report.Fail(value.source(), "'output' holds no output");
    }
    if (!outputs) {
        // There is no node to point at, so the message names the start of the file, 1:1.
        report.Fail(toml::source_region{{1, 1}, {1, 1}, nullptr},
                    "no [[output]] table: a recipe names at least one output");
    }

    std::vector<OutputSpec> specs;
    // Folder, name pattern and extension of each output so far, to its place in specs: a map,
    // as a hostile recipe may hold tens of thousands of outputs.
    std::map<std::tuple<std::string, std::string, std::string_view>, size_t> written;
    for (const toml::node& element : *outputs) {
        const size_t number = specs.size() + 1;
        const toml::table* table = element.as_table();
        // An array written as output = [1] gets this far, as its elements need not be tables.
        if (!table) {
            report.Fail(element.source(), "output " + std::to_string(number) +
                                              " must be a table, not " + TypeName(element));
        }
        OutputSpec spec = ReadOutput(report, path, *table, number);
        // The extension is compared, not the word in the recipe, so "jpg" and "jpeg" clash, and so
        // do the folders "a" and "./a" once normalised. The stored number is the index this spec
        // gets from the push_back below; unlike a pointer, it stays valid when specs grows.
        const auto [at, added] = written.try_emplace(
            {spec.folder, spec.namePattern, OutputExtension(spec.format)}, specs.size());
        if (!added) {
            report.Fail(element.source(), spec.label + " would write the same files as " +
                                              specs[at->second].label +
                                              ": give one of them another folder or name");
        }
        specs.push_back(std::move(spec));
    }
    return specs;
}
