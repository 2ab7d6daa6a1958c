#pragma once
// The one-off recoding of every stored level code of the earlier years when the
// installed scoring scheme (SCHEME_NUM) differs from the one the data was
// recorded under (OLD_SCHNUM).

#include "core/maintenance/BulkWriteSteps.h"

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::core {

class AppContext;
struct LookupLists;

// Converts the results and both targets of every earlier year to the new
// scheme, one post per record, with a History row of that year (method
// AUD_ScoreConversion) for each code above 0, changed or not, written after the record's post,
// then sets OLD_SCHNUM to SCHEME_NUM. Refusals (rights, Cancel, a current year
// with records, a conversion already recorded, the lock, the integrity check,
// the restore point) leave everything as it was. A failure while converting
// puts the restore point back. True only when the data was converted and
// OLD_SCHNUM updated.
bool ConvertToNewScoringScheme(AppContext &ctx, ui::UserInterface &ui, const BulkWriteSteps &steps);

// The one code of the new scheme for a code of the old: the nearest point of
// the aspect's scale
// ("PS" for P-scale aspects, "NC" otherwise) to the code's old score. The code
// itself when the old scheme does not know it, so that a value is never lost.
int convertedLevelCode(const LookupLists &lookups, int aspect, int oldCode);

}  // namespace tarlo::core
