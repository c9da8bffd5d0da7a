#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a name pattern may draw on for one input file.
struct NameFacts {
    std::string name;    // the input's name without its last extension
    std::string folder;  // the name of the folder holding the input
    size_t number = 0;   // the file's number in conversion order, from 1
    std::tm date{};      // the photo's date, or the file's modification time
    int width = 0;       // the written picture's size, after the script
    int height = 0;
};

// An output's name without its extension, as literal text and tokens: {name}, {folder}, {n},
// {n:WIDTH}, {date}, {date:STRFTIME}, {w}, {h}; "{{" and "}}" stand for braces. A "/" of the
// pattern's own text makes folders; a "/" or NUL inside a token's value becomes "_", so tokens
// never add or remove folders.
class NamePattern {
public:
    // Parses text, or returns nothing with error set: an unknown token, an unclosed or unopened
    // brace, an absolute path, a ".." part or an empty name (or folder) part.
    static std::optional<NamePattern> Parse(std::string_view text, std::string& error);

    // The tokens that exist only once the file is read ({date}) or filtered ({w}, {h}).
    bool NeedsImage() const { return m_NeedsDate || m_NeedsSize; }
    bool NeedsDate() const { return m_NeedsDate; }
    bool NeedsNumber() const { return m_NeedsNumber; }

    // The relative path without extension. A part that comes out empty, "." or ".." (a token's
    // value alone) has its characters replaced by "_", so the result always stays below the
    // output's folder.
    std::string Expand(const NameFacts& facts) const;

    // The name with every part that holds an image token ({date}, {w}, {h}) given as "*": what
    // is known before the file is read. Used to group files whose names could meet.
    std::string ExpandKnown(const NameFacts& facts) const;

    // The folder parts before the first one that holds an image token, joined by "/" (empty
    // when there are none): folders known before the file is read.
    std::string KnownFolders(const NameFacts& facts) const;

    // True when the last part (the file name) holds an image token.
    bool LastPartNeedsImage() const;

private:
    struct Piece {
        enum class Kind { Text, Name, Folder, Number, Date, Width, Height };
        Kind kind = Kind::Text;
        std::string text;  // Text: the literal; Date: the strftime format
        int width = 0;     // Number: zero-padded to this many digits
    };
    using Part = std::vector<Piece>;  // one "/"-separated part of the path

    static bool NeedsImage(const Part& part);
    static std::string ExpandPart(const Part& part, const NameFacts& facts);

    std::vector<Part> m_Parts;
    bool m_NeedsDate = false;
    bool m_NeedsSize = false;
    bool m_NeedsNumber = false;
};

// Formats a date with a strftime format; empty when the format gives nothing.
std::string FormatDate(const std::tm& date, const std::string& format);

// Reads "YYYY:MM:DD HH:MM:SS" (Exif's date form) as given, without time zone; nothing when the
// text is not such a date (an unset "0000:00:00 00:00:00" included).
std::optional<std::tm> ParseExifDate(std::string_view text);
