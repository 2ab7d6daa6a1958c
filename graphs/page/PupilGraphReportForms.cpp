/*
 * Registers the four printed level graphs with the report dispatcher, each as a pair of steps.
 * `prepare` shows the options dialog and opens the tables, or stops the report when the dialog is
 * cancelled; `make` then builds the form from the options the dialog left behind and wraps it for
 * preview. The two steps share one GraphReportOptions object, which also carries the user's
 * choices from one report to the next. Graph 6 differs in that its preparation fills P6Data.dbf as
 * well.
 */
#include "graphs/page/ComparisonActions.h"

#include <functional>
#include <memory>

#include <QApplication>

#include "core/AppContext.h"
#include "graphs/kinds/GraphOptions.h"
#include "graphs/kinds/GraphsContext.h"
#include "graphs/kinds/PupilGraphPages.h"
#include "graphs/page/GroupProgressGraph.h"
#include "graphs/page/TfmPLevelGraph2.h"
#include "graphs/page/TfmPLevelGraph4.h"
#include "graphs/page/TfmPLevelGraph6.h"
#include "graphs/page/TfmPLevelGraph7.h"
#include "graphs/qt/TfmProgressGraphDialog.h"
#include "graphs/qt/TfmResultsGraphDialog.h"
#include "reports/dispatch/ReportDispatcher.h"
#include "reports/qt/PreviewedReportForm.h"

namespace tarlo::graphs {

namespace {

// The options of the two dialogs for the program's run; the progress options are made again
// when the effective year changes (their years follow it).
struct GraphReportOptions {
    // References to the program's globals, which must outlive the registered reports. They are
    // declared before `results`, whose initialiser uses them.
    const core::YearGlobals &years;
    const core::TargetFlags &targets;
    GraphSettings settings;
    ResultsGraphOptions results{years, targets};
    std::unique_ptr<ProgressGraphOptions> progress_;
    // The effective year `progress_` was made for; a difference from the present one makes it
    // stale.
    int progressYear_ = 0;

    GraphReportOptions(const core::YearGlobals &y, const core::TargetFlags &t) : years(y), targets(t) {}
    // Made on first use and again after a change of year: options built for 2023 are dropped once
    // EffectiveYear is 2024, along with the choices made in them. A reference obtained earlier is
    // then dangling, so callers ask again each time and do not keep it.
    ProgressGraphOptions &progress() {
        if (!progress_ || progressYear_ != years.EffectiveYear) {
            progress_ = std::make_unique<ProgressGraphOptions>(years, targets, settings);
            progressYear_ = years.EffectiveYear;
        }
        return *progress_;
    }
};

// An open modal window comes first, since a dialog parented to a window behind it could end up
// underneath. Without a modal window or a parent function the dialog has no parent.
QWidget *dialogParent(const std::function<QWidget *()> &parent) {
    if (QWidget *modal = QApplication::activeModalWidget()) return modal;
    return parent ? parent() : nullptr;
}

}  // namespace

void registerPupilGraphReports(reports::ReportDispatcher &dispatcher, core::AppContext &ctx, ui::UserInterface &ui,
                               std::function<QWidget *()> parent) {
    // Shared ownership, because the handlers below outlive this function and each holds a copy of
    // the pointer.
    auto options = std::make_shared<GraphReportOptions>(ctx.years, ctx.targets);
    // Built once here: the parts refer to the program's own objects, so a report run later reads the
    // years, folders and tables as they are when it runs.
    const PupilChartParts charts = pupilChartParts(ctx);
    core::TableComponent &p6Data = ctx.dmTemporary.taP6Data;

    dispatcher.registerForm<reports::GraphReportRequest>(
        "TfmPLevelGraph2",
        {.prepare =
             [options, charts, parent](reports::GraphReportRequest &r) {
                 ResultsGraphOptions &o = options->results;
                 o.showTargetsVisible = r.showTargets;
                 // A choice left from an earlier run would otherwise still draw targets in a
                 // report that does not offer them.
                 if (!r.showTargets) o.showTargets = false;
                 // A height of 0 or less means the request has none, and the former one stays.
                 if (r.clientHeight > 0) o.clientHeight = r.clientHeight;
                 qt::TfmResultsGraphDialog dialog(o, dialogParent(parent));
                 // Cancelling returns before a table is opened, so there is nothing to close.
                 if (!dialog.execute()) return reports::Prepared::stop();
                 // The closure from openGraphTables goes along as the step to run afterwards,
                 // which keeps the tables open while the form prints.
                 return reports::Prepared{true, openGraphTables(charts)};
             },
         .make = [options, charts, &ui,
                  parent](const reports::GraphReportRequest &r) -> std::unique_ptr<reports::ReportForm> {
             const ResultsGraphOptions &o = options->results;
             ResultsGraphPageChoice choice;
             choice.mode = o.kind == ResultsGraphOptions::Kind::Comparison ? "Comparison" : "Results";
             // Both Comparison and Results are scaled; Fixed is the one kind that is not, though
             // it shares the mode "Results".
             choice.scaled = o.kind != ResultsGraphOptions::Kind::Fixed;
             // The tick alone is not enough: the options must also allow targets for the kind now
             // chosen.
             choice.showTargets = o.showTargets && o.showTargetsEnabled();
             auto form = std::make_shared<TfmPLevelGraph2>(charts, choice, PupilGraphRecords::All,
                                                           r.group.basisNeed);
             return reports::previewedReportForm(ui, charts.folders.SavedReportsFolder, dialogParent(parent),
                                                 std::move(form));
         }});

    // Used for graphs 4 and 7, which differ only in the form made afterwards.
    auto prepareProgress = [options, charts, &ui, parent](reports::GraphReportRequest &r) {
        ProgressGraphOptions &o = options->progress();
        o.ProgressDialogForReport = true;
        o.ProgressDialogShowsDisplay = r.showsDisplay;
        qt::TfmProgressGraphDialog dialog(o, ui, dialogParent(parent));
        if (!dialog.execute()) return reports::Prepared::stop();
        return reports::Prepared{true, openGraphTables(charts)};
    };
    // Returns the actual make function with `bySubject` fixed in it, so one body serves both
    // registrations.
    auto makeProgress = [options, charts, &ui, parent](bool bySubject) {
        return [options, charts, &ui, parent, bySubject](
                   const reports::GraphReportRequest &r) -> std::unique_ptr<reports::ReportForm> {
            ProgressGraphOptions &o = options->progress();
            // Graph 7 is held through a pointer to graph 4, which works because it derives from
            // that class.
            std::shared_ptr<TfmPLevelGraph4> form;
            if (bySubject)
                form = std::make_shared<TfmPLevelGraph7>(charts, o, options->settings, PupilGraphRecords::All,
                                                         r.group.basisNeed);
            else
                form = std::make_shared<TfmPLevelGraph4>(charts, o, options->settings, PupilGraphRecords::All,
                                                         r.group.basisNeed);
            return reports::previewedReportForm(ui, charts.folders.SavedReportsFolder, dialogParent(parent),
                                                std::move(form));
        };
    };
    // The group average scores graph: P6Data.dbf filled for the subject after the options, or no
    // graph (the user has been told why).
    dispatcher.registerForm<reports::GraphReportRequest>(
        "TfmPLevelGraph6",
        {.prepare =
             [options, charts, &p6Data, &ui, parent](reports::GraphReportRequest &r) {
                 ProgressGraphOptions &o = options->progress();
                 o.ProgressDialogForReport = true;
                 // Set to false each time, because the options object is shared and a run of graph
                 // 4 or 7 may have left it true.
                 o.ProgressDialogShowsDisplay = false;
                 qt::TfmProgressGraphDialog dialog(o, ui, dialogParent(parent));
                 if (!dialog.execute()) return reports::Prepared::stop();
                 // Reached only after OK, so a cancelled dialog leaves P6Data.dbf untouched. A
                 // failed load comes back as a stop too, and `make` then has no half-filled table
                 // to draw.
                 return PrepareGroupProgressGraph({charts, p6Data}, ui, o, options->settings, r);
             },
         .make = [options, charts, &p6Data, &ui,
                  parent](const reports::GraphReportRequest &r) -> std::unique_ptr<reports::ReportForm> {
             ProgressGraphOptions &o = options->progress();
             // The years are chosen from the same options the table was filled with, so the series
             // and the rows in P6Data.dbf agree.
             auto form = std::make_shared<TfmPLevelGraph6>(charts, p6Data, r.subject,
                                                           chooseYearSeries(o, charts.years.HistoryYearCount), r.group);
             return reports::previewedReportForm(ui, charts.folders.SavedReportsFolder, dialogParent(parent),
                                                 std::move(form));
         }});
    dispatcher.registerForm<reports::GraphReportRequest>("TfmPLevelGraph4",
                                                         {.prepare = prepareProgress, .make = makeProgress(false)});
    dispatcher.registerForm<reports::GraphReportRequest>("TfmPLevelGraph7",
                                                         {.prepare = prepareProgress, .make = makeProgress(true)});
}

}  // namespace tarlo::graphs
