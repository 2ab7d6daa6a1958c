#pragma once
// UPN matching of the LA's pupil import. The staged pupils of all the authority's schools are
// matched to Pupils.dbf and the current year by UPN and former UPN, the school number being one of
// the details compared; statuses run from 0 (no match) to 5 (matched by UPN, every detail equal).
// A doubtful match is shown in the LA matching report and needs the user's word; the staged NC
// years are then checked against the pupils' ages and the years held before the last question.

#include <string>

#include "import/pupils/PupilUpnMatching.h"

namespace tarlo::imports::pupils {

// What the review of one LA match found: the pupils counted (leavers with no current match left
// out) and which statuses are present among them.
struct LaMatchReview {
    int eligible = 0, exact = 0;  // M and N5
    int lowest = 5;               // the first status in STATUS_NAM order
    bool fresh = false, notOnRoll = false, differing = false;  // status 0, 1, 4 present
    // The match needs the "Stop - read this!!" dialog.
    bool serious() const { return (fresh && differing) || notOnRoll; }
};

// Reads the review from INTERIM.DBF as the passes left it.
LaMatchReview reviewLaMatch(core::TableComponent &interim);

// The whole stage; true only when the user approved the import. `sourceText` is "your CSV file".
// Pupils.dbf and the current year are only read: `marks` for the write.
bool VerifyUpnMatchingLaModule(const PupilImportParts &parts, ui::UserInterface &ui, PupilMatchServices &services,
                               const std::string &sourceText, int helpContext, MatchMarks &marks);

}  // namespace tarlo::imports::pupils
