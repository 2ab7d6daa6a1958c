#pragma once
// The A4 landscape chart page: a page heading of the chart's kind, a copy of a screen chart
// drawn from the same chart description, and the common footer. Printed or saved (the
// three-entry save list: PDF, pictures, RTF), never shown as a window.

#include <functional>
#include <memory>
#include <string>

#include "graphs/kinds/ChartPageRequest.h"
#include "graphs/model/ChartSpec.h"
#include "reports/common/ReportFooter.h"
#include "reports/common/SaveReport.h"
#include "reports/document/Report.h"

class QWidget;

namespace tarlo::core {
class LevelTable;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::graphs {

// Page kinds and the heading band each shows.
inline constexpr const char *kGraphReportKinds[] = {
    "PercentilePupil", "PercentileSchool", "Percentile", "Comp1", "Comp2", "Comp3", "PG"};

class TfmGraphReportL {
public:
    // `kind` is GraphReportKind, `scale` GraphReportScale ("NC Levels" when empty).
    TfmGraphReportL(std::string kind, std::string scale, const std::string &fullSystemTitle,
                    const reports::ReportFooterContext &footer, const core::LevelTable &levels,
                    const reports::FooterClock &clock = reports::localFooterTime);

    const std::string &GraphReportKind() const { return kind_; }
    const std::string &GraphReportScale() const { return scale_; }
    reports::Report &report() { return *report_; }
    // A label of a heading band (or any control) by name.
    reports::Control &label(std::string_view name) { return report_->control(name); }

    // The page's copy of a screen chart: the window colour, no title (unless kept: a window's
    // description of its page gives the page's own) or sub-title; level names
    // on the level axes of the percentile and value-added kinds; for "Comp1", "Comp3" and "PG"
    // marks whose text is "0" are left out; for "Comp2" (the spread of differences) the first
    // series' marks are the band counts CompGraph2GetMarkText gives.
    void setChart(ChartSpec chart, bool keepTitle = false);
    // A window's description of the page: each label's text (when given) and whether it prints,
    // then the chart with the title the window gave it.
    void fill(const ChartPageRequest &request);
    // The spread graph's printed mark of bar `index`: the whole part of the second series' value
    // at that point (the band's pupil count, "0" included); empty where it has none.
    static std::string CompGraph2GetMarkText(const ChartSpec &chart, int index);
    const ChartSpec &chart() const { return chart_; }

    // Save with the three-entry list (1 PDF, 2 pictures, 3 RTF) in the saved-reports folder.
    reports::SaveResult save(ui::UserInterface &ui, const std::string &savedReportsFolder, const std::string &fileName);
    // The print dialog, then printing unless it was cancelled.
    bool print(QWidget *parent, ui::UserInterface &ui);

    // The chart holder's height: 651 less the shown heading band, or 651 for an unknown kind.
    double chartHeight() const;

private:
    void build(const std::string &fullSystemTitle);

    std::string kind_;
    std::string scale_;
    const core::LevelTable &levels_;
    std::unique_ptr<reports::Report> report_;
    ChartSpec chart_;
};

}  // namespace tarlo::graphs
