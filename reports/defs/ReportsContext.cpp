/*
 * Picks out of the application context the pieces that the reports need, so that report code takes
 * a small bundle instead of the whole context. The last function goes a step further and fills a
 * ready request from such a bundle and a year.
 */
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

// PupilReportParts holds references, so the context must outlive the parts and later changes to it
// show through them. The initialisers must keep the order in which the struct declares its
// members.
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

ReportRequestSources reportRequestSources(const core::AppContext &ctx) {
    return {.settings = ctx.settings,
            .years = ctx.years,
            .lookups = ctx.lookups,
            .user = ctx.user,
            .installation = ctx.installation};
}

UnverifiedTargetReportRequest unverifiedTargetReportRequest(const ReportRequestSources &sources, core::Year year) {
    UnverifiedTargetReportRequest q;
    q.UnverifiedTargetYear = year;
    q.helpLine = sources.settings.SupportHelpLine;
    q.helpTech = sources.settings.SupportHelpTech;
    q.helpOper = sources.settings.SupportHelpOper;
    q.fullSystemTitle = sources.years.fullSystemTitle();
    // A pointer to the list, not a copy: the lookups behind the sources must stay alive as long as
    // the request is used.
    q.ncYears = &sources.lookups.NcYears;
    q.footer = footerContextFrom(sources.user, sources.installation, sources.years);
    return q;
}

}  // namespace tarlo::reports
