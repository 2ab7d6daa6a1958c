/*
 * Connects the chart windows to the program's menu actions and named reports, which are registered
 * here as lambdas that open a window or build a form when they run. An action handler first takes
 * the scope step, then fills a services struct with callbacks for page output, pupil lists and
 * drill-down windows, and hands it to the window. The callbacks copy the part structs but hold the
 * UserInterface by reference, so it and the objects behind the parts must outlive the
 * registrations. Pupil list callbacks are left unset when no pupil opener was given.
 */
#include "graphs/page/ComparisonActions.h"

#include <memory>

#include <QApplication>
#include <string>

#include "analysis/AnalysisContext.h"
#include "core/AppContext.h"
#include "core/dbf/DbfError.h"

#include <algorithm>
#include "core/actions/ActionRegistry.h"
#include "graphs/page/ChartPageOutput.h"
#include "graphs/page/GuidanceReportRun.h"
#include "graphs/page/TfmPGraph2Summary.h"
#include "graphs/page/TfmSummaryGraph.h"
#include "graphs/kinds/GraphOptions.h"
#include "graphs/kinds/GraphsContext.h"
#include "graphs/qt/TfmResultsGraphDialog.h"
#include "reports/qt/PreviewedReportForm.h"
#include "graphs/qt/TfmChartMarksPopup.h"
#include "graphs/qt/TfmCompGrphNew1.h"
#include "graphs/qt/TfmPercentileGraph.h"
#include "graphs/qt/TfmCompGrphNew2.h"
#include "graphs/qt/TfmCompGrphNew3.h"
#include "graphs/qt/TfmProgressionGuidance.h"
#include "graphs/qt/TfmTransitionMatrix.h"
#include "core/pupildata/AuditMethods.h"
#include "core/pupildata/YearTables.h"
#include "reports/dispatch/ReportDispatcher.h"
#include "reports/groupreport/ScopeChooser.h"
#include "reports/qt/MovementReportFormActions.h"
#include "reports/groupreport/TfmGetSchoolNum3.h"

namespace tarlo::graphs {

// The values follow the member order of PercentileWindowParts. The audit globals are bound by
// reference, so neither the result nor a copy of it may be used after they are gone.
PercentileWindowParts percentileWindowParts(core::AppContext &ctx) {
    return {pupilChartParts(ctx), chartMarksParts(ctx), chartPageParts(ctx), ctx.audit};
}

// Prepares the tables, then runs the window. Only the mode "Standard" counts as the school view:
// it puts its own index on the current year table, and the table's filter and selection are
// dropped at the end. Any other mode is a pupil view, which leaves the caller's index and filter
// alone and opens the history years as well.
void showPercentileGraph(const PercentileWindowParts &parts, ui::UserInterface &ui, const std::string &mode,
                         const std::string &reportBasisNeed, const PupilDataOpener &openPupil, QWidget *parent) {
    core::TdmComparative &cmp = parts.charts.comparative;
    core::TdmPupilData &pupilData = parts.charts.pupilData;
    for (core::TableComponent *t : {&cmp.taPercentiles, &cmp.taPercentilesFitted}) {
        // Set on every call, even for a table that is already open, because the tables are shared
        // and an earlier user may have left another order. A closed table gets its index name
        // before it is opened.
        t->setIndexName("NEEDSUBJYR");
        if (!t->isOpen()) t->open();
    }
    core::TableComponent &current = pupilData.taMinus0;
    const bool school = mode == "Standard";
    if (school) current.setIndexName("SCHNAMEPUP");
    if (!current.isOpen()) current.open();
    // The school plot's filter stays on the current year while the window is open; the frame
    // closes the tables afterwards. The pupil views keep the caller's selection.
    struct Back {
        core::TableComponent &current;
        bool school;
        // Runs on a normal return and when an exception passes through. The open check covers a
        // table that was closed while the window was showing, and in the pupil views nothing is
        // undone.
        ~Back() {
            if (school && current.isOpen()) {
                current.clearSelection();
                current.clearFilter();
            }
        }
    } back{current, school};
    if (!school) {
        // The earlier years the pupil view plots: those the installation keeps history for, each
        // only when its table is there (a year before the data began has none).
        for (int slot = 1; slot <= std::min(parts.charts.years.HistoryYearCount, core::kSlotCount - 1); ++slot) {
            // With a HistoryYearCount of 3, slots 1, 2 and 3 are tried. The cap at kSlotCount - 1
            // keeps the slot number below kSlotCount when the installation is set to more years
            // than that. A count of zero opens none.
            core::TableComponent &t = pupilData.taMinus(slot);
            if (t.isOpen()) continue;
            try {
                // A DbfError here is swallowed and the loop goes on to the next year, so one
                // absent table does not stop the window. An exception of an unrelated type still
                // leaves the function.
                t.open();
            } catch (const dbf::DbfError &) {
            }
        }
        // Moves only when there is no current record or the table is empty. Otherwise the record
        // the caller was on stays current.
        if (current.recno() == 0 || current.isEmpty()) current.first();
    }
    // Edits made from the drill-downs are manual edits.
    core::AuditMethodScope method(parts.audit, core::auditMethodId(parts.audit, "AUD_ManualEdit"));
    qt::PercentileWindowServices services;
    // The parts are copied into the callback. The active modal widget is looked up when a page is
    // asked for, not now, so the print or save dialog belongs to whichever window is on top at
    // that moment.
    services.outputPage = [pages = parts.pages, &ui](const ChartPageRequest &page, PageOutput how) {
        outputChartPage(pages, ui, page, how, QApplication::activeModalWidget());
    };
    // Without an opener the callback stays unset, since the list would have no way to open a
    // pupil. The opener itself is copied, so the caller's may go out of scope.
    if (openPupil)
        services.showPupilList = [marks = parts.marks, &ui, openPupil](const PercentileGraph::MarkList &list) {
            qt::ChartMarksRequest request;
            request.caption = list.caption;
            request.fields = list.fields;
            return qt::showChartMarksPopup(marks, ui, std::move(request), openPupil,
                                           QApplication::activeModalWidget());
        };
    // Shown last, while the audit scope and the clean-up object are both alive. They end
    // afterwards in reverse order of declaration: first the audit method, then the school view's
    // filter.
    qt::showPercentileGraphWindow(parts.charts, ui, mode, reportBasisNeed, std::move(services), parent);
}

namespace {

// Lets the dispatcher handle an interactive window as if it were a report form. It keeps its own
// copies of the parts, strings and opener, because the request it was made from need not exist any
// more when preview runs. The UserInterface and the parent widget are not owned and must still be
// there at that time.
class PercentileWindowForm : public reports::ReportForm {
public:
    PercentileWindowForm(PercentileWindowParts parts, ui::UserInterface &ui, std::string mode, std::string basisNeed,
                         PupilDataOpener openPupil, QWidget *parent)
        : parts_(std::move(parts)), ui_(ui), mode_(std::move(mode)), basisNeed_(std::move(basisNeed)),
          openPupil_(std::move(openPupil)), parent_(parent) {}
    void preview() override { showPercentileGraph(parts_, ui_, mode_, basisNeed_, openPupil_, parent_); }
    // There is no ready page to print at this point, so printing opens the window too. A page is
    // printed from inside it through the outputPage callback.
    void print() override { preview(); }

private:
    PercentileWindowParts parts_;
    ui::UserInterface &ui_;
    std::string mode_;
    std::string basisNeed_;
    PupilDataOpener openPupil_;
    QWidget *parent_;
};

}  // namespace

// Registers three forms with the dispatcher. The parent function may be empty, in which case
// windows get a null parent unless a modal widget is used instead. The lambdas hold ui by
// reference, so it must live as long as the dispatcher can run them.
void registerPercentileGraphReport(reports::ReportDispatcher &dispatcher, core::AppContext &ctx, ui::UserInterface &ui,
                                   PupilDataOpener openPupil, std::function<QWidget *()> parent) {
    // Built once here: each part refers to the program's own objects, so a report run later reads
    // the years, folders, user and tables as they are when it runs.
    const PercentileWindowParts percentile = percentileWindowParts(ctx);
    const GroupGraphParts groups = groupGraphParts(ctx);
    const PupilChartParts &charts = percentile.charts;
    // The cohort average results graph: the results-graph options first (no targets), then the
    // charts of the group report specification's pupils.
    auto options = std::make_shared<ResultsGraphOptions>(ctx.years, ctx.targets);
    // The two lambdas share one options object: prepare lets the user change it and make reads the
    // chosen kind from it, so make depends on prepare having run first. As the lambdas keep the
    // object between runs, choices that prepare does not reset carry over to the next run.
    dispatcher.registerForm<reports::GraphReportRequest>(
        "TfmPGraph2Summary",
        {.prepare =
             [options, charts, parent](reports::GraphReportRequest &r) {
                 options->showTargetsVisible = r.showTargets;
                 // Reset on every run, so targets switched on last time do not come back by
                 // themselves, even when the request makes the choice visible.
                 options->showTargets = false;
                 // A height of zero or less means the request gives none, and the options keep the
                 // height they already hold, possibly from an earlier run.
                 if (r.clientHeight > 0) options->clientHeight = r.clientHeight;
                 // Averages.dbf is sought by need and year group for the comparison.
                 core::TableComponent &averages = charts.comparative.taAverages;
                 averages.setIndexName("NEED_YEAR");
                 if (!averages.isOpen()) averages.open();
                 qt::TfmResultsGraphDialog dialog(*options, parent ? parent() : nullptr);
                 return dialog.execute() ? reports::Prepared{} : reports::Prepared::stop();
             },
         .make = [options, groups, charts, &ui,
                  parent](const reports::GraphReportRequest &r) -> std::unique_ptr<reports::ReportForm> {
             // The chosen kind becomes two flags: Scaled gives true, false and Comparison gives
             // false, true. Any other kind gives false for both, so they are never both true.
             auto form = std::make_shared<TfmPGraph2Summary>(groups, charts,
                                                             options->kind == ResultsGraphOptions::Kind::Scaled,
                                                             options->kind == ResultsGraphOptions::Kind::Comparison,
                                                             r.group);
             return reports::previewedReportForm(ui, charts.folders.SavedReportsFolder, parent ? parent() : nullptr,
                                                 std::move(form));
         }});
    // The results summary graph over the pupils the group report specification selected.
    dispatcher.registerForm<reports::GraphReportRequest>(
        "TfmSummaryGraph",
        [groups, charts, &ui, parent](const reports::GraphReportRequest &r) -> std::unique_ptr<reports::ReportForm> {
            auto form = std::make_shared<TfmSummaryGraph>(groups, charts, r.subject, r.group);
            return reports::previewedReportForm(ui, charts.folders.SavedReportsFolder, parent ? parent() : nullptr,
                                                std::move(form));
        });
    dispatcher.registerForm<reports::GraphReportRequest>(
        "TfmPercentileGraph", [percentile, &ui, openPupil, parent](const reports::GraphReportRequest &r) {
            // An empty mode falls back to "MultiPupil", which is a pupil view, so the window works
            // on the pupils the caller left filtered in the current year table.
            const std::string mode = r.percentileGraphMode.empty() ? "MultiPupil" : r.percentileGraphMode;
            // The parent is settled when the form is made, not when it is previewed: the active
            // modal widget if there is one, then the registered parent, then none.
            return std::make_unique<PercentileWindowForm>(percentile, ui, mode, r.group.basisNeed, openPupil,
                                                          QApplication::activeModalWidget()
                                                              ? QApplication::activeModalWidget()
                                                              : (parent ? parent() : nullptr));
        });
}

namespace {

// What the comparison windows and their drill-downs read, built once where they are registered.
struct ComparisonParts {
    analysis::CompDataParts data;
    ChartMarksParts marks;
    ChartPageParts pages;
    // Carries its own marks and pages beside the two above, because showPercentileGraph takes the
    // whole bundle.
    PercentileWindowParts percentile;
    reports::groupreport::ScopeParts scope;
    // A reference, so the copies of this struct held by the handlers all reach the same audit
    // globals. It also means the struct can be copied but not assigned.
    core::AuditGlobals &audit;
};

// The scope step every analysis window takes first; false when the user cancelled or the current
// year holds no records for what was chosen.
bool chooseScope(const ComparisonParts &parts, ui::UserInterface &ui, const std::string &caption,
                 const std::function<QWidget *()> &parent) {
    return reports::groupreport::chooseAnalysisScope(parts.scope, ui, caption,
                                                     reports::groupreport::qtScopeChooser(parent));
}

// Makes the page callback for windows that want their dialogs over the active modal widget. The
// "acCompGraphNew1" handler builds its own instead, because it passes the registered parent.
std::function<void(const ChartPageRequest &, PageOutput)> pageOutput(const ChartPageParts &pages,
                                                                     ui::UserInterface &ui) {
    return [pages, &ui](const ChartPageRequest &page, PageOutput how) {
        outputChartPage(pages, ui, page, how, QApplication::activeModalWidget());
    };
}

// Makes the callback that opens the spread window from another window. It copies the parts it
// needs and shares ownership of the window functions, so it does not depend on the handler call
// that created it. The spread window receives callbacks of its own, which gives a second level of
// drill-down from a spread to its pupil list.
std::function<bool(const SpreadParams &)> spreadOpener(const ComparisonParts &p, ui::UserInterface &ui,
                                                       const std::shared_ptr<ComparisonActionWindows> &w) {
    return [marks = p.marks, pages = p.pages, spreadData = spreadParts(p.data), &ui, w](const SpreadParams &params) {
        qt::SpreadWindowServices spread;
        // Tested each time a spread is opened. Without an opener the spread still shows and can be
        // printed, but it gets no pupil list callback.
        if (w->openPupil)
            spread.showPupilList = [marks, &ui, w](const SpreadDrillDown &d) {
                qt::ChartMarksRequest request;
                request.caption = d.caption;
                request.fields.PupilLines = d.lines;
                // A fixed caller name for lists opened from a spread. Fields not set here keep the
                // defaults of a new request.
                request.fields.CallerName = "CompGrphNew2";
                request.fields.PupilFilter = d.pupilFilter;
                request.fields.IsChartMark = true;
                request.fields.DataWindowCaption = d.DataWindowCaption;
                return qt::showChartMarksPopup(marks, ui, std::move(request), w->openPupil,
                                               QApplication::activeModalWidget());
            };
        spread.outputPage = pageOutput(pages, ui);
        return qt::showSpreadWindow(spreadData, params, std::move(spread), QApplication::activeModalWidget());
    };
}

// The pupil list behind a mark of a window.
std::function<bool(const MarkDrillDown &)> pupilListOpener(const ChartMarksParts &marks, ui::UserInterface &ui,
                                                          const std::shared_ptr<ComparisonActionWindows> &w) {
    // Returns an empty function, not one that does nothing, so the receiver can test it and know
    // that there is no list to show.
    if (!w->openPupil) return {};
    return [marks, &ui, w](const MarkDrillDown &d) {
        // The values are positional and must follow the order in which ChartMarksRequest declares
        // its members.
        qt::ChartMarksRequest request{d.caption, d.fields, d.texts, d.reports};
        return qt::showChartMarksPopup(marks, ui, std::move(request), w->openPupil, QApplication::activeModalWidget());
    };
}

}  // namespace

// Sets the handlers of four actions. The window functions move into a shared pointer, so the
// handlers and the callbacks they create use one copy that lives as long as any of them. Each
// handler takes the scope step first and returns without opening a window when that gives false,
// so nothing may be prepared before it that would need undoing.
void registerComparisonActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                               ComparisonActionWindows windows) {
    auto w = std::make_shared<ComparisonActionWindows>(std::move(windows));
    // Built once here: each part refers to the program's own objects, so a window opened later reads
    // the years, settings, user and tables as they are when it opens.
    const ComparisonParts p{.data = analysis::compDataParts(ctx),
                            .marks = chartMarksParts(ctx),
                            .pages = chartPageParts(ctx),
                            .percentile = percentileWindowParts(ctx),
                            .scope = {ctx.dmLookup, ctx.dmPupilData, ctx.installation},
                            .audit = ctx.audit};
    actions.setHandler("acCompGraphNew1", [p, &ui, w] {
        // Asks for the parent widget each time it is called, so a handler never holds an old
        // pointer. A missing function gives a null parent.
        auto parent = [w]() -> QWidget * { return w->parent ? w->parent() : nullptr; };
        if (!chooseScope(p, ui, reports::groupreport::kComparisonScopeCaption, parent)) return;
        qt::ComparisonWindowServices services;
        services.outputPage = [pages = p.pages, &ui, parent](const ChartPageRequest &page, PageOutput how) {
            outputChartPage(pages, ui, page, how, parent());
        };
        // The progress analysis report over CompData.dbf as the window leaves it for the report.
        services.movementReport = [data = p.data, &ui](const MovementReportInputs &in) {
            // Copies the window's settings field by field into the request. BasisNeed has no place
            // in it and goes to movementReportInputs as a separate argument below.
            reports::MovementReportRequest request;
            request.title = in.MovementReportTitle;
            request.scope = in.MovementReportScope;
            request.groupCaption = in.MovementReportGroupCaption;
            request.startText = in.MovementReportStartText;
            request.endText = in.MovementReportEndText;
            request.groupByPercentileBand = in.GroupByPercentileBand;
            request.groupByResultBand = in.GroupByResultBand;
            request.groupField = in.ReportGroupField;
            // The form is a temporary that is destroyed at the end of this statement, so all its
            // work has to be finished when preview returns.
            reports::movementReportForm(data.temporary.taCompData, data.folders.SavedReportsFolder, ui,
                                        QApplication::activeModalWidget(),
                                        reports::movementReportInputs(data, in.BasisNeed, request))
                ->preview();
        };
        services.showPupilList = pupilListOpener(p.marks, ui, w);
        services.showSpread = spreadOpener(p, ui, w);
        // This window supplies no condition of its own, so the fixed text "SELECTED" is passed.
        // The guidance window below passes the condition it is given.
        if (w->selectPupils) services.selectPupils = [w] { w->selectPupils("SELECTED"); };
        qt::showComparisonWindow(p.data, ui, std::move(services), parent());
    });
    actions.setHandler("acProgressionGuidance", [p, &ui, w] {
        auto parent = [w]() -> QWidget * { return w->parent ? w->parent() : nullptr; };
        if (!chooseScope(p, ui, reports::groupreport::kComparisonScopeCaption, parent)) return;
        qt::GuidanceWindowServices services;
        if (w->selectPupils) services.selectPupils = [w](const std::string &base) { w->selectPupils(base); };
        services.outputPage = pageOutput(p.pages, ui);
        services.showPupilList = pupilListOpener(p.marks, ui, w);
        services.showSpread = spreadOpener(p, ui, w);
        // The transition matrix of a bar, its cells' pupil lists and its printed form.
        services.showMatrix = [p, &ui, w](const analysis::TransitionParams &params, const QRect &geometry) {
            // The matrix window gets its own callbacks, made afresh each time it is opened. Its
            // pupil list receives the fields and caption ready-made, unlike the spread, whose
            // fields are put together here.
            qt::MatrixWindowServices matrix;
            if (w->openPupil)
                matrix.showPupilList = [marks = p.marks, &ui, w](const ChartMarksFields &fields,
                                                                 const std::string &caption) {
                    qt::ChartMarksRequest request;
                    request.caption = caption;
                    request.fields = fields;
                    return qt::showChartMarksPopup(marks, ui, std::move(request), w->openPupil,
                                                   QApplication::activeModalWidget());
                };
            // A matrix is printed through its own report, not as a chart page, so this goes to
            // outputTransitionMatrix and pageOutput cannot be used.
            matrix.output = [pages = p.pages, &ui](const analysis::TransitionMatrix &m, PageOutput how) {
                outputTransitionMatrix(pages, ui, m, how, QApplication::activeModalWidget());
            };
            return qt::showTransitionMatrix(p.data, params, std::move(matrix), geometry,
                                            QApplication::activeModalWidget());
        };
        // The window passes its own ProgressionGuidance by reference, so the report works from the
        // state on screen. The inner callback takes the finished inputs and previews the form,
        // which again lives only for that one statement.
        services.report = [data = p.data, &ui](ProgressionGuidance &logic, int order, bool oneGroup) {
            displayProgressionGuidanceReport(
                logic, order, oneGroup, [data, &ui](const reports::GuidanceReportInputs &in) {
                    reports::progressionGuidanceReportForm(data.temporary.taCompData, data.folders.SavedReportsFolder,
                                                           ui, QApplication::activeModalWidget(), in)
                        ->preview();
                });
        };
        // Edits made from the window's drill-downs are manual edits.
        core::AuditMethodScope method(p.audit, core::auditMethodId(p.audit, "AUD_ManualEdit"));
        // Has to be shown from inside this handler: the audit scope above ends on return, and
        // later edits would no longer be recorded as manual ones.
        qt::showProgressionGuidanceWindow(p.data, ui, std::move(services), parent());
    });
    actions.setHandler("acPercentileGraph", [p, &ui, w] {
        auto parent = [w]() -> QWidget * { return w->parent ? w->parent() : nullptr; };
        if (!chooseScope(p, ui, reports::groupreport::kPercentileScopeCaption, parent)) return;
        // "Standard" selects the school view. The audit scope, table opening and final clearing of
        // the filter all happen inside showPercentileGraph, so this handler needs none of them.
        showPercentileGraph(p.percentile, ui, "Standard", "Ignore", w->openPupil, parent());
    });
    actions.setHandler("acCompGraphNew3", [p, &ui, w] {
        auto parent = [w]() -> QWidget * { return w->parent ? w->parent() : nullptr; };
        if (!chooseScope(p, ui, reports::groupreport::kValueAddedScopeCaption, parent)) return;
        // Only page output is supplied here; no pupil list or spread is connected to this window.
        qt::ValueAddedWindowServices services;
        services.outputPage = pageOutput(p.pages, ui);
        qt::showValueAddedWindow(p.data, ui, std::move(services), parent());
    });
}

}  // namespace tarlo::graphs
