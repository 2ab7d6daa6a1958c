#include "graphs/page/ChartPageOutput.h"

#include "core/AppContext.h"

namespace tarlo::graphs {

std::unique_ptr<TfmGraphReportL> makeChartPage(core::AppContext &ctx, const ChartPageRequest &request) {
    auto page = std::make_unique<TfmGraphReportL>(request.kind, "", "Tarlo " + ctx.years.CurrentYear,
                                                  reports::footerContextFrom(ctx.user, ctx.installation, ctx.years),
                                                  ctx.lookups.Levels);
    page->fill(request);
    return page;
}

void outputChartPage(core::AppContext &ctx, ui::UserInterface &ui, const ChartPageRequest &request, PageOutput how,
                     QWidget *parent) {
    std::unique_ptr<TfmGraphReportL> page = makeChartPage(ctx, request);
    if (how == PageOutput::Save)
        page->save(ui, ctx.folders.SavedReportsFolder, request.fileName);
    else
        page->print(parent, ui);
}

}  // namespace tarlo::graphs
