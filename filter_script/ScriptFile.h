#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

// Script files hold the script as 8-bit text without header or byte-order mark: byte value and
// character code are the same (0 to 255). Line breaks in the script text are LF.

// A script file could not be opened, read or written, or the text cannot be stored in one.
// The message names the file or the character at fault.
class ScriptFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reading stops with an error once the script text would exceed this many characters.
inline constexpr size_t kScriptFileCharacterCeiling = size_t{64} << 20;

// The script text of a file's bytes: lines end at LF, a CR directly in front of the LF is
// dropped, the last line needs no LF, and byte 26 (Ctrl-Z) ends the text. Every line is followed
// by an LF in the result.
std::u16string DecodeScriptFileBytes(std::string_view bytes);

// The bytes of a script file for the text: each character one byte, each LF stored as CR LF.
// Throws ScriptFileError naming the first character above 255 (with its line and column).
std::string EncodeScriptFileBytes(std::u16string_view text);

// Reads a regular file by the rules of DecodeScriptFileBytes.
std::u16string ReadScriptFile(const std::filesystem::path& path);

// Stores the text in a regular file, replacing what it held. A character that a script file
// cannot hold throws before the file is opened, so nothing is written.
void WriteScriptFile(const std::filesystem::path& path, std::u16string_view text);
