#pragma once
// What the LA archive and the anonymised return read besides the tables: the selected pupils in
// the order of the export, and the counts of the return's usage file, gathered once by the run.

#include <cstdint>
#include <vector>

namespace tarlo::exports {

struct SelectedPupil {
    double pupilId = 0;
    std::uint32_t recno = 0;  // the pupil's record in the current-year table
    bool onRoll = false;
};

// The counts of the usage file, over every record of the current-year table.
struct UsageCounts {
    int allCount = 0;
    int selected = 0;
    int onRoll = 0;
    int unverified = 0;  // records with an unverified automatic target
    int evidenceThisYear = 0;
    int evidenceAllYears = 0;
    int evidenceCount = 0;
    int notesThisYear = 0;
    int notesAllYears = 0;
    int notesCount = 0;
    int qualificationsThisYear = 0;
    int qualificationsAllYears = 0;
    int qualificationsCount = 0;
};

}  // namespace tarlo::exports
