/*
 * Supplies the LA's layout and wording to the shared matching report functions, which build the
 * table and the form.
 */
#include "import/pupils/TfmMatchUpnReportLaModule.h"

namespace tarlo::imports::pupils {

// One side is 490 wide with seven columns, against 492 for the school's six: the others are mostly
// narrower to make room for the school number.
MatchUpnLayout laMatchUpnLayout() {
    return {.title = "CSV import UPN matching report",
            .side = {{MatchDetail::Upn, "UPN", 82},
                     {MatchDetail::FormerUpn, "Former UPN", 82},
                     {MatchDetail::School, "School", 52},
                     {MatchDetail::Surname, "Surname", 88},
                     {MatchDetail::Forename, "Forename", 78},
                     {MatchDetail::Dob, "DoB", 62},
                     {MatchDetail::Gender, "Gender", 46}},
            .lowestStatus = 0,
            .boldEveryMatch = true,
            .unmatchedLeaversLeftOut = true,
            .words = laSectionWords()};
}

TfmMatchUpnReportLaModule::TfmMatchUpnReportLaModule(MatchUpnReportRequest request,
                                                     const std::vector<MatchedPupil> &pupils) {
    // The source text goes into the scope line as it stands, with no fallback wording.
    form_ = matchUpnReportForm(matchUpnTable(pupils, request, laMatchUpnLayout()), request,
                               "CSV pupil data import UPN matching report", request.sourceText);
}

}  // namespace tarlo::imports::pupils
