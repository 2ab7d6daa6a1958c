/*
 * Turns each page into a fixed-size block whose items are absolutely positioned with inline
 * styles, in the page model's own units as CSS pixels. Images and charts are embedded as data
 * URIs, so the result needs no companion files. write() puts out the shared style sheet, calls
 * writePage() for each page as it arrives, and commits the pending file once the stream has been
 * flushed without error.
 */
#include "reports/render/HtmlExporter.h"

#include <QBuffer>
#include <QByteArray>
#include <QPainter>
#include <QSvgGenerator>
#include <cstdio>
#include <fstream>

#include "core/base/PendingFile.h"
#include "reports/render/TextLines.h"

namespace tarlo::reports {

// Works byte by byte, which is sound for UTF-8 because the bytes of multi-byte characters never
// equal these four. The single quote is not replaced, so attributes filled through here must be
// double-quoted.
std::string htmlEscape(const std::string &s) {
    std::string o;
    o.reserve(s.size());
    for (char c : s) {
        switch (c) {
        case '&': o += "&amp;"; break;
        case '<': o += "&lt;"; break;
        case '>': o += "&gt;"; break;
        case '"': o += "&quot;"; break;
        default: o += c;
        }
    }
    return o;
}

namespace {

// One decimal is kept: 12.34 gives "12.3px".
std::string px(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1fpx", v);
    return b;
}

std::string css(const QColor &c) { return c.name().toStdString(); }

std::string dataUri(const char *mime, const QByteArray &bytes) {
    return std::string("data:") + mime + ";base64," + bytes.toBase64().toStdString();
}

// Replays the recorded drawing into an SVG held in memory. The view box has the size of the item's
// rectangle and starts at 0,0, because the img element does the placing.
std::string pictureSvg(const PictureItem &p) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buf);
    svg.setResolution(int(kUnitsPerInch));
    svg.setSize(p.rect.size().toSize());
    svg.setViewBox(QRectF(QPointF(0, 0), p.rect.size()));
    QPainter painter(&svg);
    painter.drawPicture(QPointF(0, 0), p.picture);
    // The generator writes its document when painting ends, so the bytes are complete only after
    // this call.
    painter.end();
    return dataUri("image/svg+xml", bytes);
}

std::string imagePng(const QImage &img) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return dataUri("image/png", bytes);
}

// Later siblings cover earlier ones in HTML, so the order of these loops is the stacking order:
// boxes lie at the back and texts on top.
void writePage(std::ostream &f, const Page &page) {
    f << "<div class=\"page\" style=\"width:" << px(page.width) << ";height:" << px(page.height) << "\">\n";
    for (const BoxItem &b : page.boxes) {
        f << "<div style=\"left:" << px(b.rect.left()) << ";top:" << px(b.rect.top()) << ";width:" << px(b.rect.width())
          << ";height:" << px(b.rect.height());
        if (b.pen.isValid()) f << ";border:" << px(b.penWidth) << " solid " << css(b.pen);
        if (b.fill.isValid()) f << ";background:" << css(b.fill);
        if (b.shape == ShapeKind::Ellipse) f << ";border-radius:50%";
        f << "\"></div>\n";
    }
    for (const LineItem &l : page.lines) {
        const QLineF &ln = l.line;
        // A rule is an empty div with one border. From (10,20) to (110,20) it gets left 10, top
        // 20, width 100 and a top border as thick as the line. Taking the smaller coordinates
        // makes the drawing direction irrelevant.
        const bool horizontal = std::abs(ln.dy()) < std::abs(ln.dx());
        f << "<div style=\"left:" << px(std::min(ln.x1(), ln.x2())) << ";top:" << px(std::min(ln.y1(), ln.y2()));
        if (horizontal)
            f << ";width:" << px(std::abs(ln.dx())) << ";border-top:" << px(l.width) << " solid " << css(l.color);
        else
            f << ";height:" << px(std::abs(ln.dy())) << ";border-left:" << px(l.width) << " solid " << css(l.color);
        f << "\"></div>\n";
    }
    for (const ImageItem &im : page.images)
        f << "<img style=\"left:" << px(im.rect.left()) << ";top:" << px(im.rect.top())
          << ";width:" << px(im.rect.width()) << ";height:" << px(im.rect.height()) << "\" src=\"" << imagePng(im.image)
          << "\" alt=\"\">\n";
    for (const PictureItem &p : page.pictures)
        f << "<img style=\"left:" << px(p.rect.left()) << ";top:" << px(p.rect.top()) << ";width:" << px(p.rect.width())
          << ";height:" << px(p.rect.height()) << "\" src=\"" << pictureSvg(p) << "\" alt=\"" << htmlEscape(p.control)
          << "\">\n";
    // visualLines() decides the sequence of the spans, which is what copying text or reading aloud
    // follows; the position on the page comes from the styles alone.
    for (const VisualLine &line : visualLines(page))
        for (const TextRun *t : line.runs) {
            f << "<span style=\"left:" << px(t->rect.left()) << ";top:" << px(t->rect.top())
              << ";width:" << px(t->rect.width()) << ";height:" << px(t->rect.height()) << ";font-family:'"
              << htmlEscape(t->font.family) << "',sans-serif;font-size:" << t->font.pointSize << "pt";
            if (t->font.bold) f << ";font-weight:bold";
            if (t->font.italic) f << ";font-style:italic";
            if (t->font.underline) f << ";text-decoration:underline";
            if (t->color != Qt::black) f << ";color:" << css(t->color);
            if (t->alignment == HAlign::Right) f << ";text-align:right";
            if (t->alignment == HAlign::Center) f << ";text-align:center";
            // A slanted run sizes itself to its text. It is moved until its bottom edge meets the
            // bottom of the box, 30 % of the width in from the left, and then turned about its
            // bottom left corner. These widths and heights override the ones written earlier in
            // the same style, since the last declaration wins.
            if (t->rotated && t->rotation != 90.0)
                f << ";width:auto;height:auto;white-space:nowrap;transform-origin:0 100%;transform:translate("
                  << px(t->rect.width() * 0.3) << "," << px(t->rect.height()) << ") translateY(-100%) rotate(-"
                  << t->rotation << "deg)";
            else if (t->rotated)
                f << ";width:" << px(t->rect.height()) << ";height:" << px(t->rect.width())
                  << ";transform-origin:0 0;transform:translateY(" << px(t->rect.height()) << ") rotate(-90deg)";
            f << "\">" << htmlEscape(t->text) << "</span>\n";
        }
    f << "</div>\n";
}

}  // namespace

void HtmlExporter::write(PageStream &pages, const std::string &path, const ExportInfo &info) {
    const auto out = pendingExportFile(path);
    {
        std::ofstream f(out->tempPath(), std::ios::binary | std::ios::trunc);
        if (!f) throw ExportError(exportFailureText(path, "the file could not be opened"));
        f << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" << htmlEscape(info.title)
          << "</title>\n<style>\nbody{background:#808080;margin:0;padding:8px}\n"
             ".page{position:relative;background:#fff;margin:0 auto 8px auto;overflow:hidden}\n"
             ".page>*{position:absolute;box-sizing:border-box;white-space:pre;margin:0;line-height:1.15}\n"
             "@media print{body{background:none;padding:0}.page{margin:0;page-break-after:always}}\n"
             "</style></head><body>\n";
        Page page;
        int n = 0;
        while (pages.next(page)) {
            writePage(f, page);
            ++n;
            if (info.pageWritten) info.pageWritten(n);
        }
        // The closing tags come before the flush, so the test below covers the whole document.
        f << "</body></html>\n";
        f.flush();
        if (!f) throw ExportError(exportFailureText(path, "the file could not be written"));
    }
    commitExportFile(*out);
}

}  // namespace tarlo::reports
