/*
 * Checks a chosen import file, brings its text to UTF-8 and words the messages about bad values.
 * readImportText does the work for text files: one pass settles the encoding, a second decodes
 * chunk by chunk and hands each piece to a callback. copyImportTextFile and readImportTextFile
 * differ only in that callback, which writes to the work folder or appends to a string. Failures
 * leave as ImportError with a text for the user, and cancelling as ImportCancelled.
 */
#include "import/common/ImportFile.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "core/IniFile.h"
#include "core/base/Text.h"

namespace tarlo::imports {

namespace fs = std::filesystem;

namespace {

// Bytes per read, and so also how often a cancel is noticed: a 64 MB file asks 64 times in a full
// pass.
constexpr std::size_t kChunk = 1 << 20;

std::string aborted(const std::string &path, std::string_view what) {
    return "The file '" + path + "' " + std::string(what) + " - process aborted.";
}

// Tab, line feed, form feed and carriage return are text; every other C0 control is not.
bool isBinaryByte(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\f' && c != '\r'; }

// The code points of 0x80..0x9F in Windows-1252; the five unassigned bytes keep their C1 value.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// UTF-8 validation that may be fed in chunks: overlong forms, surrogates and code points past
// U+10FFFF are invalid, as is a sequence cut off by the end of the input.
class Utf8Validator {
public:
    // The state carries over between calls, so E2 82 at the end of one chunk and AC at the start
    // of the next are one valid character. After a false result the state is not reset; the caller
    // must stop feeding.
    bool feed(std::string_view bytes) {
        for (unsigned char c : bytes) {
            if (pending_ == 0) {
                if (c < 0x80) continue;
                // C0 and C1 are left out because they could only begin overlong forms of ASCII
                // characters.
                if (c >= 0xC2 && c <= 0xDF) {
                    pending_ = 1;
                    lo_ = 0x80, hi_ = 0xBF;
                } else if (c >= 0xE0 && c <= 0xEF) {
                    pending_ = 2;
                    // E0 9F BF would be U+07FF, which fits in two bytes, so E0 needs at least A0
                    // next. ED A0 80 would be the surrogate U+D800, so ED allows at most 9F.
                    lo_ = c == 0xE0 ? 0xA0 : 0x80;
                    hi_ = c == 0xED ? 0x9F : 0xBF;
                } else if (c >= 0xF0 && c <= 0xF4) {
                    pending_ = 3;
                    // F0 followed by less than 90 would be overlong, and F4 90 80 80 would be
                    // U+110000, past the last code point.
                    lo_ = c == 0xF0 ? 0x90 : 0x80;
                    hi_ = c == 0xF4 ? 0x8F : 0xBF;
                } else {
                    return false;
                }
            } else {
                if (c < lo_ || c > hi_) return false;
                // Only the second byte of a sequence has a narrowed range; later ones take the
                // full 80..BF.
                lo_ = 0x80, hi_ = 0xBF;
                --pending_;
            }
        }
        return true;
    }
    // Ask after the last chunk: feed alone does not notice a sequence the input cut short.
    bool complete() const { return pending_ == 0; }

private:
    // Continuation bytes still awaited; lo_ and hi_ bound the next one.
    int pending_ = 0;
    unsigned char lo_ = 0x80, hi_ = 0xBF;
};

// Converts chunks of one encoding to UTF-8, keeping a UTF-16 unit or surrogate split between chunks.
class Decoder {
public:
    explicit Decoder(TextEncoding e) : encoding_(e) {}

    // Appends to out without clearing it. The caller skips any byte-order mark first, since here
    // it would be decoded as text. UTF-8 passes through unchanged, so a piece may end in the
    // middle of a character.
    void feed(std::string_view bytes, std::string &out) {
        switch (encoding_) {
        case TextEncoding::Utf8:
        case TextEncoding::Utf8Bom:
            out.append(bytes);
            return;
        case TextEncoding::Windows1252:
            for (unsigned char c : bytes) {
                // Byte 80 takes entry 0, U+20AC. Outside 80..9F the byte value is the code point
                // itself: E9 is U+00E9.
                if (c >= 0x80 && c <= 0x9F)
                    appendUtf8(out, kCp1252High[c - 0x80]);
                else
                    appendUtf8(out, c);
            }
            return;
        case TextEncoding::Utf16LE:
        case TextEncoding::Utf16BE:
            for (unsigned char c : bytes) {
                // A unit's first byte waits here, even into the next call when a chunk has an odd
                // length.
                if (!haveByte_) {
                    first_ = c;
                    haveByte_ = true;
                    continue;
                }
                haveByte_ = false;
                // The bytes 41 00 in little-endian and 00 41 in big-endian both give 0041.
                const char16_t unit = encoding_ == TextEncoding::Utf16LE ? char16_t(first_ | (c << 8))
                                                                         : char16_t((first_ << 8) | c);
                unit16(unit, out);
            }
            return;
        }
    }

    // Call once after the last feed; otherwise a lone byte or an unpaired high surrogate at the
    // end goes unnoticed.
    void finish() const {
        if (haveByte_ || high_ != 0) throw ImportError("broken UTF-16 text");
    }

private:
    // high_ holds a high surrogate waiting for its partner; 0 can mean "none" because no surrogate
    // is 0.
    void unit16(char16_t u, std::string &out) {
        if (high_ != 0) {
            if (u < 0xDC00 || u > 0xDFFF) throw ImportError("broken UTF-16 text");
            // D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600, all in hexadecimal.
            appendUtf8(out, 0x10000 + ((char32_t(high_) - 0xD800) << 10) + (u - 0xDC00));
            high_ = 0;
        } else if (u >= 0xD800 && u <= 0xDBFF) {
            high_ = u;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            throw ImportError("broken UTF-16 text");
        } else {
            appendUtf8(out, u);
        }
    }

    TextEncoding encoding_;
    bool haveByte_ = false;
    unsigned char first_ = 0;
    char16_t high_ = 0;
};

std::size_t bomLength(TextEncoding e) {
    switch (e) {
    case TextEncoding::Utf8Bom: return 3;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: return 2;
    default: return 0;
    }
}

std::optional<TextEncoding> bomOf(std::string_view head) {
    if (head.starts_with("\xEF\xBB\xBF")) return TextEncoding::Utf8Bom;
    if (head.starts_with("\xFF\xFE")) return TextEncoding::Utf16LE;
    if (head.starts_with("\xFE\xFF")) return TextEncoding::Utf16BE;
    return std::nullopt;
}

// Drops the result of fclose, which is enough for files being read; the working copy is closed by
// hand to see it.
struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr openForReading(const std::string &path) {
    FilePtr f(std::fopen(path.c_str(), "rb"));
    if (!f) throw ImportError(aborted(path, "cannot be opened for reading"));
    return f;
}

}  // namespace

std::uint64_t readImportFileLimitMb(const std::string &programFolder) {
    try {
        const auto ini = core::IniFile::load(programFolder + "/TARLO.INI");
        const int mb = core::integerOf(core::trimmed(ini.readString("TARLO", "Import File Limit")));
        if (mb > 0) return static_cast<std::uint64_t>(mb);
    } catch (const std::exception &) {
        // No INI file: the default holds.
    }
    return kDefaultImportFileLimitMb;
}

std::uint64_t checkImportFile(const std::string &path, std::uint64_t limitMb) {
    std::error_code ec;
    const auto status = fs::status(path, ec);
    // Any failure to get the status is reported as a missing file. Links are followed, so a link
    // to a regular file passes.
    if (ec || !fs::exists(status)) throw ImportError("Cannot find file '" + path + "' - process aborted.");
    if (!fs::is_regular_file(status)) throw ImportError(aborted(path, "is not a file that can be imported"));
    const std::uint64_t size = fs::file_size(path, ec);
    if (ec) throw ImportError(aborted(path, "cannot be opened for reading"));
    // A file of exactly the limit passes: with 64 that is 67108864 bytes.
    if (size > limitMb * 1024 * 1024)
        throw ImportError(aborted(path, "is larger than " + std::to_string(limitMb) + " MB"));
    if (::access(path.c_str(), R_OK) != 0) throw ImportError(aborted(path, "cannot be opened for reading"));
    return size;
}

// One invalid or cut sequence makes the whole text Windows-1252: "caf" and a final E9 is an
// unfinished sequence, while C3 A9 there is UTF-8. Plain ASCII and empty input count as UTF-8.
// Binary bytes are not looked for here.
TextEncoding detectEncoding(std::string_view bytes) {
    if (auto bom = bomOf(bytes)) return *bom;
    Utf8Validator v;
    return v.feed(bytes) && v.complete() ? TextEncoding::Utf8 : TextEncoding::Windows1252;
}

std::string decodeToUtf8(std::string_view bytes, TextEncoding encoding) {
    std::string out;
    Decoder d(encoding);
    // The min keeps substr from throwing when the input is shorter than the mark.
    d.feed(bytes.substr(std::min(bomLength(encoding), bytes.size())), out);
    d.finish();
    return out;
}

namespace {

// The guard's reading of a text file: checkImportFile, the encoding from a first pass that refuses
// binary bytes, then the text as UTF-8 handed to `put` a chunk at a time, checked again after
// decoding (UTF-16 hides its controls). The encoding decided.
TextEncoding readImportText(const std::string &path, std::uint64_t limitMb, const CancelCheck &cancel,
                            const std::function<void(std::string_view)> &put) {
    checkImportFile(path, limitMb);
    std::vector<char> buffer(kChunk);
    const auto notText = [&path] { return ImportError(aborted(path, "is not a text file")); };

    // First pass: the byte-order mark, or whether the bytes are UTF-8; binary bytes refuse it.
    TextEncoding encoding = TextEncoding::Utf8;
    {
        FilePtr in = openForReading(path);
        const std::size_t n = std::fread(buffer.data(), 1, 4, in.get());
        const auto bom = bomOf(std::string_view(buffer.data(), n));
        // With a mark this pass ends here. Its binary check on raw bytes would refuse UTF-16,
        // where plain ASCII letters contain NUL bytes; the second pass checks the decoded text.
        if (bom) {
            encoding = *bom;
        } else {
            // The bytes read while looking for a mark must be validated too.
            std::rewind(in.get());
            Utf8Validator utf8;
            bool valid = true;
            std::size_t got;
            while ((got = std::fread(buffer.data(), 1, buffer.size(), in.get())) > 0) {
                throwIfCancelled(cancel);
                const std::string_view chunk(buffer.data(), got);
                for (unsigned char c : chunk)
                    if (isBinaryByte(c)) throw notText();
                // Once invalid, the validator is fed no more, but the search for binary bytes goes
                // on to the end.
                if (valid) valid = utf8.feed(chunk);
            }
            // fread returns 0 at the end and on an error alike; only ferror tells them apart.
            if (std::ferror(in.get())) throw ImportError(aborted(path, "cannot be read"));
            encoding = valid && utf8.complete() ? TextEncoding::Utf8 : TextEncoding::Windows1252;
        }
    }

    // Second pass: the UTF-8 text.
    FilePtr in = openForReading(path);
    std::fseek(in.get(), static_cast<long>(bomLength(encoding)), SEEK_SET);
    Decoder decoder(encoding);
    std::string decoded;
    std::size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), in.get())) > 0) {
        throwIfCancelled(cancel);
        decoded.clear();
        try {
            decoder.feed(std::string_view(buffer.data(), got), decoded);
        } catch (const ImportError &) {
            // The decoder's own message does not name the file, so it is replaced.
            throw notText();
        }
        for (unsigned char c : decoded)
            if (isBinaryByte(c)) throw notText();
        // The view is valid only during the call, because decoded is reused for the next chunk.
        put(decoded);
    }
    if (std::ferror(in.get())) throw ImportError(aborted(path, "cannot be read"));
    try {
        // Can still refuse the file after all its text has gone to put, so callers must not use
        // what they received until this function returns.
        decoder.finish();
    } catch (const ImportError &) {
        throw notText();
    }
    return encoding;
}

}  // namespace

TextCopy copyImportTextFile(const std::string &path, std::uint64_t limitMb, const core::RunFolder &work,
                            const CancelCheck &cancel) {
    TextCopy copy;
    FilePtr out;
    const auto openCopy = [&] {
        copy.path = work.file("source.txt");
        out.reset(std::fopen(copy.path.c_str(), "wb"));
        if (!out) throw ImportError("Cannot create the working copy of '" + path + "' - process aborted.");
    };
    // Made at the first text, once the file has passed the guard's first checks.
    copy.encoding = readImportText(path, limitMb, cancel, [&](std::string_view text) {
        if (!out) openCopy();
        if (std::fwrite(text.data(), 1, text.size(), out.get()) != text.size())
            throw ImportError("Cannot write the working copy of '" + path + "' - process aborted.");
        copy.bytes += text.size();
    });
    if (!out) openCopy();  // an empty file still has its (empty) copy
    // Buffered text may reach the disk only now, so a full disk can first show here. release keeps
    // FileCloser from closing the file again.
    if (std::fclose(out.release()) != 0)
        throw ImportError("Cannot write the working copy of '" + path + "' - process aborted.");
    return copy;
}

// The limit applies to the file, not to the text held: a Windows-1252 byte such as 80 becomes
// three bytes in UTF-8.
TextInMemory readImportTextFile(const std::string &path, std::uint64_t limitMb, const CancelCheck &cancel) {
    TextInMemory read;
    read.encoding = readImportText(path, limitMb, cancel, [&read](std::string_view text) { read.text.append(text); });
    return read;
}

namespace {

// The value escaped and cut, and the length it is followed by when it was cut (empty when whole).
std::pair<std::string, std::string> cutValue(std::string_view value) {
    std::size_t cut = 0, characters = 0;
    while (cut < value.size() && characters < kQuotedCharacters) {
        const std::size_t n = dbf::utf8CharLength(value, cut);
        // A length of 0 is stepped over as one byte, so the loop always advances.
        cut += n == 0 ? 1 : n;
        ++characters;
    }
    // A value of exactly 40 characters is shown whole; one of 41 shows 40, then "..." and " (41
    // characters)". Cutting comes before escaping, so no \xNN is split.
    if (cut == value.size()) return {dbf::escapeBytes(value, true), {}};
    return {dbf::escapeBytes(value.substr(0, cut), true) + "...",
            " (" + std::to_string(core::characterCount(value)) + " characters)"};
}

}  // namespace

std::string quotedValue(std::string_view value) {
    const auto [text, length] = cutValue(value);
    return "'" + text + "'" + length;
}

std::string shownValue(std::string_view value) {
    const auto [text, length] = cutValue(value);
    return text + length;
}

std::string identityTextFault(std::string_view value) {
    // front() on an empty view is undefined, so this test must come first.
    if (value.empty()) return {};
    // With a signed char, bytes from 80 up would be negative and pass for control characters
    // below, refusing names that begin with an accented letter.
    const unsigned char c = static_cast<unsigned char>(value.front());
    if (c == '=' || c == '+' || c == '@')
        return "the value " + quotedValue(value) + " begins with '" + std::string(1, char(c)) +
               "', which a spreadsheet would take for a formula";
    if (c < 0x20 || c == 0x7F) return "the value begins with a control character";
    return {};
}

std::string rowErrorText(long line, std::string_view column, std::string_view what) {
    return "Line " + std::to_string(line) + ", column " + std::string(column) + ": " + std::string(what);
}

}  // namespace tarlo::imports
