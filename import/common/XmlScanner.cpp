#include "import/common/XmlScanner.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "import/common/ImportFile.h"

namespace tarlo::imports {

namespace {

// Bytes that may begin a name, and that may follow in one (anything from 0x80 is the lead or
// tail of a UTF-8 sequence, already checked to be valid).
struct XmlScannerNameTable {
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

std::string_view xmlLocalPart(std::string_view qualified) {
    const auto colon = qualified.rfind(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

void appendXmlScannerUtf8(std::string &out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isXmlChar(std::uint32_t cp) {
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
           (cp >= 0x10000 && cp <= 0x10FFFF);
}

// The reference "&...;" beginning at raw[0]: its length and character, or 0 when it is not one.
// `why` says what is wrong.
std::size_t parseXmlReference(std::string_view raw, std::uint32_t &cp, std::string &why) {
    const std::size_t semi = raw.find(';', 1);
    if (semi == std::string_view::npos || semi > 40) {
        why = "Expected ';' after an entity or character reference.";
        return 0;
    }
    const std::string_view body = raw.substr(1, semi - 1);
    if (!body.empty() && body[0] == '#') {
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
        why = "Entity '" + std::string(body) + "' not declared.";
        return 0;
    }
    return semi + 1;
}

}  // namespace

XmlScanner::XmlScanner(std::string_view document, std::string what) : doc_(document), what_(std::move(what)) {
    checkUtf8();
}

void XmlScanner::failAt(const std::string &reason, std::size_t at) const {
    at = std::min(at, doc_.size());
    std::size_t line = 1, lineStart = 0;
    for (std::size_t i = 0; i < at; ++i)
        if (doc_[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    std::size_t column = 1;
    for (std::size_t i = lineStart; i < at; ++i)
        if ((static_cast<unsigned char>(doc_[i]) & 0xC0) != 0x80) ++column;
    throw ImportError(what_ + " is not well-formed: " + reason + " (line " + std::to_string(line) + ", column " +
                      std::to_string(column) + ").");
}

// Every byte sequence valid UTF-8 of an XML character: no control characters but tab and line
// ends, no surrogates, no U+FFFE or U+FFFF. Eight bytes of printable ASCII at a time.
void XmlScanner::checkUtf8() const {
    const auto *p = reinterpret_cast<const unsigned char *>(doc_.data());
    const std::size_t n = doc_.size();
    std::size_t i = 0;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull, kSpace = 0x2020202020202020ull;
    while (i < n) {
        if (i + 8 <= n) {
            std::uint64_t w;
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
        if (i + len > n) failAt("Encountered incorrectly encoded content.", i);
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
}

std::string_view XmlScanner::name() {
    const std::size_t start = pos_;
    if (pos_ >= doc_.size()) fail("Premature end of document.");
    if (!kXmlNameBytes.start[static_cast<unsigned char>(doc_[pos_])]) fail("Invalid XML name.");
    ++pos_;
    while (pos_ < doc_.size() && kXmlNameBytes.part[static_cast<unsigned char>(doc_[pos_])]) ++pos_;
    return doc_.substr(start, pos_ - start);
}

void XmlScanner::skipBlanks() {
    while (pos_ < doc_.size() && isXmlBlank(doc_[pos_])) ++pos_;
}

XmlScanner::Token XmlScanner::next() {
    atStart_ = false;
    if (pendingEnd_) {
        pendingEnd_ = false;
        return Token::EndElement;
    }
    const std::size_t n = doc_.size();
    for (;;) {
        if (pos_ >= n) {
            if (!open_.empty() || !rootSeen_) fail("Premature end of document.");
            return Token::EndOfDocument;
        }
        const char c = doc_[pos_];
        if (c == '<') {
            const char following = pos_ + 1 < n ? doc_[pos_ + 1] : '\0';
            if (following == '/') {
                if (open_.empty()) fail("Unexpected end tag.");
                endTag();
                return Token::EndElement;
            }
            if (following == '!' || following == '?') {
                skipMarkup(!open_.empty());
                continue;
            }
            if (open_.empty() && rootSeen_) fail("Extra content at end of document.");
            startTag();
            return Token::StartElement;
        }
        if (open_.empty()) {
            if (!isXmlBlank(c)) fail(rootSeen_ ? "Extra content at end of document." : "Start tag expected.");
            ++pos_;
            continue;
        }
        text(nullptr);
    }
}

void XmlScanner::startTag() {
    ++pos_;  // '<'
    const std::string_view qualified = name();
    attributes_.clear();
    bool selfClosing = false;
    for (;;) {
        const std::size_t before = pos_;
        skipBlanks();
        if (pos_ >= doc_.size()) fail("Premature end of document.");
        if (doc_[pos_] == '>') {
            ++pos_;
            break;
        }
        if (doc_[pos_] == '/') {
            if (pos_ + 1 >= doc_.size()) fail("Premature end of document.");
            if (doc_[pos_ + 1] != '>') fail("Expected '>'.");
            pos_ += 2;
            selfClosing = true;
            break;
        }
        if (pos_ == before) fail("Expected white space before an attribute.");
        const std::string_view attributeName = name();
        skipBlanks();
        if (pos_ >= doc_.size()) fail("Premature end of document.");
        if (doc_[pos_] != '=') fail("Expected '=' after the attribute name.");
        ++pos_;
        skipBlanks();
        if (pos_ >= doc_.size()) fail("Premature end of document.");
        const char quote = doc_[pos_];
        if (quote != '"' && quote != '\'') fail("Expected a quoted attribute value.");
        const std::size_t start = ++pos_;
        bool plain = true;
        for (;;) {
            if (pos_ >= doc_.size()) fail("Premature end of document.");
            const char ch = doc_[pos_];
            if (ch == quote) break;
            if (ch == '<') fail("Unexpected '<' in an attribute value.");
            if (ch == '&') {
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
    if (selfClosing) pendingEnd_ = true;
    else open_.push_back(qualified);
    atStart_ = true;
}

void XmlScanner::endTag() {
    const std::size_t start = pos_;
    pos_ += 2;  // "</"
    const std::string_view qualified = name();
    skipBlanks();
    if (pos_ >= doc_.size()) fail("Premature end of document.");
    if (doc_[pos_] != '>') fail("Expected '>'.");
    if (qualified != open_.back()) failAt("Opening and ending tag mismatch.", start);
    ++pos_;
    open_.pop_back();
    local_ = xmlLocalPart(qualified);
}

void XmlScanner::skipMarkup(bool inContent) {
    const std::string_view rest = doc_.substr(pos_);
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
    const std::size_t end = doc_.find("-->", pos_ + 4);
    if (end == std::string_view::npos) fail("Premature end of document.");
    pos_ = end + 3;
}

void XmlScanner::processingInstruction() {
    const std::size_t at = pos_;
    pos_ += 2;
    const std::string_view target = name();
    if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l' &&
        at != 0)
        failAt("XML declaration not at start of document.", at);
    const std::size_t end = doc_.find("?>", pos_);
    if (end == std::string_view::npos) fail("Premature end of document.");
    pos_ = end + 2;
}

std::size_t XmlScanner::cdataEnd() {
    const std::size_t end = doc_.find("]]>", pos_ + 9);
    if (end == std::string_view::npos) fail("Premature end of document.");
    return end;
}

void XmlScanner::reference(std::string *out) {
    std::uint32_t cp = 0;
    std::string why;
    const std::size_t length = parseXmlReference(doc_.substr(pos_), cp, why);
    if (length == 0) fail(why);
    if (out) appendXmlScannerUtf8(*out, cp);
    pos_ += length;
}

void XmlScanner::text(std::string *out) {
    const char *base = doc_.data();
    const void *lt = std::memchr(base + pos_, '<', doc_.size() - pos_);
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
    if (!atStart_) fail("Expected a start tag before its text.");
    atStart_ = false;
    if (pendingEnd_) {
        pendingEnd_ = false;
        return;
    }
    const std::size_t n = doc_.size();
    for (;;) {
        text(&out);
        if (pos_ >= n) fail("Premature end of document.");
        const std::string_view rest = doc_.substr(pos_);
        if (rest.starts_with("</")) {
            endTag();
            return;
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
            fail("Expected character data.");
        }
    }
}

bool XmlScanner::rawAttribute(std::string_view name, std::string_view &value) const {
    for (const auto &a : attributes_)
        if (a.local == name) {
            value = a.value;
            return true;
        }
    return false;
}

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
            std::uint32_t cp = 0;
            std::string why;
            const std::size_t length = parseXmlReference(raw.substr(i), cp, why);
            appendXmlScannerUtf8(out, cp);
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

std::string utf8XmlDocument(std::string bytes, const std::string &what) {
    const auto starts = [&bytes](std::string_view s) { return std::string_view(bytes).starts_with(s); };
    const auto decodeWith = [&bytes, &what](QStringDecoder decoder, std::size_t skip) {
        const QString text = decoder.decode(QByteArrayView(bytes.data() + skip, static_cast<qsizetype>(bytes.size() - skip)));
        if (decoder.hasError() || !QStringView(text).isValidUtf16()) throw ImportError(what + " is not well-formed: Encountered incorrectly encoded content.");
        const QByteArray utf8 = text.toUtf8();
        return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    };
    if (starts("\xEF\xBB\xBF")) return bytes.erase(0, 3);
    if (starts("\xFF\xFE")) return decodeWith(QStringDecoder(QStringConverter::Utf16LE), 2);
    if (starts("\xFE\xFF")) return decodeWith(QStringDecoder(QStringConverter::Utf16BE), 2);
    if (starts(std::string_view("<\0?\0", 4))) return decodeWith(QStringDecoder(QStringConverter::Utf16LE), 0);
    if (starts(std::string_view("\0<\0?", 4))) return decodeWith(QStringDecoder(QStringConverter::Utf16BE), 0);
    // The declaration's encoding, when it names one other than UTF-8 (or its ASCII subset).
    if (!starts("<?xml")) return bytes;
    const std::string_view declaration = std::string_view(bytes).substr(0, bytes.find("?>"));
    const auto at = declaration.find("encoding");
    if (at == std::string_view::npos || declaration.size() > 512) return bytes;
    auto i = declaration.find_first_of("\"'", at);
    if (i == std::string_view::npos) return bytes;
    const auto close = declaration.find(declaration[i], i + 1);
    if (close == std::string_view::npos) return bytes;
    const std::string encoding(declaration.substr(i + 1, close - i - 1));
    std::string upper;
    for (char ch : encoding) upper += static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    if (upper == "UTF-8" || upper == "UTF8" || upper == "US-ASCII" || upper == "ASCII") return bytes;
    QStringDecoder decoder(encoding.c_str());
    if (!decoder.isValid())
        throw ImportError(what + " is in the encoding '" + encoding + "', which cannot be read.");
    return decodeWith(std::move(decoder), 0);
}

}  // namespace tarlo::imports
