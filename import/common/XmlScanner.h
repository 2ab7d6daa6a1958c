#pragma once
// A pull reader of XML for the large parts of a workbook (sheets, the shared-string table), which
// reads the UTF-8 bytes where they lie: names and attribute values are views into the document,
// and text is copied once, into a buffer the caller keeps. It checks what a well-formed document
// must be (one root; tags that nest and match; attributes quoted, unique and free of "<"; only
// the five predefined entities and character references naming XML characters; no control
// characters; valid UTF-8) and refuses the rest with the reason and its line and column. A
// document type declaration is refused: a workbook never holds one, and without it no entity
// can expand. Names are compared by their local part (after any prefix).
//
// The document must already be UTF-8 (see `utf8XmlDocument`); the declaration's encoding is not
// read again. It is either given whole or read from a source piece by piece, so that a part of
// a hundred megabytes never lies in memory at once: only what is not yet consumed is kept.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarlo::imports {

// Fills up to `size` bytes at `into`; 0 at the end. Throws ImportError when the source fails.
using XmlSource = std::function<std::size_t(char *into, std::size_t size)>;

class XmlScanner {
public:
    enum class Token { StartElement, EndElement, EndOfDocument };

    // `what` names the document in messages: "The workbook part 'xl/worksheets/sheet1.xml'".
    XmlScanner(std::string_view document, std::string what);
    // The document's first bytes, then the rest from `more`.
    XmlScanner(std::string head, XmlSource more, std::string what);
    XmlScanner(const XmlScanner &) = delete;
    XmlScanner &operator=(const XmlScanner &) = delete;

    // The next start or end tag (an empty-element tag gives both); text, comments, processing
    // instructions and CDATA between them are checked and passed over. Throws ImportError.
    Token next();

    // Of the current start or end tag.
    std::string_view localName() const { return local_; }
    // Of the current start tag: the raw (undecoded) value of the attribute whose local name is
    // `name`, and whether there was one. `decodedAttribute` resolves references.
    bool rawAttribute(std::string_view name, std::string_view &value) const;
    std::string decodedAttribute(std::string_view name) const;
    // The decoded value as a view: into the document when it needs no decoding, else into
    // `scratch`. False (and `value` empty) when the tag has no such attribute.
    bool attribute(std::string_view name, std::string_view &value, std::string &scratch) const;
    // After a start tag: its text up to the matching end tag appended to `out` (references
    // resolved, line ends as "\n"), which then is the current token. A child element is an error,
    // as is any other token than a start tag before.
    void appendElementText(std::string &out);

    // Throws ImportError: "<what> is not well-formed: <reason> (line N, column M)." at the
    // current position.
    [[noreturn]] void fail(const std::string &reason) const { failAt(reason, pos_); }

private:
    struct Attribute {
        std::string_view name, local, value;
        bool plain;  // no reference and no white space to normalise
    };

    struct NeedMore {};  // the window ends inside a token and more input follows

    [[noreturn]] void failAt(const std::string &reason, std::size_t at) const;
    // Bytes [checked_, buf end) of the window checked as UTF-8 up to the last whole sequence.
    void checkUtf8(std::string_view window);
    // True at the real end of the document; throws NeedMore at the end of a window with more to come.
    bool atEnd(std::size_t at) const {
        if (at < doc_.size()) return false;
        if (!final_) throw NeedMore{};
        return true;
    }
    // Drops what is consumed and reads on; the window grows when a token is longer than it.
    void refill();
    // One item of content: false to go on.
    bool step(Token &token);
    bool stepText(std::string &out);
    void prolog();
    std::string_view name();
    void skipBlanks();
    void startTag();
    void endTag();
    void skipMarkup(bool inContent);  // "<!--", "<?", "<![CDATA[" at pos_
    void comment();
    void processingInstruction();
    std::size_t cdataEnd();
    // Text from pos_ to the next "<" checked; appended to `out` when given.
    void text(std::string *out);
    // The reference at pos_ ("&...;") checked and appended to `out` when given.
    void reference(std::string *out);
    void appendDecoded(std::string_view raw, bool attribute, std::string &out) const;

    std::string_view doc_;  // the window: the whole document, or buf_'s checked bytes
    std::string what_;
    std::string buf_;
    XmlSource more_;
    bool final_ = true;  // nothing follows the window
    std::size_t checked_ = 0;
    std::size_t pos_ = 0;
    // Where the window begins, for messages: lines before it, characters on its first line before it.
    std::size_t lineBase_ = 1, columnBase_ = 0;
    std::size_t dropped_ = 0;  // bytes before the window
    // Qualified names of the open elements, one after another, and their lengths.
    std::string openNames_;
    std::vector<std::uint32_t> openLengths_;
    std::vector<Attribute> attributes_;
    std::vector<std::string_view> sortedNames_;
    std::string_view local_;
    bool pendingEnd_ = false;  // an empty-element tag's end still to give
    bool rootSeen_ = false;
    bool atStart_ = false;  // the current token is a start tag whose content is still unread
};

// The part's bytes as UTF-8 for XmlScanner: a UTF-8 byte order mark dropped; UTF-16 (by its byte
// order mark) and encodings the declaration names that Qt can decode converted. Throws
// ImportError for an encoding that cannot be read.
std::string utf8XmlDocument(std::string bytes, const std::string &what);
// Whether a document beginning with `head` (its first kilobytes, or all of it) is plainly UTF-8,
// with or without a byte order mark, so that it can be read piece by piece as it stands.
bool isPlainUtf8XmlHead(std::string_view head);

}  // namespace tarlo::imports
