#pragma once
// A small writer of Rich Text Format: font and colour tables, escaped Unicode text, tab-stopped
// paragraphs and PNG pictures. Enough for report pages; it reads no RTF.

#include <QColor>
#include <QImage>
#include <ostream>
#include <string>
#include <vector>

namespace tarlo::reports {

class RtfWriter {
public:
    // Index of a font in the font table (added when new).
    int font(const std::string &family);
    // Index of a colour in the colour table (1-based; 0 is the automatic colour).
    int color(const QColor &c);

    // Text with RTF's specials escaped and everything beyond ASCII as \uN?.
    static std::string escape(const std::string &utf8);
    // A PNG picture group of the given size in twips.
    static std::string picture(const QImage &image, int widthTwips, int heightTwips);

    // The document: header (tables, page set-up) + body + closing brace.
    void writeDocument(std::ostream &out, const std::string &pageSetup, const std::string &body) const;

private:
    std::vector<std::string> fonts_;
    std::vector<QColor> colors_;
};

}  // namespace tarlo::reports
