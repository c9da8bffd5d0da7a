/*
 * Turns a name pattern into output paths in two stages. Parse splits the text once into
 * "/"-separated parts, each a list of literal and token pieces, and notes which facts the tokens
 * need. The expanding methods then walk those parts with one file's NameFacts and change nothing
 * in the pattern. Before the image is read, ExpandKnown and KnownFolders give what is already
 * settled; Expand needs the facts of every token used. Parse refuses bad literal parts, while
 * ExpandPart repairs parts that only a token's value makes bad, so both are needed to keep results
 * below the output folder.
 */
#include "NamePattern.h"

#include <charconv>
#include <tuple>

namespace {

constexpr int kMaxNumberWidth = 20;
constexpr size_t kMaxDateBytes = 4096;

// A token's value inside one path part: it neither makes nor ends a folder.
void AppendValue(std::string& out, std::string_view value) {
    for (const char c : value) out += (c == '/' || c == '\0') ? '_' : c;
}

// Pads but never cuts: 7 with width 3 gives "007", 1234 stays "1234", and width 0 (a plain {n})
// adds nothing.
std::string Padded(size_t number, int width) {
    std::string digits = std::to_string(number);
    if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
    return digits;
}

}  // namespace

std::string FormatDate(const std::tm& date, const std::string& format) {
    // strftime gives 0 both for "did not fit" and for an empty result: grow until it fits or
    // the result would be absurd for a name.
    for (size_t size = 64; size <= kMaxDateBytes; size *= 2) {
        std::string out(size, '\0');
        // The buffer must also hold the closing NUL, which n leaves out: 63 characters fit the
        // first size, 64 need the second round. A format that gives nothing runs through all sizes
        // and ends in the empty return.
        const size_t n = std::strftime(out.data(), out.size(), format.c_str(), &date);
        if (n > 0) {
            out.resize(n);
            return out;
        }
    }
    return {};
}

std::optional<std::tm> ParseExifDate(std::string_view text) {
    // Writers pad the fixed 19 characters with NULs or spaces.
    while (!text.empty() && (text.back() == '\0' || text.back() == ' ')) text.remove_suffix(1);
    // The exact length keeps every fixed offset used below inside the text.
    if (text.size() != 19) return std::nullopt;
    int fields[6];
    static constexpr size_t kStart[6] = {0, 5, 8, 11, 14, 17};
    static constexpr size_t kLength[6] = {4, 2, 2, 2, 2, 2};
    for (int i = 0; i < 6; ++i) {
        const char* begin = text.data() + kStart[i];
        const char* end = begin + kLength[i];
        // Checking each digit first refuses signs and blanks, so from_chars cannot fail on the two
        // or four digits left.
        for (const char* p = begin; p != end; ++p) {
            if (*p < '0' || *p > '9') return std::nullopt;
        }
        std::from_chars(begin, end, fields[i]);
    }
    if (text[4] != ':' || text[7] != ':' || text[10] != ' ' || text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    const auto [year, month, day, hour, minute, second] =
        std::tuple(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
    // Month and day 0 fall out here, and with them the unset all-zero date. Second 60 is let
    // through for leap seconds.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
        second > 60) {
        return std::nullopt;
    }
    std::tm tm{};
    // tm counts years from 1900 and months from 0: May 2024 is stored as 124 and 4.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // The weekday and day of the year, for %a or %j: as a calendar date, no time zone applies.
    std::tm probe = tm;
    // timegm rolls an impossible day into the next month: 30 February 2023 becomes 2 March, so a
    // changed tm_mday shows that the date does not exist.
    if (::timegm(&probe) == -1 || probe.tm_mday != day) return std::nullopt;  // e.g. 31 April
    tm.tm_wday = probe.tm_wday;
    tm.tm_yday = probe.tm_yday;
    return tm;
}

std::optional<NamePattern> NamePattern::Parse(std::string_view text, std::string& error) {
    NamePattern pattern;
    Part part;
    std::string literal;
    // The explicit clear matters because a moved-from string has no guaranteed content, and
    // literal is used again for the next text.
    auto flushLiteral = [&] {
        if (!literal.empty()) part.push_back({Piece::Kind::Text, std::move(literal), 0});
        literal.clear();
    };
    auto endPart = [&]() -> bool {
        flushLiteral();
        if (part.empty()) {
            error = "empty name or folder in the pattern";
            return false;
        }
        // Literal text is gathered into one piece until a token comes, so a part written as dots
        // is a single Text piece. "..{n}" has two pieces and passes.
        if (part.size() == 1 && part[0].kind == Piece::Kind::Text) {
            if (part[0].text == "..") {
                error = "'..' is not allowed in the pattern";
                return false;
            }
            if (part[0].text == ".") {  // "a/./b" is "a/b"
                part.clear();
                return true;
            }
        }
        pattern.m_Parts.push_back(std::move(part));
        part.clear();
        return true;
    };

    if (text.empty()) {
        error = "the pattern is empty";
        return std::nullopt;
    }
    if (text[0] == '/') {
        error = "the pattern must not be an absolute path";
        return std::nullopt;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Doubled braces are tested before tokens, so "{{name}}" becomes the plain text "{name}".
        if (c == '{' && i + 1 < text.size() && text[i + 1] == '{') {
            literal += '{';
            ++i;
        } else if (c == '}') {
            if (i + 1 >= text.size() || text[i + 1] != '}') {
                error = "unmatched '}' (write '}}' for a brace)";
                return std::nullopt;
            }
            literal += '}';
            ++i;
        } else if (c == '{') {
            // The token runs to the first "}" and is skipped whole, so a "/" inside it makes no
            // folder: {date:%Y/%m} stays one piece, and its value becomes "2024_05".
            const size_t close = text.find('}', i + 1);
            if (close == std::string_view::npos) {
                error = "unclosed '{' (write '{{' for a brace)";
                return std::nullopt;
            }
            const std::string_view token = text.substr(i + 1, close - i - 1);
            // Only the first colon separates key and argument, so {date:%H:%M} keeps "%H:%M" as
            // its format.
            const size_t colon = token.find(':');
            const std::string_view key = token.substr(0, colon);
            const bool hasArg = colon != std::string_view::npos;
            const std::string_view arg = hasArg ? token.substr(colon + 1) : std::string_view();
            Piece piece;
            if (!hasArg && key == "name") {
                piece.kind = Piece::Kind::Name;
            } else if (!hasArg && key == "folder") {
                piece.kind = Piece::Kind::Folder;
            } else if (!hasArg && key == "w") {
                piece.kind = Piece::Kind::Width;
                pattern.m_NeedsSize = true;
            } else if (!hasArg && key == "h") {
                piece.kind = Piece::Kind::Height;
                pattern.m_NeedsSize = true;
            } else if (key == "n") {
                piece.kind = Piece::Kind::Number;
                if (hasArg) {
                    const auto [end, ec] =
                        std::from_chars(arg.data(), arg.data() + arg.size(), piece.width);
                    // The end check refuses trailing characters as in {n:3x}; a number too large
                    // for int comes back in ec.
                    if (arg.empty() || ec != std::errc() || end != arg.data() + arg.size() ||
                        piece.width < 1 || piece.width > kMaxNumberWidth) {
                        error = "'{" + std::string(token) +
                                "}': the width must be a number from 1 to " +
                                std::to_string(kMaxNumberWidth);
                        return std::nullopt;
                    }
                }
                pattern.m_NeedsNumber = true;
            } else if (key == "date") {
                piece.kind = Piece::Kind::Date;
                piece.text = hasArg ? std::string(arg) : "%Y-%m-%d";
                if (piece.text.empty()) {
                    error = "'{date:}' needs a date format";
                    return std::nullopt;
                }
                pattern.m_NeedsDate = true;
            } else {
                error = "unknown token '{" + std::string(token) +
                        "}' (known: {name} {folder} {n} {n:WIDTH} {date} {date:FORMAT} {w} {h})";
                return std::nullopt;
            }
            // Text before the token must go in first to keep the order: "IMG_{n}" gives the Text
            // piece, then the Number piece.
            flushLiteral();
            part.push_back(std::move(piece));
            // The loop's own increment then steps past the closing brace.
            i = close;
        } else if (c == '/') {
            // "a//b" and a trailing "/" leave an empty part; repeated slashes are no typo to
            // guess at.
            if (!endPart()) return std::nullopt;
        } else {
            literal += c == '\0' ? '_' : c;
        }
    }
    // The last part has no "/" after it to end it.
    if (!endPart()) return std::nullopt;
    // Patterns such as "." or "./." lose all their parts in endPart. LastPartNeedsImage relies on
    // at least one being left.
    if (pattern.m_Parts.empty()) {
        error = "the pattern gives an empty name";
        return std::nullopt;
    }
    return pattern;
}

bool NamePattern::NeedsImage(const Part& part) {
    for (const Piece& piece : part) {
        switch (piece.kind) {
            case Piece::Kind::Date:
            case Piece::Kind::Width:
            case Piece::Kind::Height:
                return true;
            default:
                break;
        }
    }
    return false;
}

bool NamePattern::LastPartNeedsImage() const {
    return NeedsImage(m_Parts.back());
}

std::string NamePattern::ExpandPart(const Part& part, const NameFacts& facts) {
    std::string out;
    for (const Piece& piece : part) {
        switch (piece.kind) {
            case Piece::Kind::Text:
                // Literals go in unchanged, as Parse has already split them at "/" and replaced
                // NULs.
                out += piece.text;
                break;
            case Piece::Kind::Name:
                AppendValue(out, facts.name);
                break;
            case Piece::Kind::Folder:
                AppendValue(out, facts.folder);
                break;
            case Piece::Kind::Number:
                out += Padded(facts.number, piece.width);
                break;
            case Piece::Kind::Date:
                AppendValue(out, FormatDate(facts.date, piece.text));
                break;
            case Piece::Kind::Width:
                out += std::to_string(facts.width);
                break;
            case Piece::Kind::Height:
                out += std::to_string(facts.height);
                break;
        }
    }
    // A value alone can make a part that would leave the folder or name nothing.
    if (out.empty()) return "_";
    // One "_" for each dot: "." becomes "_" and ".." becomes "__".
    if (out == "." || out == "..") return std::string(out.size(), '_');
    return out;
}

std::string NamePattern::Expand(const NameFacts& facts) const {
    std::string out;
    for (const Part& part : m_Parts) {
        // ExpandPart never returns empty text, so an empty out means the first part.
        // "{folder}/{n:3}" with folder Trip and number 7 gives "Trip/007".
        if (!out.empty()) out += '/';
        out += ExpandPart(part, facts);
    }
    return out;
}

std::string NamePattern::ExpandKnown(const NameFacts& facts) const {
    std::string out;
    for (const Part& part : m_Parts) {
        if (!out.empty()) out += '/';
        out += NeedsImage(part) ? "*" : ExpandPart(part, facts);
    }
    return out;
}

std::string NamePattern::KnownFolders(const NameFacts& facts) const {
    std::string out;
    // The bound leaves out the file name, and the first image part ends the walk even if later
    // folders are known: "{folder}/{date}/{n}/{name}" gives only "Trip".
    for (size_t i = 0; i + 1 < m_Parts.size() && !NeedsImage(m_Parts[i]); ++i) {
        if (!out.empty()) out += '/';
        out += ExpandPart(m_Parts[i], facts);
    }
    return out;
}
