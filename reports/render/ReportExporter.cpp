/*
 * Holds what the export formats share: page file names, failure texts, the lists of exporters and
 * the pending-file steps. A writer calls pendingExportFile first, fills the file at its temporary
 * path, and calls commitExportFile last; both turn the error string of core::PendingFile into an
 * ExportError that names the target. An exporter that throws in between drops its unique_ptr, and
 * the target is not replaced.
 */
#include "reports/render/ReportExporter.h"

#include <QFileInfo>

#include "core/base/PendingFile.h"
#include "reports/render/CsvExporter.h"
#include "reports/render/HtmlExporter.h"
#include "reports/render/PdfExporter.h"
#include "reports/render/PictureExporter.h"
#include "reports/render/RtfExporter.h"
#include "reports/render/TextExporter.h"
#include "reports/render/XlsxExporter.h"

namespace tarlo::reports {

// completeBaseName keeps inner dots, so page 3 of "out/a.b.png" becomes "out/a.b3.png"; a path
// without a folder gains "./", and one without a suffix gets no dot.
std::string pageFileName(const std::string &path, int page) {
    const QFileInfo fi(QString::fromStdString(path));
    const QString dir = fi.path();
    const QString base = fi.completeBaseName();
    const QString suffix = fi.suffix();
    QString name = base + QString::number(page);
    if (!suffix.isEmpty()) name += "." + suffix;
    return (dir + "/" + name).toStdString();
}

void drainPages(PageStream &pages, const ExportInfo &info) {
    Page page;
    int n = 0;
    while (pages.next(page))
        if (info.pageWritten) info.pageWritten(++n);
}

std::string exportFailureText(const std::string &path, const std::string &reason) {
    return "The report could not be saved as \"" + path + "\": " + reason;
}

std::vector<std::unique_ptr<ReportExporter>> allExporters() {
    std::vector<std::unique_ptr<ReportExporter>> v;
    v.push_back(std::make_unique<PdfExporter>());
    v.push_back(std::make_unique<RtfExporter>());
    v.push_back(std::make_unique<HtmlExporter>());
    v.push_back(std::make_unique<TextExporter>());
    v.push_back(std::make_unique<XlsxExporter>());
    v.push_back(std::make_unique<CsvExporter>());
    v.push_back(std::make_unique<PictureExporter>(PictureExporter::Format::Png));
    v.push_back(std::make_unique<PictureExporter>(PictureExporter::Format::Svg));
    return v;
}

std::vector<std::unique_ptr<ReportExporter>> pageSaveExporters() {
    std::vector<std::unique_ptr<ReportExporter>> v;
    v.push_back(std::make_unique<PdfExporter>());
    v.push_back(std::make_unique<PictureExporter>(PictureExporter::Format::Svg));
    v.push_back(std::make_unique<RtfExporter>());
    return v;
}

// The error quotes the target rather than the temporary name, since that is the path the caller
// asked for.
std::unique_ptr<core::PendingFile> pendingExportFile(const std::string &target) {
    auto file = std::make_unique<core::PendingFile>(target);
    std::string error;
    if (!file->create(error)) throw ExportError(exportFailureText(target, error));
    return file;
}

void commitExportFile(core::PendingFile &file) {
    std::string error;
    if (!file.commit(error)) throw ExportError(exportFailureText(file.target(), error));
}

}  // namespace tarlo::reports
