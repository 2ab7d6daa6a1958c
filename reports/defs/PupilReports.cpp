/*
 * Builds the notes, qualifications and evidence reports for one pupil. The make functions create a
 * report at once, while the output functions pair a name and file prefix with a callback that
 * creates it later, when called.
 */
#include "reports/defs/PupilReports.h"

#include <memory>

#include "core/modules/TdmPupilData.h"
#include "core/base/CursorReading.h"

namespace tarlo::reports {

PupilListReportInput pupilReportInput(const PupilReportParts &parts) {
    PupilListReportInput in;
    in.fullSystemTitle = parts.years.fullSystemTitle();
    // The name comes from the record taMinus0 stands on, so the table must already be on the
    // wanted pupil.
    in.forename = core::fieldText(parts.pupilData.taMinus0, "FORENAME");
    in.surname = core::fieldText(parts.pupilData.taMinus0, "SURNAME");
    in.footer = footerContextFrom(parts.user, parts.installation, parts.years);
    return in;
}

std::unique_ptr<PupilReportForm> makePupilNotesReport(const PupilReportParts &parts) {
    return std::make_unique<TfmPupilNotesReport>(parts.pupilData.taNotes, pupilReportInput(parts));
}

std::unique_ptr<PupilReportForm> makePupilQualificationsReport(const PupilReportParts &parts) {
    return std::make_unique<TfmPupilQualificationsReport>(parts.pupilData.taAddQuals, pupilReportInput(parts));
}

PupilOutput pupilNotesOutput(const PupilReportParts &parts) {
    // The parts are copied, but their members are references: the objects behind them must outlive
    // this output, and the report shows their state when the callback runs.
    return {"PupilNotesReport", kPrefixNotes, [parts] { return makePupilNotesReport(parts); }};
}

PupilOutput pupilQualificationsOutput(const PupilReportParts &parts) {
    return {"PupilQualificationsReport", kPrefixQualifications,
            [parts] { return makePupilQualificationsReport(parts); }};
}

PupilOutput pupilEvidenceOutput(const PupilReportParts &parts, const EvidenceReportDialogState &answer,
                                std::function<EvidenceReportMedia()> media) {
    // Scope and year are taken out now, so the callback does not depend on the dialog state
    // afterwards.
    const std::string scope = answer.scope();
    const core::Year year = answer.year();
    return {"PupilEvidenceReport", evidenceFileNamePrefix(year),
            [parts, scope, year, media = std::move(media)]() -> std::unique_ptr<PupilReportForm> {
                // Calling an empty std::function would throw, so without a media source the report
                // gets default media.
                return makePupilEvidenceReport(parts, scope, year, media ? media() : EvidenceReportMedia{});
            }};
}

}  // namespace tarlo::reports
