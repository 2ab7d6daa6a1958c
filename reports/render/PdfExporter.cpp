/*
 * Paints the pages through paintPage() into one PDF, fetching each page just before it is drawn.
 * The page after the current one is requested at the end of the loop, because its layout must be
 * known before its sheet is started. The result goes to a pending file, committed only if closing
 * it leaves no error.
 */
#include "reports/render/PdfExporter.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "core/base/PendingFile.h"
#include "reports/render/PagePainter.h"

namespace tarlo::reports {

void PdfExporter::write(PageStream &pages, const std::string &path, const ExportInfo &info) {
    const auto out = pendingExportFile(path);
    QFile file(QString::fromStdString(out->tempPath()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ExportError(exportFailureText(path, file.errorString().toStdString()));
    Page page;
    // Fetched ahead of the writer: the first sheet starts with painter.begin(), so its layout has
    // to be set before that.
    bool any = pages.next(page);
    {
        QPdfWriter writer(&file);
        // The design resolution, so that a point is a point and vectors keep full precision.
        writer.setResolution(int(kUnitsPerInch));
        writer.setTitle(QString::fromStdString(info.title));
        writer.setCreator("Tarlo");
        if (any) writer.setPageLayout(pageLayoutFor(page));
        QPainter painter;
        if (!painter.begin(&writer)) throw ExportError(exportFailureText(path, "the PDF writer could not start"));
        int n = 0;
        while (any) {
            if (n > 0) {
                // A new layout applies from the next sheet, hence before newPage(). Pages may thus
                // differ in size and orientation.
                writer.setPageLayout(pageLayoutFor(page));
                writer.newPage();
            }
            paintPage(painter, page, 1.0);
            ++n;
            if (info.pageWritten) info.pageWritten(n);
            any = pages.next(page);
        }
        // Ending the painter completes the PDF, and the block destroys the writer before the file
        // beneath it is closed.
        painter.end();
    }
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw ExportError(exportFailureText(path, file.errorString().toStdString()));
    commitExportFile(*out);
}

}  // namespace tarlo::reports
