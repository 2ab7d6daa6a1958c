#pragma once
// The update stage of the LA's pupil import, after the user approved the matching and the restore
// point was made: new pupils on roll get numbers in name order, Pupils.dbf and the current year
// are written with each pupil's own school number and the LA's number, the names are carried into
// the earlier years (with rows added back to two years before reception), needs are derived from
// the census needs, and the import log gets its row.

#include <functional>
#include <string>
#include <vector>

#include "core/audit/ImportLog.h"
#include "core/dbf/Value.h"

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::imports::pupils {

struct PupilImportParts;

// A current-year row's needs after an import.
struct RowNeeds {
    std::string learnDiff, otherNeed1, otherNeed2;
};

// The needs a row takes from a staged pupil: `held` is the row's (empty for a new row), `census`
// the staged PLASCNEED1 to PLASCNEED3, `given` the staged LEARN_DIFF, OTHERNEED1, OTHERNEED2.
// A row that exists keeps its other needs when the pupil brings no needs at all.
RowNeeds laRowNeeds(const RowNeeds &held, bool newRow, const std::vector<std::string> &census, const RowNeeds &given,
                    const std::vector<std::string> &learningDifficultyCodes,
                    const std::vector<std::string> &otherNeedCodes);

// Writes the staged pupils (INTERIM.DBF open, matched) and logs the import; true when the update
// ran to its end (after its message). `beforeRecord` is called before each staged pupil (tests
// make the write fail part-way); errors of the data engine pass on.
bool UpdateLaModulePupilRecords(const PupilImportParts &parts, ui::UserInterface &ui, const core::TLogImportRecord &log,
                                dbf::Date today, const std::string &sourceText, int helpContext,
                                const std::function<void(int)> &beforeRecord = {});

}  // namespace tarlo::imports::pupils
