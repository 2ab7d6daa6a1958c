#include "reports/defs/ReportsContext.h"

#include "core/AppContext.h"

namespace tarlo::reports {

BasicRepParts basicRepParts(core::AppContext &ctx) {
    return {.pupilData = ctx.dmPupilData,
            .comparative = ctx.dmComparative,
            .dmAudit = ctx.dmAudit,
            .import = ctx.dmImport,
            .returns = ctx.dmSchoolDataReturns,
            .years = ctx.years,
            .audit = ctx.audit,
            .user = ctx.user,
            .installation = ctx.installation,
            .settings = ctx.settings,
            .lookups = ctx.lookups,
            .aspects = ctx.aspects,
            .targets = ctx.targets,
            .analysis = ctx.analysis};
}

PupilReportParts pupilReportParts(core::AppContext &ctx) {
    return {.pupilData = ctx.dmPupilData,
            .dmAudit = ctx.dmAudit,
            .years = ctx.years,
            .audit = ctx.audit,
            .aspects = ctx.aspects,
            .user = ctx.user,
            .installation = ctx.installation,
            .settings = ctx.settings,
            .lookups = ctx.lookups,
            .targets = ctx.targets,
            .folders = ctx.folders};
}

UnverifiedTargetReportRequest unverifiedTargetReportRequest(const core::AppContext &ctx, const std::string &year) {
    UnverifiedTargetReportRequest q;
    q.UnverifiedTargetYear = year;
    q.helpLine = ctx.settings.SupportHelpLine;
    q.helpTech = ctx.settings.SupportHelpTech;
    q.helpOper = ctx.settings.SupportHelpOper;
    q.fullSystemTitle = ctx.years.fullSystemTitle();
    q.ncYears = &ctx.lookups.NcYears;
    q.footer = footerContextFrom(ctx.user, ctx.installation, ctx.years);
    return q;
}

}  // namespace tarlo::reports
