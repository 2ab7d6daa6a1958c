#pragma once
// The results files' writer: XML written piece by piece straight to the file, never held whole
// in memory, under a temporary name beside the target that commit() renames over it. A file
// that is not committed (a failure, a stop) is removed, so no partial file is ever left.
//
// Text comes in as UTF-8. Character data is escaped (&, < and > as entity references) and
// loses the control characters XML cannot carry (all below a space but tab, CR and LF). In a
// Latin-1 file a character outside Latin-1 is written as a numeric character reference
// ("&#321;" for Ł), so names outside Western European alphabets survive the file's encoding.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/base/PendingFile.h"

namespace tarlo::exports {

enum class XmlFileEncoding { Latin1, Utf8 };

class XmlResultsWriter {
public:
    XmlResultsWriter(const std::string &target, XmlFileEncoding encoding);
    ~XmlResultsWriter();
    XmlResultsWriter(const XmlResultsWriter &) = delete;
    XmlResultsWriter &operator=(const XmlResultsWriter &) = delete;

    // Creates the temporary file; false with the system's reason.
    bool open(std::string &error);
    // Markup as it stands (tags and the declaration: ASCII).
    void markup(std::string_view text);
    // Character data: escaped and encoded.
    void text(std::string_view utf8);
    // "<name>" + text + "</name>".
    void element(std::string_view name, std::string_view utf8);
    // Bytes as they stand (a shipped file copied byte for byte).
    void bytes(std::string_view raw);

    // False once a write failed; the rest of the run's writes are dropped.
    bool failed() const { return failed_; }
    // Why the last write failed.
    const std::string &error() const { return error_; }
    // Writes what is buffered and renames the file over the target; false with the reason.
    bool commit(std::string &error);
    // Removes the temporary file.
    void discard();

    std::uint64_t written() const { return written_; }
    // Test seam: called before each block goes to the disk with the bytes written so far; false
    // fails the write as a full disk would.
    std::function<bool(std::uint64_t written)> beforeWrite;

private:
    bool isOpen() const;
    void flush();
    void put(std::string_view bytes);

    core::PendingFile file_;
    XmlFileEncoding encoding_;
    std::string buffer_;
    std::uint64_t written_ = 0;
    bool failed_ = false;
    std::string error_;
};

// Character data as text() writes it, for tests and for callers that build a piece first.
std::string xmlCharacterData(std::string_view utf8, XmlFileEncoding encoding);

}  // namespace tarlo::exports
