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

void showPercentileGraph(core::AppContext &ctx, ui::UserInterface &ui, const std::string &mode,
                         const std::string &reportBasisNeed, const PupilDataOpener &openPupil, QWidget *parent) {
    core::TdmComparative &cmp = ctx.dmComparative;
    for (core::TableComponent *t : {&cmp.taPercentiles, &cmp.taPercentilesFitted}) {
        t->setIndexName("NEEDSUBJYR");
        if (!t->isOpen()) t->open();
    }
    core::TableComponent &current = ctx.dmPupilData.taMinus0;
    const bool school = mode == "Standard";
    if (school) current.setIndexName("SCHNAMEPUP");
    if (!current.isOpen()) current.open();
    // The school plot's filter stays on the current year while the window is open; the frame
    // closes the tables afterwards. The pupil views keep the caller's selection.
    struct Back {
        core::TableComponent &current;
        bool school;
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
        for (int slot = 1; slot <= std::min(ctx.years.HistoryYearCount, core::kSlotCount - 1); ++slot) {
            core::TableComponent &t = ctx.dmPupilData.taMinus(slot);
            if (t.isOpen()) continue;
            try {
                t.open();
            } catch (const dbf::DbfError &) {
            }
        }
        if (current.recno() == 0 || current.isEmpty()) current.first();
    }
    // Edits made from the drill-downs are manual edits.
    core::AuditMethodScope method(ctx.audit, core::auditMethodId(ctx.audit, "AUD_ManualEdit"));
    qt::PercentileWindowServices services;
    services.outputPage = [&ctx, &ui](const ChartPageRequest &page, PageOutput how) {
        outputChartPage(chartPageParts(ctx), ui, page, how, QApplication::activeModalWidget());
    };
    if (openPupil)
        services.showPupilList = [&ctx, &ui, openPupil](const PercentileGraph::MarkList &list) {
            qt::ChartMarksRequest request;
            request.caption = list.caption;
            request.fields = list.fields;
            return qt::showChartMarksPopup(chartMarksParts(ctx), ui, std::move(request), openPupil,
                                           QApplication::activeModalWidget());
        };
    qt::showPercentileGraphWindow(pupilChartParts(ctx), ui, mode, reportBasisNeed, std::move(services), parent);
}

namespace {

class PercentileWindowForm : public reports::ReportForm {
public:
    PercentileWindowForm(core::AppContext &ctx, ui::UserInterface &ui, std::string mode, std::string basisNeed,
                         PupilDataOpener openPupil, QWidget *parent)
        : ctx_(ctx), ui_(ui), mode_(std::move(mode)), basisNeed_(std::move(basisNeed)),
          openPupil_(std::move(openPupil)), parent_(parent) {}
    void preview() override { showPercentileGraph(ctx_, ui_, mode_, basisNeed_, openPupil_, parent_); }
    void print() override { preview(); }

private:
    core::AppContext &ctx_;
    ui::UserInterface &ui_;
    std::string mode_;
    std::string basisNeed_;
    PupilDataOpener openPupil_;
    QWidget *parent_;
};

}  // namespace

void registerPercentileGraphReport(reports::ReportDispatcher &dispatcher, core::AppContext &ctx, ui::UserInterface &ui,
                                   PupilDataOpener openPupil, std::function<QWidget *()> parent) {
    // The cohort average results graph: the results-graph options first (no targets), then the
    // charts of the group report specification's pupils.
    auto options = std::make_shared<ResultsGraphOptions>(ctx.years, ctx.targets);
    dispatcher.registerForm<reports::GraphReportRequest>(
        "TfmPGraph2Summary",
        {.prepare =
             [options, &ctx, parent](reports::GraphReportRequest &r) {
                 options->showTargetsVisible = r.showTargets;
                 options->showTargets = false;
                 if (r.clientHeight > 0) options->clientHeight = r.clientHeight;
                 // Averages.dbf is sought by need and year group for the comparison.
                 core::TableComponent &averages = ctx.dmComparative.taAverages;
                 averages.setIndexName("NEED_YEAR");
                 if (!averages.isOpen()) averages.open();
                 qt::TfmResultsGraphDialog dialog(*options, parent ? parent() : nullptr);
                 return dialog.execute() ? reports::Prepared{} : reports::Prepared::stop();
             },
         .make = [options, &ctx, &ui, parent](const reports::GraphReportRequest &r) -> std::unique_ptr<reports::ReportForm> {
             auto form = std::make_shared<TfmPGraph2Summary>(groupGraphParts(ctx), pupilChartParts(ctx),
                                                             options->kind == ResultsGraphOptions::Kind::Scaled,
                                                             options->kind == ResultsGraphOptions::Kind::Comparison,
                                                             r.group);
             return reports::previewedReportForm(ui, ctx.folders.SavedReportsFolder, parent ? parent() : nullptr,
                                                 std::move(form));
         }});
    // The results summary graph over the pupils the group report specification selected.
    dispatcher.registerForm<reports::GraphReportRequest>(
        "TfmSummaryGraph", [&ctx, &ui, parent](const reports::GraphReportRequest &r) -> std::unique_ptr<reports::ReportForm> {
            auto form = std::make_shared<TfmSummaryGraph>(groupGraphParts(ctx), pupilChartParts(ctx), r.subject, r.group);
            return reports::previewedReportForm(ui, ctx.folders.SavedReportsFolder, parent ? parent() : nullptr,
                                                std::move(form));
        });
    dispatcher.registerForm<reports::GraphReportRequest>(
        "TfmPercentileGraph", [&ctx, &ui, openPupil, parent](const reports::GraphReportRequest &r) {
            const std::string mode = r.percentileGraphMode.empty() ? "MultiPupil" : r.percentileGraphMode;
            return std::make_unique<PercentileWindowForm>(ctx, ui, mode, r.group.basisNeed, openPupil,
                                                          QApplication::activeModalWidget()
                                                              ? QApplication::activeModalWidget()
                                                              : (parent ? parent() : nullptr));
        });
}

namespace {

std::function<bool(const SpreadParams &)> spreadOpener(core::AppContext &ctx, ui::UserInterface &ui,
                                                       const std::shared_ptr<ComparisonActionWindows> &w,
                                                       const SpreadParts &parts) {
    return [&ctx, &ui, w, parts](const SpreadParams &params) {
        qt::SpreadWindowServices spread;
        if (w->openPupil)
            spread.showPupilList = [&ctx, &ui, w](const SpreadDrillDown &d) {
                qt::ChartMarksRequest request;
                request.caption = d.caption;
                request.fields.PupilLines = d.lines;
                request.fields.CallerName = "CompGrphNew2";
                request.fields.PupilFilter = d.pupilFilter;
                request.fields.IsChartMark = true;
                request.fields.DataWindowCaption = d.DataWindowCaption;
                return qt::showChartMarksPopup(chartMarksParts(ctx), ui, std::move(request), w->openPupil,
                                               QApplication::activeModalWidget());
            };
        spread.outputPage = [&ctx, &ui](const ChartPageRequest &page, PageOutput how) {
            outputChartPage(chartPageParts(ctx), ui, page, how, QApplication::activeModalWidget());
        };
        return qt::showSpreadWindow(parts, params, std::move(spread), QApplication::activeModalWidget());
    };
}

// The pupil list behind a mark of a window.
std::function<bool(const MarkDrillDown &)> pupilListOpener(core::AppContext &ctx, ui::UserInterface &ui,
                                                          const std::shared_ptr<ComparisonActionWindows> &w) {
    if (!w->openPupil) return {};
    return [&ctx, &ui, w](const MarkDrillDown &d) {
        qt::ChartMarksRequest request{d.caption, d.fields, d.texts, d.reports};
        return qt::showChartMarksPopup(chartMarksParts(ctx), ui, std::move(request), w->openPupil, QApplication::activeModalWidget());
    };
}

}  // namespace

void registerComparisonActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                               ComparisonActionWindows windows) {
    auto w = std::make_shared<ComparisonActionWindows>(std::move(windows));
    const analysis::CompDataParts parts = analysis::compDataParts(ctx);
    actions.setHandler("acCompGraphNew1", [&ctx, &ui, w, parts] {
        auto parent = [w]() -> QWidget * { return w->parent ? w->parent() : nullptr; };
        if (!reports::groupreport::chooseAnalysisScope({ctx.dmLookup, ctx.dmPupilData, ctx.installation}, ui,
                                                       reports::groupreport::kComparisonScopeCaption,
                                                       reports::groupreport::qtScopeChooser(parent)))
            return;
        qt::ComparisonWindowServices services;
        services.outputPage = [&ctx, &ui, parent](const ChartPageRequest &page, PageOutput how) {
            outputChartPage(chartPageParts(ctx), ui, page, how, parent());
        };
        // The progress analysis report over CompData.dbf as the window leaves it for the report.
        services.movementReport = [&ctx, &ui](const MovementReportInputs &in) {
            reports::MovementReportRequest request;
            request.title = in.MovementReportTitle;
            request.scope = in.MovementReportScope;
            request.groupCaption = in.MovementReportGroupCaption;
            request.startText = in.MovementReportStartText;
            request.endText = in.MovementReportEndText;
            request.groupByPercentileBand = in.GroupByPercentileBand;
            request.groupByResultBand = in.GroupByResultBand;
            request.groupField = in.ReportGroupField;
            reports::movementReportForm(ctx.dmTemporary.taCompData, ctx.folders.SavedReportsFolder, ui,
                                        QApplication::activeModalWidget(), reports::movementReportInputs(analysis::compDataParts(ctx), in.BasisNeed, request))
                ->preview();
        };
        services.showPupilList = pupilListOpener(ctx, ui, w);
        services.showSpread = spreadOpener(ctx, ui, w, spreadParts(parts));
        if (w->selectPupils) services.selectPupils = [w] { w->selectPupils("SELECTED"); };
        qt::showComparisonWindow(parts, ui, std::move(services), parent());
    });
    actions.setHandler("acProgressionGuidance", [&ctx, &ui, w, parts] {
        auto parent = [w]() -> QWidget * { return w->parent ? w->parent() : nullptr; };
        if (!reports::groupreport::chooseAnalysisScope({ctx.dmLookup, ctx.dmPupilData, ctx.installation}, ui,
                                                       reports::groupreport::kComparisonScopeCaption,
                                                       reports::groupreport::qtScopeChooser(parent)))
            return;
        qt::GuidanceWindowServices services;
        if (w->selectPupils) services.selectPupils = [w](const std::string &base) { w->selectPupils(base); };
        services.outputPage = [&ctx, &ui](const ChartPageRequest &page, PageOutput how) {
            outputChartPage(chartPageParts(ctx), ui, page, how, QApplication::activeModalWidget());
        };
        services.showPupilList = pupilListOpener(ctx, ui, w);
        services.showSpread = spreadOpener(ctx, ui, w, spreadParts(parts));
        // The transition matrix of a bar, its cells' pupil lists and its printed form.
        services.showMatrix = [&ctx, &ui, w, parts](const analysis::TransitionParams &params, const QRect &geometry) {
            qt::MatrixWindowServices matrix;
            if (w->openPupil)
                matrix.showPupilList = [&ctx, &ui, w](const ChartMarksFields &fields, const std::string &caption) {
                    qt::ChartMarksRequest request;
                    request.caption = caption;
                    request.fields = fields;
                    return qt::showChartMarksPopup(chartMarksParts(ctx), ui, std::move(request), w->openPupil,
                                                   QApplication::activeModalWidget());
                };
            matrix.output = [&ctx, &ui](const analysis::TransitionMatrix &m, PageOutput how) {
                outputTransitionMatrix(chartPageParts(ctx), ui, m, how, QApplication::activeModalWidget());
            };
            return qt::showTransitionMatrix(parts, params, std::move(matrix), geometry,
                                            QApplication::activeModalWidget());
        };
        services.report = [&ctx, &ui](ProgressionGuidance &logic, int order, bool oneGroup) {
            displayProgressionGuidanceReport(
                logic, order, oneGroup, [&ctx, &ui](const reports::GuidanceReportInputs &in) {
                    reports::progressionGuidanceReportForm(ctx.dmTemporary.taCompData, ctx.folders.SavedReportsFolder,
                                                           ui, QApplication::activeModalWidget(), in)
                        ->preview();
                });
        };
        // Edits made from the window's drill-downs are manual edits.
        core::AuditMethodScope method(ctx.audit, core::auditMethodId(ctx.audit, "AUD_ManualEdit"));
        qt::showProgressionGuidanceWindow(parts, ui, std::move(services), parent());
    });
    actions.setHandler("acPercentileGraph", [&ctx, &ui, w] {
        auto parent = [w]() -> QWidget * { return w->parent ? w->parent() : nullptr; };
        if (!reports::groupreport::chooseAnalysisScope({ctx.dmLookup, ctx.dmPupilData, ctx.installation}, ui,
                                                       reports::groupreport::kPercentileScopeCaption,
                                                       reports::groupreport::qtScopeChooser(parent)))
            return;
        showPercentileGraph(ctx, ui, "Standard", "Ignore", w->openPupil, parent());
    });
    actions.setHandler("acCompGraphNew3", [&ctx, &ui, w, parts] {
        auto parent = [w]() -> QWidget * { return w->parent ? w->parent() : nullptr; };
        if (!reports::groupreport::chooseAnalysisScope({ctx.dmLookup, ctx.dmPupilData, ctx.installation}, ui,
                                                       reports::groupreport::kValueAddedScopeCaption,
                                                       reports::groupreport::qtScopeChooser(parent)))
            return;
        qt::ValueAddedWindowServices services;
        services.outputPage = [&ctx, &ui](const ChartPageRequest &page, PageOutput how) {
            outputChartPage(chartPageParts(ctx), ui, page, how, QApplication::activeModalWidget());
        };
        qt::showValueAddedWindow(parts, ui, std::move(services), parent());
    });
}

}  // namespace tarlo::graphs
