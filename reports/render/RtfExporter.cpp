/*
 * Turns report pages into one RTF document. Text lines, pictures and images of a page are sorted
 * by height and written as paragraphs whose spacing, indents and tab stops follow their positions,
 * while boxes and rules become drawing objects fixed to the page. The body is collected in memory
 * first, because the font and colour tables that RtfWriter fills along the way must stand before
 * it in the file. The pending file is written and committed after that.
 */
#include "reports/render/RtfExporter.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "core/base/PendingFile.h"
#include "reports/render/PictureExporter.h"
#include "reports/render/RtfWriter.h"
#include "reports/render/TextLines.h"

namespace tarlo::reports {

namespace {

constexpr double kTwipsPerUnit = 1440.0 / kUnitsPerInch;
constexpr int kMarginTwips = 567;  // 10 mm

int twips(double units) { return int(std::lround(units * kTwipsPerUnit)); }

// One paragraph of the flow: a text line when `line` is set, otherwise a picture with its
// rectangle. `line` points into writePageBody's own vector, so a block must not outlive that call.
struct Block {
    double top;
    const VisualLine *line = nullptr;
    QRectF rect;  // a picture's
    QImage image;
};

// RTF's drawing-object colour words for a colour ("cor", "cog", "cob" after the prefix).
std::string colourWords(const char *prefix, const QColor &c) {
    return std::string("\\") + prefix + "cor" + std::to_string(c.red()) + "\\" + prefix + "cog" +
           std::to_string(c.green()) + "\\" + prefix + "cob" + std::to_string(c.blue());
}

// An invalid pen means no outline. The width is kept to at least 1 twip, so a hairline does not
// round to 0.
std::string penWords(const QColor &pen, double width) {
    if (!pen.isValid()) return "\\dplinehollow";
    return "\\dplinesolid\\dplinew" + std::to_string(std::max(1, twips(width))) + colourWords("dpline", pen);
}

// The page's rules and frames as drawing objects placed on the page itself, so that they stand
// where the page model has them whatever the text flow does.
std::string drawingObjects(const Page &page) {
    std::ostringstream out;
    const auto place = [&out](double x, double y, double w, double h) {
        out << "\\dpx" << twips(x) << "\\dpy" << twips(y) << "\\dpxsize" << twips(w) << "\\dpysize" << twips(h);
    };
    for (const BoxItem &b : page.boxes) {
        out << "{\\*\\do\\dobxpage\\dobypage" << (b.shape == ShapeKind::Ellipse ? "\\dpellipse" : "\\dprect");
        place(b.rect.left(), b.rect.top(), b.rect.width(), b.rect.height());
        out << penWords(b.pen, b.penWidth);
        if (b.fill.isValid())
            out << colourWords("dpfillfg", b.fill) << colourWords("dpfillbg", b.fill) << "\\dpfillpat1";
        else
            out << "\\dpfillpat0";
        out << "}";
    }
    for (const LineItem &l : page.lines) {
        // End points are relative to the top-left corner of the line's bounding box: from (100,50)
        // to (40,90) the box is at (40,50), 60 by 40, and the points are (60,0) and (0,40) before
        // conversion, which keeps the slant.
        const double left = std::min(l.line.x1(), l.line.x2()), top = std::min(l.line.y1(), l.line.y2());
        out << "{\\*\\do\\dobxpage\\dobypage\\dpline\\dpptx" << twips(l.line.x1() - left) << "\\dppty"
            << twips(l.line.y1() - top) << "\\dpptx" << twips(l.line.x2() - left) << "\\dppty"
            << twips(l.line.y2() - top);
        place(left, top, std::fabs(l.line.dx()), std::fabs(l.line.dy()));
        out << penWords(l.color.isValid() ? l.color : QColor(Qt::black), l.width) << "}";
    }
    return out.str();
}

// Writes one page as paragraphs in order of height. `pageTopOfFlow` is the y at which the text
// flow starts, and is left at the 10 mm top margin for the next page.
void writePageBody(std::ostream &body, RtfWriter &rtf, const Page &page, double &pageTopOfFlow) {
    std::vector<VisualLine> lines = visualLines(page);
    std::vector<Block> blocks;
    for (const VisualLine &l : lines) blocks.push_back({l.top, &l, {}, {}});
    for (const PictureItem &p : page.pictures) {
        // The drawing is painted at two pixels per page unit, so a 200 by 100 picture gives 400 by
        // 200 pixels; its paragraph still states the size in twips, so the extra pixels add
        // detail, not size.
        QImage img(int(p.rect.width() * 2), int(p.rect.height() * 2), QImage::Format_RGB32);
        img.setDotsPerMeterX(int(kUnitsPerInch / 0.0254 + 0.5));
        img.setDotsPerMeterY(int(kUnitsPerInch / 0.0254 + 0.5));
        img.fill(Qt::white);
        QPainter painter(&img);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(2, 2);
        painter.drawPicture(QPointF(0, 0), p.picture);
        painter.end();
        blocks.push_back({p.rect.top(), nullptr, p.rect, img});
    }
    for (const ImageItem &im : page.images) blocks.push_back({im.rect.top(), nullptr, im.rect, im.image});
    // Stable, so at equal heights text lines come before pictures and pictures before images.
    std::stable_sort(blocks.begin(), blocks.end(), [](const Block &a, const Block &b) { return a.top < b.top; });

    // The drawing objects ride in the page's first paragraph (one of their own on a page without
    // text or pictures).
    std::string drawings = drawingObjects(page);
    if (blocks.empty() && !drawings.empty()) body << "\\pard\\plain " << drawings << "\\par\n";
    double y = pageTopOfFlow;
    for (const Block &b : blocks) {
        // Space above is the gap since the last block's bottom. A block that starts higher gets 0,
        // since a paragraph cannot move back up: bottom 120 and next top 110 give 0.
        const int before = std::max(0, twips(b.top - y));
        if (!b.line) {
            body << "\\pard\\plain\\sb" << before << "\\li" << std::max(0, twips(b.rect.left()) - kMarginTwips) << " "
                 << drawings << RtfWriter::picture(b.image, twips(b.rect.width()), twips(b.rect.height())) << "\\par\n";
            drawings.clear();
            y = b.top + b.rect.height();
            continue;
        }
        const VisualLine &l = *b.line;
        // A negative \sl sets the exact line height, so a tall font cannot push the later lines
        // down.
        body << "\\pard\\plain\\sb" << before << "\\sl-" << std::max(1, twips(l.height)) << "\\slmult0";
        // Tab stops: each text starts at its own; positions must rise along the line.
        std::vector<bool> tabbed;
        int lastStop = 0;
        for (std::size_t i = 0; i < l.runs.size(); ++i) {
            const TextRun *r = l.runs[i];
            int stop;
            const char *kind = "";
            if (r->alignment == HAlign::Right && !r->rotated) {
                stop = twips(r->rect.right()) - kMarginTwips;
                kind = "\\tqr";
            } else if (r->alignment == HAlign::Center && !r->rotated) {
                stop = twips(r->rect.center().x()) - kMarginTwips;
                kind = "\\tqc";
            } else {
                stop = twips(r->rect.left()) - kMarginTwips;
            }
            // A stop within 20 twips of the last one is dropped and the run follows after a space:
            // with stops 1000, 1015 and 1500, the second gets no tab and the third does.
            const bool useTab = stop > lastStop + 20 && !(i == 0 && stop <= 20 && *kind == '\0');
            tabbed.push_back(useTab);
            if (useTab) {
                body << kind << "\\tx" << stop;
                lastStop = stop;
            }
        }
        body << " " << drawings;
        drawings.clear();
        for (std::size_t i = 0; i < l.runs.size(); ++i) {
            const TextRun *r = l.runs[i];
            if (tabbed[i])
                body << "\\tab ";
            else if (i > 0)
                body << " ";
            body << "{\\f" << rtf.font(r->font.family) << "\\fs" << int(std::lround(r->font.pointSize * 2));
            if (r->font.bold) body << "\\b";
            if (r->font.italic) body << "\\i";
            if (r->font.underline) body << "\\ul";
            if (r->color.isValid() && r->color != Qt::black) body << "\\cf" << rtf.color(r->color);
            body << " " << RtfWriter::escape(r->text) << "}";
        }
        body << "\\par\n";
        y = l.top + l.height;
    }
    pageTopOfFlow = unitsFromMm(10);
}

}  // namespace

void RtfExporter::write(PageStream &pages, const std::string &path, const ExportInfo &info) {
    const auto out = pendingExportFile(path);
    RtfWriter rtf;
    // Registered first to take index 0, which the header's \deff0 names as the default font.
    rtf.font("Arial");
    std::ostringstream body;
    std::string setup;
    Page page;
    int n = 0;
    double flowTop = unitsFromMm(10);
    while (pages.next(page)) {
        // Paper size, margins and orientation come from the first page and hold for the whole
        // document.
        if (n == 0) {
            const bool landscape = page.width > page.height;
            setup = "\\paperw" + std::to_string(twips(page.width)) + "\\paperh" + std::to_string(twips(page.height)) +
                    "\\margl" + std::to_string(kMarginTwips) + "\\margr" + std::to_string(kMarginTwips / 2) +
                    "\\margt" + std::to_string(kMarginTwips) + "\\margb" + std::to_string(kMarginTwips / 2) +
                    (landscape ? "\\landscape" : "") + "\\sectd" + (landscape ? "\\lndscpsxn" : "");
            if (!info.title.empty()) setup = "{\\info{\\title " + RtfWriter::escape(info.title) + "}}\n" + setup;
        } else {
            // The break goes before each page but the first, so no empty page ends the document.
            body << "\\page\n";
        }
        writePageBody(body, rtf, page, flowTop);
        ++n;
        if (info.pageWritten) info.pageWritten(n);
    }
    {
        // The inner block closes the stream before the file is moved over its target.
        std::ofstream f(out->tempPath(), std::ios::binary | std::ios::trunc);
        if (!f) throw ExportError(exportFailureText(path, "the file could not be opened"));
        rtf.writeDocument(f, setup, body.str());
        f.flush();
        if (!f) throw ExportError(exportFailureText(path, "the file could not be written"));
    }
    commitExportFile(*out);
}

}  // namespace tarlo::reports
