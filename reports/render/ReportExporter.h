#pragma once
// An output that writes a report's pages to a file: one class per format over the page model.
// Every exporter writes under a temporary name in the target folder and renames on success, so
// a failed export never leaves a partial file nor destroys an earlier one.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "reports/document/PageModel.h"

namespace tarlo::core {
class PendingFile;
}  // namespace tarlo::core
namespace tarlo::table {
class ReportTable;
}  // namespace tarlo::table

namespace tarlo::reports {

class ExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ExportInfo {
    std::string title;  // the document's title
    // Called after each page is written, with the pages written so far.
    std::function<void(int)> pageWritten;
    // The report's typed table, when it has one: outputs of cells (Excel, CSV) write it, with
    // numbers as numbers and dates as dates, instead of the texts of the pages.
    const table::ReportTable *table = nullptr;
};

class ReportExporter {
public:
    virtual ~ReportExporter() = default;
    // The save dialog's entry: "Adobe PDF Files" and "pdf".
    virtual std::string description() const = 0;
    virtual std::string extension() const = 0;
    // One file per page, named by the chosen name with the page number appended.
    virtual bool filePerPage() const { return false; }
    // Throws ExportError with a message for the user; the target is then as it was.
    virtual void write(PageStream &pages, const std::string &path, const ExportInfo &info) = 0;
};

// Runs the pages to their end without writing them: an output of a table does so first, since
// a report may fill its table while its pages are made.
void drainPages(PageStream &pages, const ExportInfo &info);

// The file of page n for a per-page export: "dir/report.png" -> "dir/report3.png".
std::string pageFileName(const std::string &path, int page);

// The message of a failed export.
std::string exportFailureText(const std::string &path, const std::string &reason);

// Every output the preview's save offers, in its order: PDF, RTF, HTML, text, Excel, CSV, PNG
// and SVG pictures.
std::vector<std::unique_ptr<ReportExporter>> allExporters();
// The three-entry list of graph pages and single-pupil reports: PDF, pictures (entry 2, in place
// of the Windows metafile), RTF.
std::vector<std::unique_ptr<ReportExporter>> pageSaveExporters();

// The file an export writes, made under a temporary name beside `target` (see
// core::PendingFile) and removed unless committed; throws ExportError when it cannot be made.
std::unique_ptr<core::PendingFile> pendingExportFile(const std::string &target);
// Moves a written export file over its target; throws ExportError when it cannot.
void commitExportFile(core::PendingFile &file);

}  // namespace tarlo::reports
