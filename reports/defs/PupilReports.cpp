#include "reports/defs/PupilReports.h"

#include <memory>

#include "core/AppContext.h"
#include "core/base/CursorReading.h"

namespace tarlo::reports {

PupilListReportInput pupilReportInput(core::AppContext &ctx) {
    PupilListReportInput in;
    in.fullSystemTitle = ctx.years.fullSystemTitle();
    in.forename = core::fieldText(ctx.dmPupilData.taMinus0, "FORENAME");
    in.surname = core::fieldText(ctx.dmPupilData.taMinus0, "SURNAME");
    in.footer = footerContextFrom(ctx.user, ctx.installation, ctx.years);
    return in;
}

std::unique_ptr<PupilReportForm> makePupilNotesReport(core::AppContext &ctx) {
    return std::make_unique<TfmPupilNotesReport>(ctx.dmPupilData.taNotes, pupilReportInput(ctx));
}

std::unique_ptr<PupilReportForm> makePupilQualificationsReport(core::AppContext &ctx) {
    return std::make_unique<TfmPupilQualificationsReport>(ctx.dmPupilData.taAddQuals, pupilReportInput(ctx));
}

PupilOutput pupilNotesOutput(core::AppContext &ctx) {
    return {"PupilNotesReport", kPrefixNotes, [&ctx] { return makePupilNotesReport(ctx); }};
}

PupilOutput pupilQualificationsOutput(core::AppContext &ctx) {
    return {"PupilQualificationsReport", kPrefixQualifications, [&ctx] { return makePupilQualificationsReport(ctx); }};
}

PupilOutput pupilEvidenceOutput(core::AppContext &ctx, const EvidenceReportDialogState &answer,
                                std::function<EvidenceReportMedia()> media) {
    const std::string scope = answer.scope();
    const std::string year = answer.year();
    return {"PupilEvidenceReport", evidenceFileNamePrefix(year),
            [&ctx, scope, year, media = std::move(media)]() -> std::unique_ptr<PupilReportForm> {
                return makePupilEvidenceReport(ctx, scope, year, media ? media() : EvidenceReportMedia{});
            }};
}

}  // namespace tarlo::reports
