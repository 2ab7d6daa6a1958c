/*
 * Writes every page to a picture file of its own, as PNG or SVG, both drawn by paintPage(). Each
 * page gets a numbered name and a pending file, and all of these are held until the stream is
 * exhausted. An exception on a later page therefore leaves before any commit.
 */
#include "reports/render/PictureExporter.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include "core/base/PendingFile.h"
#include "reports/render/PagePainter.h"

namespace tarlo::reports {

// Sizes are rounded to the nearest pixel: a page 793.7 units wide at zoom 2 gives 1587 pixels. The
// white fill is needed because a new QImage is uninitialised and paintPage() draws only the page's
// items.
QImage renderPageImage(const Page &page, double zoom) {
    QImage img(int(page.width * zoom + 0.5), int(page.height * zoom + 0.5), QImage::Format_RGB32);
    // The image keeps the design resolution; the painter does the zoom.
    const int dpm = int(kUnitsPerInch / 0.0254 + 0.5);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    QPainter p(&img);
    paintPage(p, page, zoom);
    p.end();
    return img;
}

void PictureExporter::write(PageStream &pages, const std::string &path, const ExportInfo &info) {
    std::vector<std::unique_ptr<core::PendingFile>> files;
    Page page;
    int n = 0;
    while (pages.next(page)) {
        ++n;
        const std::string target = pageFileName(path, n);
        files.push_back(pendingExportFile(target));
        const QString temp = QString::fromStdString(files.back()->tempPath());
        if (format_ == Format::Png) {
            QImage img = renderPageImage(page, pngDpi_ / kUnitsPerInch);
            // Changes the recorded resolution, not the pixels, so that the picture keeps its paper
            // size. At 192 dpi a page 768 units (8 inches) wide has 1536 pixels, marked as 7559
            // per metre.
            const int dpm = int(pngDpi_ / 0.0254 + 0.5);
            img.setDotsPerMeterX(dpm);
            img.setDotsPerMeterY(dpm);
            if (!img.save(temp, "PNG"))
                throw ExportError(exportFailureText(target, "the picture could not be written"));
        } else {
            QFile file(temp);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw ExportError(exportFailureText(target, file.errorString().toStdString()));
            QSvgGenerator svg;
            svg.setOutputDevice(&file);
            svg.setResolution(int(kUnitsPerInch));
            svg.setSize(QSize(int(page.width + 0.5), int(page.height + 0.5)));
            svg.setViewBox(QRectF(0, 0, page.width, page.height));
            svg.setTitle(QString::fromStdString(info.title));
            QPainter p(&svg);
            // An SVG has no background of its own, so the paper is drawn first.
            p.fillRect(QRectF(0, 0, page.width, page.height), Qt::white);
            paintPage(p, page, 1.0);
            // The SVG is written to the file when painting ends, so this must come before the
            // close.
            p.end();
            file.close();
            if (file.error() != QFileDevice::NoError)
                throw ExportError(exportFailureText(target, file.errorString().toStdString()));
        }
        if (info.pageWritten) info.pageWritten(n);
    }
    // The pages replace their earlier files only once every one of them is written.
    for (const auto &file : files) commitExportFile(*file);
}

}  // namespace tarlo::reports
