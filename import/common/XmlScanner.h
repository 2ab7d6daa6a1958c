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
// read again.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarlo::imports {

class XmlScanner {
public:
    enum class Token { StartElement, EndElement, EndOfDocument };

    // `what` names the document in messages: "The workbook part 'xl/worksheets/sheet1.xml'".
    XmlScanner(std::string_view document, std::string what);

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

    [[noreturn]] void failAt(const std::string &reason, std::size_t at) const;
    void checkUtf8() const;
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

    std::string_view doc_;
    std::string what_;
    std::size_t pos_ = 0;
    std::vector<std::string_view> open_;  // qualified names of the open elements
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

}  // namespace tarlo::imports
