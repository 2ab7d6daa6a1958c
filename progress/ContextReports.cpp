/*
 * Prepares the request for a printed progress report. Fixed parts such as the title, footer and
 * row list are filled in at once, while pageOfRow works out a page when called, from the record
 * taMinus0 stands on at that moment. The row source and the tables must therefore stay in step
 * while the report runs.
 */
#include <memory>

#include "core/audit/EditCapture.h"
#include "core/audit/TargetEditSession.h"
#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/conversions/Calculate.h"
#include "core/conversions/NcYears.h"
#include "core/modules/TdmPupilData.h"
#include "progress/ContextProgress.h"
#include "progress/TfmPupilRep.h"

namespace tarlo::progress {

PupilProgressReportRequest contextReportRequest(const ProgressParts &parts, ProgressView view,
                                                std::unique_ptr<reports::RowSource> data,
                                                const std::string &basisNeedChoice) {
    // pageOfRow opens nothing itself, so the tables are opened here.
    openProgressTables(parts);
    PupilProgressReportRequest q;
    q.view = view;
    q.basisNeedChoice = basisNeedChoice;
    q.currentTargetsOn = parts.targets.CurrentTargetsOn;
    q.yearAheadTargetsOn = parts.targets.YearAheadTargetsOn;
    q.fullSystemTitle = parts.years.fullSystemTitle();
    q.footer = reports::footerContextFrom(parts.user, parts.installation, parts.years);
    q.tableRows = progressRows(parts.lookups.Subjects);
    q.data = std::move(data);
    // The report keeps its own marks of unverified targets, apart from any the window shows.
    struct Marks {
        // The session is built on the capture, so the capture must be declared first.
        core::EditCapture capture;
        core::TargetEditSession session{capture};
    };
    // The marks are shared because the function that uses them outlives this call and may be
    // copied.
    auto marks = std::make_shared<Marks>();
    q.pageOfRow = [parts, view, marks, basisNeedChoice] {
        PupilPage page;
        core::TableComponent &year = parts.pupilData.taMinus0;
        page.table = currentPupilProgress(parts, marks->session, view, basisNeedChoice);
        page.className = core::trimmedText(year, fields::Year::CLASS.name);
        const dbf::Value group = year.field(fields::Year::YEAR_GRP.name);
        // A blank year group leaves the page's NC year as it was initialised.
        if (!group.isBlank())
            page.ncYear =
                core::YearGroupToNcYear(parts.lookups.NcYears, std::to_string(static_cast<int>(group.asNumber())));
        const std::string sen = core::trimmedText(year, fields::Year::SEN_STATUS.name);
        // The current-year view takes its names from SenStatusNames, the other views from
        // SenStatusLongNames.
        page.senStatus = core::listValue(
            view == ProgressView::CurrentYear ? parts.lookups.SenStatusNames : parts.lookups.SenStatusLongNames, sen);
        // These fields may be absent from a table, which gives an empty text instead of a failed
        // read.
        const auto text = [&year](const char *field) {
            return year.fieldIndex(field) >= 0 ? core::trimmedText(year, field) : std::string();
        };
        page.fullName = core::trimmed(year.calcField("FULLNAME"));
        page.learnDiff = text("LEARN_DIFF");
        page.otherNeed1 = text("OTHERNEED1");
        page.otherNeed2 = text("OTHERNEED2");
        page.provision = text("PROVISION");
        return page;
    };
    return q;
}

}  // namespace tarlo::progress
