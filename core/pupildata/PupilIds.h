#pragma once
// New pupil numbers. PupilCounter.dbf holds the last PUPIL_ID given out in its one record; the
// record lock serialises the computers that add pupils at the same time.

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::core {

class AppContext;

// How long an allocation waits for another computer's allocation to finish before it tells
// the user to try again: an allocation holds the lock for a moment only.
inline constexpr int kPupilCounterLockWaitMs = 2000;

// The next pupil number in `id`; false after telling the user that the counter is locked.
// A counter without its record starts after the highest PUPIL_ID of Pupils.dbf.
bool AllocatePupilId(AppContext &ctx, ui::UserInterface &ui, int &id, int lockWaitMs = kPupilCounterLockWaitMs);

}  // namespace tarlo::core
