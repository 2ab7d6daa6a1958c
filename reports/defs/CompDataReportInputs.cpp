#include "reports/defs/CompDataReportInputs.h"

#include "core/AppContext.h"
#include "core/analysis/AnalysisServices.h"

namespace tarlo::reports {

void fillCompDataReportInputs(CompDataReportInputs &in, core::AppContext &ctx, const std::string &basisNeedChoice) {
    in.basisNeedChoice = basisNeedChoice.empty() ? "Ignore" : basisNeedChoice;
    in.percentileNote =
        core::AnalysisNoteText(ctx.analysis, core::AnalysisNote::PercentileDifferences, in.basisNeedChoice != "Ignore");
    in.lowThreshold = ctx.settings.LowPercentile;
    in.highThreshold = ctx.settings.HighPercentile;
    in.schoolNumberBeforeName = ctx.installation.LaModule && ctx.installation.SchoolNumber.empty();
    in.names = {&ctx.dmPupilData.taMinus0, ctx.installation.VornModule};
    in.fullSystemTitle = ctx.years.fullSystemTitle();
    in.footer = footerContextFrom(ctx.user, ctx.installation, ctx.years);
}

}  // namespace tarlo::reports
