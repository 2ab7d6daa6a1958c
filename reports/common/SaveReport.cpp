#include "reports/common/SaveReport.h"

#include <QFileInfo>
#include <algorithm>
#include <QString>

#include "core/base/Text.h"
#include "core/ui/UserInterface.h"
#include "reports/document/ReportLayout.h"

namespace tarlo::reports {

std::string exporterFilter(const Exporters &exporters) {
    std::string f;
    for (const auto &e : exporters) {
        if (!f.empty()) f += '|';
        f += e->description() + " (*." + e->extension() + ")|*." + e->extension();
    }
    return f;
}

std::string sanitizeFileName(const std::string &name) {
    std::string s;
    for (unsigned char ch : name) {
        if (ch < 0x20 || ch == 0x7F) continue;
        if (ch == '/' || ch == '\\') {
            s += '-';
            continue;
        }
        s += char(ch);
    }
    // ".." never survives, so no name climbs out of its folder.
    for (std::size_t pos; (pos = s.find("..")) != std::string::npos;) s.erase(pos, 2);
    while (!s.empty() && (s.front() == '.' || s.front() == ' ')) s.erase(0, 1);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    // Names longer than a file system takes are cut at a character boundary.
    s = core::cutUtf8(s, 200);
    return s.empty() ? std::string("TARLO report") : s;
}

namespace {

// A page stream whose first page was read ahead (to know there is one).
class ReadAhead : public PageStream {
public:
    ReadAhead(Page first, std::unique_ptr<PageStream> rest) : first_(std::move(first)), rest_(std::move(rest)) {}
    bool next(Page &page) override {
        if (!used_) {
            used_ = true;
            page = std::move(first_);
            return true;
        }
        return rest_->next(page);
    }
    double progress() const override { return rest_->progress(); }

private:
    Page first_;
    std::unique_ptr<PageStream> rest_;
    bool used_ = false;
};

}  // namespace

SaveResult saveReport(ui::UserInterface &ui, const Exporters &exporters, const SaveRequest &request,
                      const std::function<std::unique_ptr<PageStream>()> &makePages) {
    SaveResult result;
    if (exporters.empty()) return result;
    // A report that produces nothing offers no save and writes no file.
    std::unique_ptr<PageStream> source = makePages();
    Page first;
    if (!source || !source->next(first)) return result;
    auto pages = std::make_unique<ReadAhead>(std::move(first), std::move(source));
    ui::FileChoice choice;
    choice.mode = ui::FileChoice::Mode::Save;
    choice.title = "Save report";
    choice.folder = request.folder;
    choice.fileName = sanitizeFileName(request.fileName.empty() ? request.title : request.fileName);
    choice.filter = exporterFilter(exporters);
    choice.filterIndex = std::clamp(request.filterIndex, 1, int(exporters.size()));
    choice.defaultExtension = exporters[std::size_t(choice.filterIndex - 1)]->extension();
    // Asked below, where per-page pictures are told apart.
    choice.confirmOverwrite = false;
    const std::optional<ui::FileAnswer> answer = ui.chooseFile(choice);
    if (!answer || answer->path.empty()) return result;

    // A name typed with the extension of one of the formats ("log.xlsx") is saved in that format,
    // whichever type the dialog shows; any other name takes the chosen type's extension.
    std::string path = answer->path;
    const QString typed = QFileInfo(QString::fromStdString(path)).suffix();
    const auto named = std::find_if(exporters.begin(), exporters.end(), [&typed](const auto &e) {
        return typed.compare(QString::fromStdString(e->extension()), Qt::CaseInsensitive) == 0;
    });
    const int index = std::clamp(answer->filterIndex, 1, int(exporters.size()));
    ReportExporter &exporter = named != exporters.end() ? **named : *exporters[std::size_t(index - 1)];
    if (named == exporters.end()) path += "." + exporter.extension();

    if (exporter.filePerPage()) {
        ui.inform(ui::MessageKind::Information, kOnePerPageNotice);
    } else if (QFileInfo::exists(QString::fromStdString(path))) {
        const ui::Button b =
            ui.ask(ui::MessageKind::Confirmation, path + " already exists.\rDo you want to replace it?",
                   ui::Button::Yes | ui::Button::No, ui::Button::No);
        if (b != ui::Button::Yes) return result;
    }

    ui::Progress &progress = ui.progress();
    const ui::ProgressHandle handle =
        progress.ShowProgress({.caption = "Save report", .status = "Saving " + path, .barVisible = true});
    ExportInfo info;
    info.title = request.title;
    info.table = request.table;
    info.pageWritten = [&](int n) {
        result.pages = n;
        const double f = pages->progress();
        if (f >= 0) progress.SetProgressPosition(int(f * 100));
    };
    try {
        exporter.write(*pages, path, info);
        progress.HideProgress(handle);
    } catch (const ExportError &e) {
        progress.HideProgress(handle);
        ui.inform(ui::MessageKind::Error, e.what());
        result.outcome = SaveOutcome::Failed;
        return result;
    } catch (const std::exception &e) {
        // Whatever stopped the layout or the writer, the earlier file stays and the user is told.
        progress.HideProgress(handle);
        ui.inform(ui::MessageKind::Error, exportFailureText(path, e.what()));
        result.outcome = SaveOutcome::Failed;
        return result;
    }
    result.outcome = SaveOutcome::Saved;
    result.path = exporter.filePerPage() ? pageFileName(path, 1) : path;
    return result;
}

SaveResult saveWithPageList(ui::UserInterface &ui, Report &report, const std::string &savedReportsFolder,
                            const std::string &fileName) {
    const Exporters list = pageSaveExporters();
    SaveRequest request;
    request.title = report.title;
    request.fileName = fileName;
    request.folder = savedReportsFolder;
    request.table = report.table.get();
    return saveReport(ui, list, request, [&] { return std::make_unique<ReportPages>(report, RenderTarget::File); });
}

}  // namespace tarlo::reports
