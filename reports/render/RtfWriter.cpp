/*
 * Builds the pieces of an RTF file as text. Callers ask font() and color() for table indexes while
 * composing a body, with escape() and picture() for its content; writeDocument then puts both
 * tables, the page set-up and that body in one group. An index first given out after that call is
 * not in the written tables.
 */
#include "reports/render/RtfWriter.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <cstdio>

namespace tarlo::reports {

int RtfWriter::font(const std::string &family) {
    for (std::size_t i = 0; i < fonts_.size(); ++i)
        if (fonts_[i] == family) return int(i);
    fonts_.push_back(family);
    return int(fonts_.size()) - 1;
}

// Entry 0 is the empty one that writeDocument opens the table with, so the first colour stored
// gets 1; alpha plays no part in the match.
int RtfWriter::color(const QColor &c) {
    const QColor rgb = c.toRgb();
    for (std::size_t i = 0; i < colors_.size(); ++i)
        if (colors_[i].rgb() == rgb.rgb()) return int(i) + 1;
    colors_.push_back(rgb);
    return int(colors_.size());
}

std::string RtfWriter::escape(const std::string &utf8) {
    std::string out;
    const QString s = QString::fromStdString(utf8);
    for (QChar ch : s) {
        const char16_t u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u == '\n' || u == '\r') {
            out += "\\line ";
        } else if (u < 0x20) {
            // control characters do not print
        } else if (u < 0x80) {
            out += char(u);
        } else {
            // RTF takes a signed 16-bit number; surrogate pairs come as two of them.
            out += "\\u" + std::to_string(int(std::int16_t(u))) + "?";
        }
    }
    return out;
}

std::string RtfWriter::picture(const QImage &image, int widthTwips, int heightTwips) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    image.save(&buf, "PNG");
    std::string hex = bytes.toHex().toStdString();
    std::string out = "{\\pict\\pngblip\\picw" + std::to_string(image.width()) + "\\pich" +
                      std::to_string(image.height()) + "\\picwgoal" + std::to_string(widthTwips) + "\\pichgoal" +
                      std::to_string(heightTwips) + "\n";
    // 128 hex digits, or 64 bytes, per line; RTF readers ignore the breaks.
    for (std::size_t i = 0; i < hex.size(); i += 128) {
        out += hex.substr(i, 128);
        out += '\n';
    }
    out += "}";
    return out;
}

void RtfWriter::writeDocument(std::ostream &out, const std::string &pageSetup, const std::string &body) const {
    out << "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    for (std::size_t i = 0; i < fonts_.size(); ++i)
        out << "{\\f" << i << "\\fswiss\\fcharset0 " << escape(fonts_[i]) << ";}";
    out << "}\n{\\colortbl;";
    for (const QColor &c : colors_) out << "\\red" << c.red() << "\\green" << c.green() << "\\blue" << c.blue() << ";";
    out << "}\n" << pageSetup << "\n" << body << "}\n";
}

}  // namespace tarlo::reports
