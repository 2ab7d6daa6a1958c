#pragma once
// New pupil numbers. PupilCounter.dbf holds the last PUPIL_ID given out in its one record; the
// record lock serialises the computers that add pupils at the same time.

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::core {

class TdmPupilData;

// How long an allocation waits for another computer's allocation to finish before it tells
// the user to try again: an allocation holds the lock for a moment only.
inline constexpr int kPupilCounterLockWaitMs = 2000;

// The next pupil number in `id`; false after telling the user that the counter is locked.
// A counter without its record starts after the highest PUPIL_ID of Pupils.dbf.
bool AllocatePupilId(TdmPupilData &pupilData, ui::UserInterface &ui, int &id, int lockWaitMs = kPupilCounterLockWaitMs);

// `count` new pupil numbers at once, for an import: with c the counter's value they are c + 1 to
// c + count (the first in `first`), and the counter is left at c + count + 1, one above the last
// given. A counter without its record counts from the highest PUPIL_ID of Pupils.dbf. False after
// telling the user that the counter is locked.
bool AllocatePupilIdBlock(TdmPupilData &pupilData, ui::UserInterface &ui, int count, int &first,
                          int lockWaitMs = kPupilCounterLockWaitMs);

}  // namespace tarlo::core
