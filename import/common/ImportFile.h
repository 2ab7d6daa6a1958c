#pragma once
// The guard every import passes a chosen file through before any reader sees it.
//
// The chosen file is only ever read. It must be a readable regular file no larger than the
// import file limit (TARLO.INI [TARLO] "Import File Limit", in MB, 64 when not set); a larger one
// is refused before a byte of it is read. A text file is read once to decide its encoding (UTF-8
// with or without a byte-order mark, UTF-16 with one, otherwise Windows-1252) and to refuse
// binary bytes, then copied as UTF-8 into the run's work folder, a private folder made in this
// computer's TempFolder and removed with its contents on every way out. Readers read the copy; a
// reader that takes the whole file in one pass may hold the UTF-8 text in memory instead (the
// limit bounds it), which writes nothing.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/base/RunFolder.h"
#include "core/base/Text.h"

namespace tarlo::imports {

// A failure that stops an import with a message for the user: the text is the whole message.
class ImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The user cancelled a reading, staging or validation step. It carries no message: it unwinds
// through every clean-up to the action, which drops it.
class ImportCancelled : public std::exception {
public:
    const char *what() const noexcept override { return "Import cancelled"; }
};

// True when the user asked to stop; steps that may be cancelled ask it between chunks of work.
using CancelCheck = std::function<bool()>;
inline void throwIfCancelled(const CancelCheck &cancel) {
    if (cancel && cancel()) throw ImportCancelled();
}

inline constexpr std::uint64_t kDefaultImportFileLimitMb = 64;

// The limit in MB from the TARLO.INI in `programFolder`; the default when the file or the key is
// missing or holds no positive number.
std::uint64_t readImportFileLimitMb(const std::string &programFolder);

enum class TextEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Windows1252 };

// Checks that `path` names a readable regular file within `limitMb`; throws ImportError with the
// user's message otherwise. Reads nothing of the file.
std::uint64_t checkImportFile(const std::string &path, std::uint64_t limitMb);

struct TextCopy {
    std::string path;  // the UTF-8 working copy, without a byte-order mark
    TextEncoding encoding = TextEncoding::Utf8;
    std::uint64_t bytes = 0;  // size of the copy
};

// The guard for text files: checkImportFile, then the encoding, then the UTF-8 copy in `work`.
// Binary bytes (NUL and the control characters other than tab, line feed, form feed and carriage
// return) refuse the file, as does UTF-16 without a byte-order mark, whose every other byte is
// NUL. Cancellable between chunks.
TextCopy copyImportTextFile(const std::string &path, std::uint64_t limitMb, const core::RunFolder &work,
                            const CancelCheck &cancel = {});

// The same guard with the UTF-8 text (without a byte-order mark) held in memory, not copied.
struct TextInMemory {
    std::string text;
    TextEncoding encoding = TextEncoding::Utf8;
};
TextInMemory readImportTextFile(const std::string &path, std::uint64_t limitMb, const CancelCheck &cancel = {});

// The encoding decided for whole bytes held in memory (tests and small inputs): the same rules.
TextEncoding detectEncoding(std::string_view bytes);
// The bytes as UTF-8 text under an encoding; throws ImportError for broken UTF-16.
std::string decodeToUtf8(std::string_view bytes, TextEncoding encoding);

using core::appendUtf8;

// A value from a file as every import message quotes it: in single quotes, control characters and
// bytes that are not UTF-8 escaped (\xNN); a value of more than kQuotedCharacters characters is
// cut there and followed by its length, so that a hostile file cannot make a message of megabytes:
// 'JJJJJJJJ...' (10485760 characters).
inline constexpr std::size_t kQuotedCharacters = 40;
std::string quotedValue(std::string_view value);
// The same without the quotes, for a message whose wording sets the value apart ("CtfVersion (...)",
// "the pupil SMITH, Ann"): JJJJJJJJ... (10485760 characters).
std::string shownValue(std::string_view value);

// Identity texts (UPN, names, class) that a spreadsheet would run as a formula or that hide a
// control character: the reason, or empty text when the value is acceptable.
std::string identityTextFault(std::string_view value);

// "Line 7, column SURNAME: " + what, the form every row error of a reader takes.
std::string rowErrorText(long line, std::string_view column, std::string_view what);

}  // namespace tarlo::imports
