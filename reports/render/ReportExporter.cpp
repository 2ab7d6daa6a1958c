#include "reports/render/ReportExporter.h"

#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "reports/render/CsvExporter.h"
#include "reports/render/HtmlExporter.h"
#include "reports/render/PdfExporter.h"
#include "reports/render/PictureExporter.h"
#include "reports/render/RtfExporter.h"
#include "reports/render/TextExporter.h"
#include "reports/render/XlsxExporter.h"

namespace tarlo::reports {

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

PendingFile::PendingFile(std::string target) : target_(std::move(target)) {
    const QFileInfo fi(QString::fromStdString(target_));
    std::string pattern = (fi.path() + "/." + fi.fileName() + ".XXXXXX").toStdString();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const int fd = ::mkstemp(buf.data());
    if (fd < 0) throw ExportError(exportFailureText(target_, std::strerror(errno)));
    ::close(fd);
    temp_ = buf.data();
}

PendingFile::~PendingFile() {
    if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void PendingFile::commit() {
    // mkstemp makes the file private; a saved report gets the usual mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(temp_.c_str(), 0666 & ~mask);
    if (std::rename(temp_.c_str(), target_.c_str()) != 0)
        throw ExportError(exportFailureText(target_, std::strerror(errno)));
    committed_ = true;
}

void commitAll(std::vector<std::unique_ptr<PendingFile>> &files) {
    for (auto &f : files) f->commit();
}

}  // namespace tarlo::reports
