#pragma once
// Saving a report to a file: the save dialog over a list of exporters, the overwrite question,
// the one-file-per-page notice, the export with the progress form, and a clear message when it
// fails. Nothing is written when the user cancels, and a failed export leaves the earlier file.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "reports/render/ReportExporter.h"

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::reports {

using Exporters = std::vector<std::unique_ptr<ReportExporter>>;

// "Adobe PDF Files (*.pdf)|*.pdf|Rich Text Format (*.rtf)|*.rtf" for the list.
std::string exporterFilter(const Exporters &exporters);

// A file name made from a title or a pupil's name: path separators, control characters, ".."
// and leading dots or blanks cannot reach the file system; never empty.
std::string sanitizeFileName(const std::string &name);

inline constexpr const char *kOnePerPageNotice =
    "Each page of your report will be saved as a separate file, with the page number appended to the file name you "
    "chose; any existing saved pages with same name will be over-written.";

struct SaveRequest {
    std::string title;     // the document's title
    std::string fileName;  // proposed name (sanitised here); empty: the title
    std::string folder;    // initial folder: the data tree's "Saved reports"
    int filterIndex = 1;   // preselected entry, from 1
    // The report's typed table, for the outputs that write cells (Report::table).
    const table::ReportTable *table = nullptr;
};

enum class SaveOutcome { Saved, Cancelled, Failed };

struct SaveResult {
    SaveOutcome outcome = SaveOutcome::Cancelled;
    std::string path;  // the file written (the first page's for per-page pictures)
    int pages = 0;
};

// makePages gives the pages to write (the preview's stored pages, or a fresh layout).
SaveResult saveReport(ui::UserInterface &ui, const Exporters &exporters, const SaveRequest &request,
                      const std::function<std::unique_ptr<PageStream>()> &makePages);

class Report;
// The Save action of graph pages and single-pupil reports: the three-entry list (1 PDF,
// 2 pictures, 3 RTF), the data tree's "Saved reports" folder, the caller's proposed name; the
// report is laid out for the file.
SaveResult saveWithPageList(ui::UserInterface &ui, Report &report, const std::string &savedReportsFolder,
                            const std::string &fileName);

}  // namespace tarlo::reports
