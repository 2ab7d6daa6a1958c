/*
 * Reads XML as a stream of tokens over a window of UTF-8 bytes that have already been checked,
 * refusing anything not well-formed with its line and column. next() loops over step(), which
 * handles one tag, comment, instruction or run of text at a time and returns only start tags, end
 * tags and the end of the document. When a construct runs past the window, NeedMore unwinds to the
 * loop, which goes back to where the construct began, refills and tries again. Element text is
 * collected only by appendElementText(), called straight after a start tag. The functions at the
 * end bring other encodings to the UTF-8 the scanner needs.
 */
#include "import/common/XmlScanner.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "import/common/ImportFile.h"
#include "core/base/UnicodeCompose.h"

namespace tarlo::imports {

namespace {

// Bytes that may begin a name, and that may follow in one (anything from 0x80 is the lead or
// tail of a UTF-8 sequence, already checked to be valid).
struct XmlScannerNameTable {
    // Indexed by byte value, so each lookup casts the char to unsigned char first; where char is
    // signed, a byte from 0x80 would otherwise give a negative index.
    bool start[256] = {}, part[256] = {};
    XmlScannerNameTable() {
        for (int c = 0; c < 256; ++c) {
            const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
            start[c] = letter;
            part[c] = letter || (c >= '0' && c <= '9') || c == '-' || c == '.';
        }
    }
};
const XmlScannerNameTable kXmlNameBytes;

bool isXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The part after the last colon, so "x:row" gives "row" and a name without a prefix comes back
// whole.
std::string_view xmlLocalPart(std::string_view qualified) {
    const auto colon = qualified.rfind(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

// Needed besides checkUtf8() because a character reference is plain ASCII in the file: "&#0;"
// passes the byte check and is refused only by this test on the decoded number.
bool isXmlChar(std::uint32_t cp) {
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
           (cp >= 0x10000 && cp <= 0x10FFFF);
}

// The reference "&...;" beginning at raw[0]: its length and character, or 0 when it is not one.
// `why` says what is wrong.
std::size_t parseXmlReference(std::string_view raw, std::uint32_t &cp, std::string &why) {
    const std::size_t semi = raw.find(';', 1);
    // The limit keeps a stray '&' from pairing with a semicolon far away. reference() relies on
    // the same figure to decide whether more bytes could still complete the reference.
    if (semi == std::string_view::npos || semi > 40) {
        why = "Expected ';' after an entity or character reference.";
        return 0;
    }
    const std::string_view body = raw.substr(1, semi - 1);
    if (!body.empty() && body[0] == '#') {
        // For "&#x41;" the semicolon is at 5, the digits are "41", the value becomes 4 * 16 + 1 =
        // 65 ('A') and the length returned is 6. Only a lower-case 'x' marks hexadecimal; after
        // 'X' the loop meets a character that is no decimal digit and refuses it.
        const bool hex = body.size() > 1 && body[1] == 'x';
        const std::string_view digits = body.substr(hex ? 2 : 1);
        std::uint64_t v = 0;
        bool ok = !digits.empty();
        for (char ch : digits) {
            int d;
            if (ch >= '0' && ch <= '9') d = ch - '0';
            else if (hex && ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
            else if (hex && ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
            else {
                ok = false;
                break;
            }
            v = v * (hex ? 16 : 10) + static_cast<std::uint64_t>(d);
            // Tested after each digit, so a long run of digits stops early and can neither
            // overflow the sum nor lose bits in the cast below.
            if (v > 0x10FFFF) {
                ok = false;
                break;
            }
        }
        if (!ok || !isXmlChar(static_cast<std::uint32_t>(v))) {
            why = "Invalid character reference.";
            return 0;
        }
        cp = static_cast<std::uint32_t>(v);
        return semi + 1;
    }
    if (body == "lt") cp = '<';
    else if (body == "gt") cp = '>';
    else if (body == "amp") cp = '&';
    else if (body == "quot") cp = '"';
    else if (body == "apos") cp = '\'';
    else {
        // Only the five built-in names are known. skipMarkup() refuses a DOCTYPE, so a document
        // has no means of declaring others.
        why = "Entity " + quotedValue(body) + " not declared.";
        return 0;
    }
    return semi + 1;
}

}  // namespace

namespace {

constexpr std::size_t kXmlScannerChunk = 4 * 1024 * 1024;

// Characters (not UTF-8 continuation bytes) among `s`, eight bytes at a time.
std::size_t xmlCharacterCount(std::string_view s) {
    // Counting the continuation bytes and subtracting them leaves one per character: "é" is C3 A9,
    // two bytes with one continuation, so 1. This makes the columns in messages count characters
    // rather than bytes.
    std::size_t continuation = 0, i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        // One bit (the top) in each continuation byte, moved down and summed by one multiply.
        const std::uint64_t marks = (w & ~(w << 1) & 0x8080808080808080ull) >> 7;
        // The multiply adds all eight marker bytes into the top byte. Their sum is at most 8, so
        // nothing carries out of it, and the byte order of the machine makes no difference.
        continuation += static_cast<std::size_t>((marks * 0x0101010101010101ull) >> 56);
    }
    for (; i < s.size(); ++i) continuation += (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80;
    return s.size() - continuation;
}

}  // namespace

// The scanner keeps a view of the document and does not copy it, so the caller's bytes must
// outlive the scanner and the names it hands out.
XmlScanner::XmlScanner(std::string_view document, std::string what) : doc_(document), what_(std::move(what)) {
    checkUtf8(document);
    doc_ = document.substr(0, checked_);
}

XmlScanner::XmlScanner(std::string head, XmlSource more, std::string what)
    : what_(std::move(what)), buf_(std::move(head)), more_(std::move(more)), final_(false) {
    // An empty head is filled at once, so the first step sees either real bytes or a known end of
    // input.
    if (buf_.empty()) refill();
    checkUtf8(buf_);
    doc_ = std::string_view(buf_).substr(0, checked_);
}

void XmlScanner::failAt(const std::string &reason, std::size_t at) const {
    at = std::min(at, doc_.size());
    const std::string_view before = doc_.substr(0, at);
    std::size_t line = lineBase_;
    for (char c : before) line += c == '\n';
    const std::size_t newline = before.rfind('\n');
    // Without a line end in the window, the current line began in bytes already dropped, and
    // columnBase_ holds how many of its characters went. With 100 dropped and 20 before the
    // position, the column is 121.
    const std::size_t column = newline == std::string_view::npos ? columnBase_ + xmlCharacterCount(before) + 1
                                                                 : xmlCharacterCount(before.substr(newline + 1)) + 1;
    throw ImportError(what_ + " is not well-formed: " + reason + " (line " + std::to_string(line) + ", column " +
                      std::to_string(column) + ").");
}

// Every byte sequence valid UTF-8 of an XML character: no control characters but tab and line
// ends, no surrogates, no U+FFFE or U+FFFF. Eight bytes of printable ASCII at a time. A sequence
// cut by the window's end waits for the next window.
void XmlScanner::checkUtf8(std::string_view window) {
    const auto *p = reinterpret_cast<const unsigned char *>(window.data());
    const std::size_t n = window.size();
    // Starts where the last check stopped, so bytes kept over a refill are not checked twice.
    std::size_t i = checked_;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull, kSpace = 0x2020202020202020ull;
    // Messages name the position in the window as it will be once these bytes are in it.
    doc_ = window;
    while (i < n) {
        if (i + 8 <= n) {
            std::uint64_t w;
            // Subtracting 0x20 sets the top bit of a byte below 0x20, and the first term catches
            // bytes from 0x80. Tabs and line ends fail this test too; they are sorted out singly
            // below, after which the eight-byte test is tried again from the next position.
            std::memcpy(&w, p + i, 8);
            // No byte from 0x80 and none below 0x20.
            if (((w | ((w - kSpace) & ~w)) & kHigh) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char b = p[i];
        if (b < 0x80) {
            if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') failAt("Invalid XML character.", i);
            ++i;
            continue;
        }
        std::size_t len;
        std::uint32_t cp;
        // C0 and C1 could only begin overlong two-byte forms, so leaving them out means the
        // overlong test below needs just lengths 3 and 4. As an example, E2 82 AC starts with 0x02
        // and becomes 0x82, then 0x20AC.
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            cp = b & 0x07;
        } else {
            failAt("Encountered incorrectly encoded content.", i);
        }
        if (i + len > n) {
            if (!final_) break;
            failAt("Encountered incorrectly encoded content.", i);
        }
        for (std::size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) failAt("Encountered incorrectly encoded content.", i);
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
        if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            failAt("Encountered incorrectly encoded content.", i);
        if (cp == 0xFFFE || cp == 0xFFFF) failAt("Invalid XML character.", i);
        i += len;
    }
    // Everything before checked_ is whole, valid characters. The callers cut doc_ there, so the
    // token code never meets a partial sequence.
    checked_ = i;
}

void XmlScanner::refill() {
    // What lies before pos_ is consumed: counted for messages, then dropped.
    const std::string_view consumed = std::string_view(buf_).substr(0, std::min(pos_, buf_.size()));
    const std::size_t newline = consumed.rfind('\n');
    if (newline == std::string_view::npos) {
        columnBase_ += xmlCharacterCount(consumed);
    } else {
        // The line and column bases must be brought forward before the erase, since failAt() can
        // count only what is still in the window.
        for (char c : consumed) lineBase_ += c == '\n';
        columnBase_ = xmlCharacterCount(consumed.substr(newline + 1));
    }
    dropped_ += consumed.size();
    buf_.erase(0, consumed.size());
    // The consumed bytes were all checked, because pos_ moves only within doc_, so this cannot go
    // below zero.
    checked_ -= consumed.size();
    pos_ = 0;
    const std::size_t kept = buf_.size();
    // Asking for at least as much as was kept doubles the window for a construct longer than a
    // chunk. With 10 MiB kept, another 10 MiB is requested, so a very long text is rescanned a few
    // times rather than once per chunk.
    const std::size_t want = std::max(kXmlScannerChunk, kept);
    buf_.resize(kept + want);
    std::size_t got = 0;
    // The source may return fewer bytes than asked for, so it is called until the window is full;
    // only a count of 0 means the end of input.
    while (got < want) {
        const std::size_t n = more_(buf_.data() + kept + got, want - got);
        if (n == 0) {
            final_ = true;
            break;
        }
        got += n;
    }
    buf_.resize(kept + got);
    checkUtf8(buf_);
    // Resizing may have moved the buffer, so the view is taken afresh. Names and values viewed in
    // the old window are no longer valid after a refill.
    doc_ = std::string_view(buf_).substr(0, checked_);
}

std::string_view XmlScanner::name() {
    const std::size_t start = pos_;
    if (atEnd(pos_)) fail("Premature end of document.");
    if (!kXmlNameBytes.start[static_cast<unsigned char>(doc_[pos_])]) fail("Invalid XML name.");
    ++pos_;
    while (!atEnd(pos_) && kXmlNameBytes.part[static_cast<unsigned char>(doc_[pos_])]) ++pos_;
    return doc_.substr(start, pos_ - start);
}

void XmlScanner::skipBlanks() {
    while (!atEnd(pos_) && isXmlBlank(doc_[pos_])) ++pos_;
}

XmlScanner::Token XmlScanner::next() {
    atStart_ = false;
    // A self-closing tag is reported as two tokens: startTag() left the flag set, and the end
    // comes from here without reading more input. Callers thus see <a/> and <a></a> alike.
    if (pendingEnd_) {
        pendingEnd_ = false;
        return Token::EndElement;
    }
    for (;;) {
        const std::size_t at = pos_;
        try {
            Token token = Token::EndOfDocument;
            if (step(token)) return token;
        } catch (const NeedMore &) {
            // Going back before refilling matters: refill() drops everything before pos_, so the
            // start of the unfinished construct would be lost. The repeat is harmless because
            // startTag() and endTag() change the stack of open names only once the whole tag has
            // been read.
            pos_ = at;
            refill();
        }
    }
}

bool XmlScanner::step(Token &token) {
    if (pos_ >= doc_.size()) {
        if (!final_) {
            refill();
            return false;
        }
        // The end is accepted only when a root element was seen and every element has been closed,
        // which also refuses an empty document.
        if (!openLengths_.empty() || !rootSeen_) fail("Premature end of document.");
        token = Token::EndOfDocument;
        return true;
    }
    const char c = doc_[pos_];
    if (c == '<') {
        const char following = atEnd(pos_ + 1) ? '\0' : doc_[pos_ + 1];
        if (following == '/') {
            if (openLengths_.empty()) fail("Unexpected end tag.");
            endTag();
            token = Token::EndElement;
            return true;
        }
        if (following == '!' || following == '?') {
            skipMarkup(!openLengths_.empty());
            return false;
        }
        if (openLengths_.empty() && rootSeen_) fail("Extra content at end of document.");
        startTag();
        token = Token::StartElement;
        return true;
    }
    if (openLengths_.empty()) {
        if (!isXmlBlank(c)) fail(rootSeen_ ? "Extra content at end of document." : "Start tag expected.");
        ++pos_;
        return false;
    }
    // Text the caller did not ask for is still checked for bad references and "]]>", so a faulty
    // file is refused even in elements that are skipped.
    text(nullptr);
    return false;
}

void XmlScanner::startTag() {
    ++pos_;  // '<'
    const std::string_view qualified = name();
    attributes_.clear();
    bool selfClosing = false;
    for (;;) {
        const std::size_t before = pos_;
        skipBlanks();
        if (atEnd(pos_)) fail("Premature end of document.");
        if (doc_[pos_] == '>') {
            ++pos_;
            break;
        }
        if (doc_[pos_] == '/') {
            if (atEnd(pos_ + 1)) fail("Premature end of document.");
            if (doc_[pos_ + 1] != '>') fail("Expected '>'.");
            pos_ += 2;
            selfClosing = true;
            break;
        }
        // No blank was passed since the tag name or the last attribute, as in a="1"b="2". The '>'
        // and '/>' cases are handled above because they need none.
        if (pos_ == before) fail("Expected white space before an attribute.");
        const std::string_view attributeName = name();
        skipBlanks();
        if (atEnd(pos_)) fail("Premature end of document.");
        if (doc_[pos_] != '=') fail("Expected '=' after the attribute name.");
        ++pos_;
        skipBlanks();
        if (atEnd(pos_)) fail("Premature end of document.");
        const char quote = doc_[pos_];
        if (quote != '"' && quote != '\'') fail("Expected a quoted attribute value.");
        const std::size_t start = ++pos_;
        bool plain = true;
        for (;;) {
            if (atEnd(pos_)) fail("Premature end of document.");
            const char ch = doc_[pos_];
            if (ch == quote) break;
            if (ch == '<') fail("Unexpected '<' in an attribute value.");
            if (ch == '&') {
                // With no output this only checks the reference. The raw value is stored, and
                // plain = false tells attribute() to decode it on request.
                reference(nullptr);
                plain = false;
                continue;
            }
            if (ch == '\t' || ch == '\n' || ch == '\r') plain = false;
            ++pos_;
        }
        attributes_.push_back({attributeName, xmlLocalPart(attributeName), doc_.substr(start, pos_ - start), plain});
        ++pos_;  // the closing quote
    }
    // No attribute twice.
    if (attributes_.size() > 1) {
        // Up to 8 attributes are compared pairwise, at most 28 comparisons; longer lists are
        // sorted so that equal names stand together. Full names are compared, so a:id and b:id may
        // both appear.
        if (attributes_.size() <= 8) {
            for (std::size_t i = 0; i < attributes_.size(); ++i)
                for (std::size_t j = i + 1; j < attributes_.size(); ++j)
                    if (attributes_[i].name == attributes_[j].name) fail("Attribute redefined.");
        } else {
            sortedNames_.clear();
            for (const auto &a : attributes_) sortedNames_.push_back(a.name);
            std::sort(sortedNames_.begin(), sortedNames_.end());
            if (std::adjacent_find(sortedNames_.begin(), sortedNames_.end()) != sortedNames_.end())
                fail("Attribute redefined.");
        }
    }
    local_ = xmlLocalPart(qualified);
    rootSeen_ = true;
    if (selfClosing) {
        pendingEnd_ = true;
    } else {
        // The name is copied because its bytes in the window may be dropped before the end tag
        // arrives. With "sheet" and "row" open, the string is "sheetrow" and the lengths are 5 and
        // 3, so an end tag is compared with the last 3 characters.
        openNames_.append(qualified);
        openLengths_.push_back(static_cast<std::uint32_t>(qualified.size()));
    }
    atStart_ = true;
}

void XmlScanner::endTag() {
    const std::size_t start = pos_;
    pos_ += 2;  // "</"
    const std::string_view qualified = name();
    skipBlanks();
    if (atEnd(pos_)) fail("Premature end of document.");
    if (doc_[pos_] != '>') fail("Expected '>'.");
    // Needs an open element: step() tests for one first, and stepText() runs only inside the
    // element whose start tag was just read.
    const std::size_t length = openLengths_.back();
    if (qualified != std::string_view(openNames_).substr(openNames_.size() - length))
        failAt("Opening and ending tag mismatch.", start);
    ++pos_;
    openNames_.resize(openNames_.size() - length);
    openLengths_.pop_back();
    local_ = xmlLocalPart(qualified);
}

void XmlScanner::skipMarkup(bool inContent) {
    const std::string_view rest = doc_.substr(pos_);
    // Nine bytes are the length of "<![CDATA[" and "<!DOCTYPE", the longest openings told apart
    // here. Deciding on fewer could reject one that the window's end has cut.
    if (rest.size() < 9 && !final_) throw NeedMore{};
    if (rest.starts_with("<!--")) {
        comment();
    } else if (rest.starts_with("<?")) {
        processingInstruction();
    } else if (rest.starts_with("<![CDATA[")) {
        if (!inContent) fail("CDATA section outside the root element.");
        pos_ = cdataEnd() + 3;
    } else if (rest.starts_with("<!DOCTYPE")) {
        fail("A document type declaration is not accepted in a workbook.");
    } else {
        fail(rest.size() < 4 ? "Premature end of document." : "Unexpected markup after '<!'.");
    }
}

void XmlScanner::comment() {
    // The search begins after the opening four characters, so the dashes of "<!-->" do not also
    // serve as its end.
    const std::size_t end = doc_.find("-->", pos_ + 4);
    if (end == std::string_view::npos) {
        if (!final_) throw NeedMore{};
        fail("Premature end of document.");
    }
    pos_ = end + 3;
}

void XmlScanner::processingInstruction() {
    const std::size_t at = pos_;
    pos_ += 2;
    const std::string_view target = name();
    // Any letter case of "xml" counts, but a longer target such as "xml-stylesheet" does not.
    // dropped_ is added because offset 0 of a later window is not the start of the document.
    if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l' &&
        at + dropped_ != 0)
        failAt("XML declaration not at start of document.", at);
    const std::size_t end = doc_.find("?>", pos_);
    if (end == std::string_view::npos) {
        if (!final_) throw NeedMore{};
        fail("Premature end of document.");
    }
    pos_ = end + 2;
}

std::size_t XmlScanner::cdataEnd() {
    const std::size_t end = doc_.find("]]>", pos_ + 9);
    if (end == std::string_view::npos) {
        if (!final_) throw NeedMore{};
        fail("Premature end of document.");
    }
    return end;
}

void XmlScanner::reference(std::string *out) {
    const std::string_view rest = doc_.substr(pos_);
    // Once more than 41 bytes are at hand without a semicolon, none can fall within the limit, so
    // the reference is refused rather than waited for.
    if (!final_ && rest.size() <= 41 && rest.find(';') == std::string_view::npos) throw NeedMore{};
    std::uint32_t cp = 0;
    std::string why;
    const std::size_t length = parseXmlReference(rest, cp, why);
    if (length == 0) fail(why);
    if (out) appendUtf8(*out, cp);
    pos_ += length;
}

void XmlScanner::text(std::string *out) {
    const char *base = doc_.data();
    const void *lt = std::memchr(base + pos_, '<', doc_.size() - pos_);
    if (!lt && !final_) throw NeedMore{};  // the run of text goes on in the next window
    const std::size_t end = lt ? static_cast<std::size_t>(static_cast<const char *>(lt) - base) : doc_.size();
    std::string_view span = doc_.substr(pos_, end - pos_);
    if (span.find(']') != std::string_view::npos && span.find("]]>") != std::string_view::npos)
        failAt("Sequence ']]>' not allowed in content.", pos_ + span.find("]]>"));
    if (span.find('&') == std::string_view::npos && span.find('\r') == std::string_view::npos) {
        if (out) out->append(span);
        pos_ = end;
        return;
    }
    // References checked one by one; line ends made "\n".
    while (pos_ < end) {
        const char ch = doc_[pos_];
        if (ch == '&') {
            reference(out);
        } else if (ch == '\r') {
            // Both "\r\n" and a lone "\r" become one "\n". A carriage return written as "&#13;"
            // goes through reference() and stays as it is.
            if (out) *out += '\n';
            ++pos_;
            if (pos_ < end && doc_[pos_] == '\n') ++pos_;
        } else {
            if (out) *out += ch;
            ++pos_;
        }
    }
}

void XmlScanner::appendElementText(std::string &out) {
    // next() clears atStart_ and so does this call, so the text can be taken once, before moving
    // on. It also consumes the end tag: the following next() gives what comes after the element,
    // with no EndElement for it.
    if (!atStart_) fail("Expected a start tag before its text.");
    atStart_ = false;
    if (pendingEnd_) {
        pendingEnd_ = false;
        return;
    }
    const std::size_t from = out.size();
    for (;;) {
        const std::size_t at = pos_, had = out.size();
        try {
            // Composed only when the end tag is reached, so a letter and its combining mark meet
            // even if a comment or CDATA section stood between them. Only the part from `from` on
            // is touched; what the caller already had in `out` is left alone.
            if (stepText(out)) {
                // Imported text is composed at the border, whatever form the exporting system wrote.
                if (!core::isComposed(std::string_view(out).substr(from)))
                    out.replace(from, std::string::npos, core::composedText(std::string_view(out).substr(from)));
                return;
            }
        } catch (const NeedMore &) {
            pos_ = at;
            // Text appended by the unfinished step is cut off again, or the repeat would add it
            // twice.
            out.resize(had);
            refill();
        }
    }
}

// The text up to the next markup, and that markup: true at the element's end tag.
bool XmlScanner::stepText(std::string &out) {
    text(&out);
    if (atEnd(pos_)) fail("Premature end of document.");
    const std::string_view rest = doc_.substr(pos_);
    if (rest.size() < 9 && !final_) throw NeedMore{};
    if (rest.starts_with("</")) {
        endTag();
        return true;
    }
    if (rest.starts_with("<![CDATA[")) {
        const std::size_t end = cdataEnd();
        const std::string_view data = doc_.substr(pos_ + 9, end - pos_ - 9);
        if (data.find('\r') == std::string_view::npos) {
            out.append(data);
        } else {
            for (std::size_t i = 0; i < data.size(); ++i) {
                if (data[i] != '\r') out += data[i];
                else if (i + 1 >= data.size() || data[i + 1] != '\n') out += '\n';
            }
        }
        pos_ = end + 3;
    } else if (rest.starts_with("<!") || rest.starts_with("<?")) {
        skipMarkup(true);
    } else {
        // Only a start tag reaches this point: an element read for its text may not have child
        // elements.
        fail("Expected character data.");
    }
    return false;
}

// Gives the value as written in the file, with references, line ends and uncomposed letters
// untouched. When two prefixes share a local name, the first in the tag is found.
bool XmlScanner::rawAttribute(std::string_view name, std::string_view &value) const {
    for (const auto &a : attributes_)
        if (a.local == name) {
            value = a.value;
            return true;
        }
    return false;
}

// The value may point into `scratch`, so the caller must keep that string alive and unchanged
// while using it. An absent attribute gives false and an empty value, while one present but empty
// gives true.
bool XmlScanner::attribute(std::string_view name, std::string_view &value, std::string &scratch) const {
    for (const auto &a : attributes_)
        if (a.local == name) {
            if (a.plain) {
                value = a.value;
            } else {
                scratch.clear();
                appendDecoded(a.value, true, scratch);
                value = scratch;
            }
            if (!core::isComposed(value)) {
                scratch = core::composedText(value);
                value = scratch;
            }
            return true;
        }
    value = {};
    return false;
}

std::string XmlScanner::decodedAttribute(std::string_view name) const {
    std::string scratch;
    std::string_view value;
    attribute(name, value, scratch);
    return std::string(value);
}

// An attribute value already checked: references resolved, each line end and tab one space.
void XmlScanner::appendDecoded(std::string_view raw, bool attribute, std::string &out) const {
    for (std::size_t i = 0; i < raw.size();) {
        const char ch = raw[i];
        if (ch == '&') {
            // The decoded character is appended directly, so a line end written as "&#10;"
            // survives, while a literal one becomes a space below.
            std::uint32_t cp = 0;
            std::string why;
            const std::size_t length = parseXmlReference(raw.substr(i), cp, why);
            appendUtf8(out, cp);
            i += length ? length : 1;
        } else if (ch == '\r') {
            out += attribute ? ' ' : '\n';
            i += i + 1 < raw.size() && raw[i + 1] == '\n' ? 2 : 1;
        } else if (attribute && (ch == '\n' || ch == '\t')) {
            out += ' ';
            ++i;
        } else {
            out += ch;
            ++i;
        }
    }
}

namespace {

// The encoding the declaration at the start of `doc` names, or empty; `found` false when the
// declaration is not whole within `doc`.
std::string declaredXmlEncoding(std::string_view doc, bool &found) {
    found = true;
    if (!doc.starts_with("<?xml")) return {};
    const auto close = doc.find("?>");
    // With no end in reach the encoding is unknown, which `found` keeps apart from a declaration
    // that names none.
    if (close == std::string_view::npos || close > 512) {
        found = false;
        return {};
    }
    const std::string_view declaration = doc.substr(0, close);
    const auto at = declaration.find("encoding");
    if (at == std::string_view::npos) return {};
    const auto i = declaration.find_first_of("\"'", at);
    if (i == std::string_view::npos) return {};
    const auto end = declaration.find(declaration[i], i + 1);
    if (end == std::string_view::npos) return {};
    return std::string(declaration.substr(i + 1, end - i - 1));
}

bool isUtf8EncodingName(const std::string &encoding) {
    const std::string upper = core::upperAscii(encoding);
    // An empty name counts as UTF-8, the default of XML when neither a byte order mark nor a
    // declaration says otherwise.
    return upper.empty() || upper == "UTF-8" || upper == "UTF8" || upper == "US-ASCII" || upper == "ASCII";
}

}  // namespace

bool isPlainUtf8XmlHead(std::string_view head) {
    // Only the local view is shortened. The mark stays in the caller's bytes and must be taken off
    // before scanning, since XmlScanner accepts nothing but blanks and markup ahead of the root.
    if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
    if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF") ||
        head.starts_with(std::string_view("<\0", 2)) || head.starts_with(std::string_view("\0<", 2)))
        return false;
    bool found = false;
    const std::string encoding = declaredXmlEncoding(head, found);
    // A declaration cut off by the end of `head` gives false, because the encoding it names cannot
    // be known yet.
    return found && isUtf8EncodingName(encoding);
}

std::string utf8XmlDocument(std::string bytes, const std::string &what) {
    const auto starts = [&bytes](std::string_view s) { return std::string_view(bytes).starts_with(s); };
    const auto decodeWith = [&bytes, &what](QStringDecoder decoder, std::size_t skip) {
        // Held as a QString rather than auto: decode() returns a lazy result, and hasError() means
        // something only once the conversion has run.
        const QString text = decoder.decode(QByteArrayView(bytes.data() + skip, static_cast<qsizetype>(bytes.size() - skip)));
        if (decoder.hasError() || !QStringView(text).isValidUtf16())
            throw ImportError(what + " is not well-formed: Encountered incorrectly encoded content.");
        const QByteArray utf8 = text.toUtf8();
        return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    };
    if (starts("\xEF\xBB\xBF")) return bytes.erase(0, 3);
    if (starts("\xFF\xFE")) return decodeWith(QStringDecoder(QStringConverter::Utf16LE), 2);
    if (starts("\xFE\xFF")) return decodeWith(QStringDecoder(QStringConverter::Utf16BE), 2);
    // UTF-16 without a mark is recognised by its first two characters, "<?". The lengths are given
    // because a plain literal would end at its first zero byte. These tests come before the
    // declaration is looked at, as its text cannot be found bytewise in UTF-16.
    if (starts(std::string_view("<\0?\0", 4))) return decodeWith(QStringDecoder(QStringConverter::Utf16LE), 0);
    if (starts(std::string_view("\0<\0?", 4))) return decodeWith(QStringDecoder(QStringConverter::Utf16BE), 0);
    // The declaration's encoding, when it names one other than UTF-8 (or its ASCII subset).
    bool found = false;
    const std::string encoding = declaredXmlEncoding(bytes, found);
    if (isUtf8EncodingName(encoding)) return bytes;
    QStringDecoder decoder(encoding.c_str());
    if (!decoder.isValid())
        throw ImportError(what + " is in the encoding " + quotedValue(encoding) + ", which cannot be read.");
    // The result is UTF-8 although its declaration still names the old encoding; the scanner
    // passes over the declaration without reading the name.
    return decodeWith(std::move(decoder), 0);
}

}  // namespace tarlo::imports
