/*
 * Gathers XML pieces in a buffer and passes them to the pending file in blocks. Markup, raw bytes
 * and escaped text all go through put(), which calls flush() once a block is full. The first
 * failed write sets failed_ for good, so a caller may check it late: commit() still refuses to
 * rename. open() has to succeed first, because pieces put without a temporary file are dropped.
 */
#include "export/formats/XmlResultsWriter.h"

#include <QList>
#include <QString>

#include "core/base/Text.h"

namespace tarlo::exports {

namespace {

// A threshold for flushing, not a fixed size: a piece is never split, so a block may be larger.
constexpr std::size_t kBlock = 64 * 1024;

bool droppedControl(char32_t c) {
    return (c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0xFFFE || c == 0xFFFF;
}

// Quotation marks pass through unchanged, so the result fits element content but not attribute
// values. In a Latin-1 file é arrives as the two bytes C3 A9 and leaves as the single byte E9.
void appendEscaped(std::string &out, char32_t c, XmlFileEncoding encoding) {
    switch (c) {
    case '&': out += "&amp;"; return;
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    default: break;
    }
    if (droppedControl(c)) return;
    if (encoding == XmlFileEncoding::Latin1) {
        if (c < 0x100)
            out += static_cast<char>(static_cast<unsigned char>(c));
        else
            out += "&#" + std::to_string(static_cast<std::uint32_t>(c)) + ";";
        return;
    }
    core::appendUtf8(out, c);
}

}  // namespace

std::string xmlCharacterData(std::string_view utf8, XmlFileEncoding encoding) {
    std::string out;
    out.reserve(utf8.size());
    // Plain ASCII, the usual case, goes byte by byte; anything else through Qt's UTF-8 decoder
    // (an invalid sequence reads as U+FFFD).
    bool ascii = true;
    for (char ch : utf8)
        if (static_cast<unsigned char>(ch) >= 0x80) ascii = false;
    if (ascii) {
        for (char ch : utf8) appendEscaped(out, static_cast<unsigned char>(ch), encoding);
        return out;
    }
    const QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    for (char32_t c : s.toUcs4()) appendEscaped(out, c, encoding);
    return out;
}

XmlResultsWriter::XmlResultsWriter(const std::string &target, XmlFileEncoding encoding)
    : file_(target), encoding_(encoding) {
    buffer_.reserve(kBlock * 2);
}

XmlResultsWriter::~XmlResultsWriter() { discard(); }

bool XmlResultsWriter::open(std::string &error) { return file_.create(error); }

bool XmlResultsWriter::isOpen() const { return !file_.tempPath().empty(); }

void XmlResultsWriter::put(std::string_view bytes) {
    if (failed_ || !isOpen()) return;
    buffer_.append(bytes);
    if (buffer_.size() >= kBlock) flush();
}

void XmlResultsWriter::markup(std::string_view text) { put(text); }

void XmlResultsWriter::bytes(std::string_view raw) { put(raw); }

void XmlResultsWriter::text(std::string_view utf8) { put(xmlCharacterData(utf8, encoding_)); }

void XmlResultsWriter::element(std::string_view name, std::string_view utf8) {
    std::string piece;
    piece.reserve(name.size() * 2 + utf8.size() + 5);
    piece += '<';
    piece += name;
    piece += '>';
    piece += xmlCharacterData(utf8, encoding_);
    piece += "</";
    piece += name;
    piece += '>';
    put(piece);
}

// The buffer is emptied on failure as well as on success; written_ grows only after a successful
// write.
void XmlResultsWriter::flush() {
    if (failed_ || !isOpen() || buffer_.empty()) return;
    if (beforeWrite && !beforeWrite(written_)) {
        failed_ = true;
        error_ = "No space left on device";
        buffer_.clear();
        return;
    }
    if (!file_.write(buffer_, error_))
        failed_ = true;
    else
        written_ += buffer_.size();
    buffer_.clear();
}

// The last partial block is flushed first, as its write can still fail and must then prevent the
// rename.
bool XmlResultsWriter::commit(std::string &error) {
    flush();
    if (failed_ || !isOpen()) {
        error = error_.empty() ? "the file was not written" : error_;
        discard();
        return false;
    }
    if (!file_.commit(error)) {
        discard();
        return false;
    }
    return true;
}

void XmlResultsWriter::discard() {
    file_.discard();
    buffer_.clear();
}

}  // namespace tarlo::exports
