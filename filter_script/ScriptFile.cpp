/*
 * Converts script text to and from its file form and moves it from and to disk. In a file each
 * character is one byte holding its code, byte 26 ends the text, and lines are written with CR LF;
 * in memory they end with LF. Reading feeds block after block to one ScriptDecoder, whose Finish
 * must come last to close the final line. Failures are thrown as ScriptFileError with a message
 * that can be shown to the user.
 */
#include "ScriptFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr char kEndOfText = 26;  // Ctrl-Z

// Owns a file descriptor.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_Fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (m_Fd >= 0) ::close(m_Fd);
    }

    int Get() const { return m_Fd; }
    // Closes now so that a late write error can still be seen; returns close()'s result.
    int Close() {
        const int result = ::close(m_Fd);
        // Keeps the destructor from closing the same number again, which by then may belong to
        // another file.
        m_Fd = -1;
        return result;
    }

private:
    int m_Fd;
};

std::string Quoted(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

[[noreturn]] void Fail(const std::string& what, const std::filesystem::path& path, int error) {
    throw ScriptFileError(what + " " + Quoted(path) + ": " + std::strerror(error));
}

// Encodes one code point: U+20AC takes the three-byte branch and gives E2 82 AC. Surrogates are
// not refused here, so the caller must keep lone ones out.
std::string Utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The message for the character at `index`, which is above 255.
std::string DescribeUnstorableCharacter(std::u16string_view text, size_t index) {
    size_t line = 1;
    size_t column = 1;
    for (size_t i = 0; i < index; ++i) {
        if (text[i] == u'\n') {
            ++line;
            column = 1;
        } else if (!(IsLowSurrogate(text[i]) && i > 0 && IsHighSurrogate(text[i - 1]))) {
            ++column;
        }
    }
    char32_t code = text[index];
    const bool paired =
        IsHighSurrogate(text[index]) && index + 1 < text.size() && IsLowSurrogate(text[index + 1]);
    // Each half carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
    if (paired) code = 0x10000 + ((code - 0xD800) << 10) + (text[index + 1] - 0xDC00);
    const bool isLoneSurrogate = !paired && (IsHighSurrogate(code) || IsLowSurrogate(code));

    char codeText[16];
    std::snprintf(codeText, sizeof codeText, "U+%04X", static_cast<unsigned>(code));
    // A lone surrogate has no valid UTF-8 form, so only its code is shown.
    std::string shown =
        isLoneSurrogate ? std::string(codeText) : "\"" + Utf8(code) + "\" (" + codeText + ")";
    return "The script cannot be saved: the character " + shown + " in line " +
           std::to_string(line) + ", column " + std::to_string(column) +
           " is beyond what a script file can hold (characters up to U+00FF).";
}

// Turns script file bytes, fed in pieces, into script text.
class ScriptDecoder {
public:
    // Feeds the next bytes; returns false once byte 26 has ended the text.
    bool Feed(std::string_view bytes) {
        // Without a byte 26, end is npos and substr keeps everything; otherwise that byte and all
        // behind it are dropped.
        const size_t end = bytes.find(kEndOfText);
        const std::string_view kept = bytes.substr(0, end);
        for (const char byte : kept) {
            if (byte == '\n') {
                if (m_PendingCR) m_PendingCR = false;  // the CR in front of the LF is dropped
                m_Text += u'\n';
                m_LineOpen = false;
                continue;
            }
            // A CR is held back until the next byte is known, even across two Feed calls, so a CR
            // LF split between blocks still becomes one LF. Of CR CR LF the first CR is kept and
            // the second dropped.
            FlushPendingCR();
            if (byte == '\r') {
                m_PendingCR = true;
            } else {
                // Without the step through unsigned char, byte 0xE9 would become 0xFFE9 instead of
                // 0x00E9 where char is signed.
                m_Text += static_cast<char16_t>(static_cast<unsigned char>(byte));
            }
            m_LineOpen = true;
        }
        return end == std::string_view::npos;
    }

    // Ends the last line, which needs no LF of its own.
    std::u16string Finish() {
        // A CR at the very end has no LF behind it and is kept. "A" then ends as "A" and LF, while
        // empty input stays empty. The text is moved out, so the decoder is done after this.
        FlushPendingCR();
        if (m_LineOpen) m_Text += u'\n';
        m_LineOpen = false;
        return std::move(m_Text);
    }

    size_t Size() const { return m_Text.size(); }

private:
    void FlushPendingCR() {
        if (m_PendingCR) m_Text += u'\r';
        m_PendingCR = false;
    }

    std::u16string m_Text;
    bool m_PendingCR = false;  // a CR that is dropped if an LF follows it
    bool m_LineOpen = false;   // characters stand after the last LF
};

}  // namespace

std::u16string DecodeScriptFileBytes(std::string_view bytes) {
    ScriptDecoder decoder;
    decoder.Feed(bytes);
    return decoder.Finish();
}

std::string EncodeScriptFileBytes(std::u16string_view text) {
    std::string bytes;
    // Leaves room for one added CR per 16 characters; with more line breaks the string simply
    // grows.
    bytes.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c > 0xFF) throw ScriptFileError(DescribeUnstorableCharacter(text, i));
        // A CR already in front of the LF is written as well, giving CR CR LF, which the decoder
        // turns back into the same CR LF.
        if (c == u'\n') bytes += '\r';
        bytes += static_cast<char>(c);
    }
    return bytes;
}

std::u16string ReadScriptFile(const std::filesystem::path& path) {
    // Non-blocking, so that opening a FIFO never waits for a writer.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.Get() < 0) Fail("Cannot open the script file", path, errno);
    struct stat info {};
    // Asking the open descriptor rather than the path makes sure the check is about the very file
    // that is read.
    if (::fstat(file.Get(), &info) != 0) Fail("Cannot read the script file", path, errno);
    if (!S_ISREG(info.st_mode)) {
        throw ScriptFileError("Cannot read the script file " + Quoted(path) +
                              ": it is not a regular file");
    }

    ScriptDecoder decoder;
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer.data(), buffer.size());
        if (got < 0) {
            // A signal interrupted the call before any byte was read, so it is simply repeated.
            if (errno == EINTR) continue;
            Fail("Cannot read the script file", path, errno);
        }
        if (got == 0) break;
        const bool more = decoder.Feed(std::string_view(buffer.data(), static_cast<size_t>(got)));
        // Checking after each block stops an oversized file at most one 64 KiB block past the
        // ceiling, instead of loading it whole.
        if (decoder.Size() > kScriptFileCharacterCeiling) {
            throw ScriptFileError("Cannot read the script file " + Quoted(path) +
                                  ": it is too large for a filter script");
        }
        // Byte 26 was met. The decoder does not remember this, so feeding it another block would
        // add text from behind the end.
        if (!more) break;
    }
    return decoder.Finish();
}

void WriteScriptFile(const std::filesystem::path& path, std::u16string_view text) {
    // Encoding comes before the open, which empties an existing file: a character that cannot be
    // stored throws while the old contents are still there.
    const std::string bytes = EncodeScriptFileBytes(text);

    FileDescriptor file(::open(
        path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
    if (file.Get() < 0) Fail("Cannot create the script file", path, errno);
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) Fail("Cannot write the script file", path, errno);
    if (!S_ISREG(info.st_mode)) {
        throw ScriptFileError("Cannot write the script file " + Quoted(path) +
                              ": it is not a regular file");
    }

    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t put = ::write(file.Get(), bytes.data() + written, bytes.size() - written);
        if (put < 0) {
            if (errno == EINTR) continue;
            Fail("Cannot write the script file", path, errno);
        }
        // write() may take fewer bytes than offered; the next round goes on behind those already
        // taken.
        written += static_cast<size_t>(put);
    }
    if (file.Close() != 0) Fail("Cannot write the script file", path, errno);
}
