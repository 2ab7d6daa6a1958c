#pragma once
// The report form of a report built on the page model, as the named-report dispatcher runs it:
// previewed in the preview window, or printed on the default printer without preview.

#include <functional>
#include <memory>
#include <string>

#include "reports/dispatch/ReportRequests.h"
#include "reports/document/Report.h"

class QWidget;

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::reports {

class PreviewedReportForm : public ReportForm {
public:
    // `report` is asked for the report when it is output; `keep` holds what it is built from
    // for as long as the form lives.
    PreviewedReportForm(ui::UserInterface &ui, std::string savedReportsFolder, QWidget *parent,
                        std::function<Report &()> report, std::shared_ptr<void> keep = {});
    void preview() override;
    void print() override;

private:
    ui::UserInterface &ui_;
    std::string savedReportsFolder_;
    QWidget *parent_;
    std::function<Report &()> report_;
    std::shared_ptr<void> keep_;
};

// The form of a report definition with a `report()` member.
template <class Definition>
std::unique_ptr<ReportForm> previewedReportForm(ui::UserInterface &ui, std::string savedReportsFolder, QWidget *parent,
                                                std::shared_ptr<Definition> definition) {
    Definition *d = definition.get();
    return std::make_unique<PreviewedReportForm>(
        ui, std::move(savedReportsFolder), parent, [d]() -> Report & { return d->report(); }, std::move(definition));
}

}  // namespace tarlo::reports
