#pragma once
// UPN matching of the school pupil import. Every staged pupil of INTERIM.DBF is matched to a pupil
// the program holds by UPN and former UPN and given a status (-1 a pupil of the year table that
// nothing matched, 0 new, 1 on file but not in the year, 2/3 by former UPN with details differing
// or equal, 4/5 by UPN likewise); the outcome is judged, every doubtful match is shown in the UPN
// matching report, and the user approves before anything is written. In every mode the staged NC
// years are checked against the pupils' ages and the year before.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include <string_view>

#include "import/pupils/MatchedPupils.h"
#include "import/pupils/PupilImport.h"

namespace tarlo::core {
struct LookupLists;
class TableComponent;
}
namespace tarlo::ui {
class UserInterface;
}
namespace tarlo::validation {
class MatchServices;
}

namespace tarlo::imports::pupils {

struct PupilMatchServices {
    // Previews a named report: "BasicRep" with the source kind.
    std::function<void(std::string_view report, std::string_view parameter)> previewReport;
    // Previews the UPN matching report ("MatchUpnReport", the LA's "MatchUpnReportLaModule") of the
    // pupils the matching shows.
    std::function<void(std::string_view report, const MatchUpnShown &shown)> previewMatchReport;
    // The "Stop - read this!!" dialog.
    validation::MatchServices *confirm = nullptr;
};

// What one matching found, for the judgement and for tests.
struct MatchOutcome {
    int eligible = 0, exact = 0;                                 // E and X
    bool unmatchedYear = false, fresh = false, notInYear = false, differing = false;  // S-1, S0, S1, S4
    bool attention = false;                                      // A
};

// How the passes differ between the school's import and the LA's.
struct MatchRules {
    // The school number is one of the details compared (and copied into TARLO_SCHL): an LA's file
    // holds the pupils of all its schools.
    bool schoolNumber = false;
    // Pupils of the year table that nothing matched are staged with status -1.
    bool unmatchedYearRows = true;
};

// The NC years of the staged pupils: "staged" with one, "higher" and "lower" than their ages give,
// and of those matched to a pupil with a row in the year table ("held"), how many differ from the
// year group held.
struct NcYearCounts {
    int staged = 0, higher = 0, lower = 0;
    int held = 0, differing = 0;
    // Most staged NC years above, or most below, the pupils' ages.
    bool agesWarning() const { return staged > 0 && (staged < 2 * higher || staged < 2 * lower); }
    // Most of the NC years held changed (a refresh) or most unchanged (a roll forward: a file of last year).
    bool heldWarning() const { return held > 0 && held < 2 * differing; }
    bool sameWarning() const { return held > 0 && 2 * differing < held; }
};
// Counts over INTERIM.DBF (every staged record); the year table (open) is searched by PUPIL_ID only
// when `compareHeld`.
NcYearCounts countNcYears(const core::LookupLists &lookups, int effectiveYear, core::TableComponent &interim,
                          core::TableComponent &year, bool compareHeld);

// The text above the box to tick when serious mismatches were shown: what the matching report
// showed, the sections of it (by number) that call for attention, and what to do.
std::string matchConfirmationText(const std::string &source, const std::vector<int> &sections);
// The "Stop - read this!!" dialog with that text; true only when the user ticked the box and chose
// OK (false too when the run has no dialog to show).
bool confirmShownMatches(PupilMatchServices &services, const std::string &source, const std::vector<int> &sections);

// The pupils and year-table rows one matching took are marked (TO_PRINT), and only those. The
// matching only plans the marks: they are written with the import, after its restore point, so that
// an import declined, refused or put back leaves every pupil table as it was.
struct MatchMarks {
    // Record numbers in record order: marked when the matching began, and taken by it.
    std::vector<std::uint32_t> pupilsMarked, pupilsTaken;  // of Pupils.dbf
    std::vector<std::uint32_t> yearMarked, yearTaken;      // of the year table matched against
    bool unchanged() const { return pupilsMarked == pupilsTaken && yearMarked == yearTaken; }
};

// The passes alone: statuses and match columns written to INTERIM.DBF; the marks planned.
// Pupils.dbf and the year table must be open; they are only read.
MatchMarks matchStagedPupils(ui::UserInterface &ui, core::TableComponent &interim, core::TableComponent &pupils,
                             core::TableComponent &year, const MatchRules &rules = {});
// Writes the marks (open tables): a record only where its mark changes.
void writeMatchMarks(core::TableComponent &pupils, core::TableComponent &year, const MatchMarks &marks);
// The same for an import's write: Pupils.dbf and the year table matched against (last year's for a
// roll forward) opened exclusively for it.
void writeMatchMarks(const PupilImportParts &parts, bool rollForward, const MatchMarks &marks);

// The UPNs that two pupils in TARLO would hold once the staged pupils are written as matched: a
// matched pupil takes its staged UPN, so one matched through its former UPN while its own UPN
// belongs to another pupil that nothing matched would leave two pupils with one UPN (and the
// integrity check refusing every later import and export). Empty when there is none; otherwise
// the refusal, naming each UPN and its pupils. `source` names the file ("your CSV file").
std::string upnConflictsAfterMatching(core::TableComponent &interim, core::TableComponent &pupils,
                                      const std::string &source);

// The whole stage; true only when the user approved the import. Leaves INTERIM.DBF without the
// status -1 records in view, in NAME order; Pupils.dbf and the year table closed and unchanged;
// `marks` for the write.
bool VerifyUpnMatching(const PupilImportParts &parts, ui::UserInterface &ui, PupilMatchServices &services,
                       const PupilImportRun &run, MatchMarks &marks);

}  // namespace tarlo::imports::pupils
