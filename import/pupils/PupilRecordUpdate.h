#pragma once
// The update stage of the school pupil import, after the user approved the matching and the
// restore point was made: new pupils get numbers, the staged pupils are written into Pupils.dbf,
// the current year table (audited under the import's method), the earlier years and Gcse.dbf; a
// roll forward carries last year's results, verified or hand-set targets and needs; the import
// log gets its row. Then the follow-up reports and the review of the pupils selected for
// assessment are offered.

#include <functional>
#include <string_view>

#include "core/audit/ImportLog.h"
#include "import/pupils/PupilImport.h"

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::imports::pupils {

// Writes the staged pupils (INTERIM.DBF open) and logs the import. `beforeRecord` is called
// before each staged pupil is applied (tests make the write fail part-way). False when the
// pupil counter could not be taken (the user was told); errors of the data engine pass on.
bool UpdatePupilRecords(const PupilImportParts &parts, ui::UserInterface &ui, const PupilImportRun &run,
                        const core::TLogImportRecord &log, const std::function<void(int)> &beforeRecord = {});

// What the follow-ups open.
struct PupilImportFollowUps {
    std::function<void(std::string_view report, std::string_view parameter)> previewReport;  // "BasicRep"
    std::function<void(std::string_view kind, std::string_view report)> showReportSelection;
    // The pupil browser in "SelectForAssessment" over the current year table.
    std::function<void()> selectForAssessment;
};

// The offers after a successful update, in order; a "No" skips only that offer.
void offerPupilImportFollowUps(const PupilImportParts &parts, ui::UserInterface &ui, const PupilImportRun &run,
                               const PupilImportFollowUps &followUps);

}  // namespace tarlo::imports::pupils
