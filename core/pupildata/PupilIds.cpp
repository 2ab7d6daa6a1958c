/*
 * Hands out new pupil numbers from a counter table shared between computers, one at a time or as a
 * block. Each allocation locks the counter, reads it, writes the raised value and posts it before
 * the number reaches the caller, so two computers cannot draw the same one. A counter without a
 * record is started again from the highest number in the register. Both functions end through a
 * local finish step that cancels an open edit and gives up the locks, and on failure they leave
 * the caller's output unchanged.
 */
#include "core/pupildata/PupilIds.h"

#include <cmath>

#include "core/modules/TdmPupilData.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/TableFile.h"
#include "core/ui/UserInterface.h"

namespace tarlo::core {

namespace {

constexpr const char *kCounterLocked =
    "Cannot lock table for generation of new pupil ID value - please try again in a few seconds.";

// The highest pupil number in use, for a counter that has lost its record.
int highestPupilId(const TdmPupilData &dmPupilData) {
    TableComponent &pupils = dmPupilData.taPupils;
    // A cursor of its own leaves the position, order and scope of taPupils alone. In PUPIL_ID
    // order the last record has the highest number; an empty register gives 0, so numbering starts
    // at 1.
    dbf::Cursor c(pupils.name());
    openTableFile(c, pupils, {.naturalOrder = true});
    c.setOrder("PUPIL_ID");
    const int highest = c.last() ? static_cast<int>(std::lround(c.field("PUPIL_ID").asNumber())) : 0;
    c.close();
    return highest;
}

}  // namespace

bool AllocatePupilId(TdmPupilData &pupilData, ui::UserInterface &ui, int &id, int lockWaitMs) {
    TableComponent &counter = pupilData.taPupilCounter;
    const bool wasOpen = counter.isOpen();
    if (!wasOpen) counter.open();
    // Closing releases the lock; a counter that was open already keeps its open.
    auto finish = [&] {
        if (!counter.isOpen()) return;
        // A pending edit is dropped before the locks go, so a failed allocation leaves no
        // half-made change.
        if (counter.state() != dbf::CursorState::Browse) counter.cancel();
        if (!wasOpen) {
            counter.close();
            return;
        }
        counter.unlockTable();
        if (!counter.isEmpty()) counter.unlockRecord();
    };
    try {
        counter.first();
        if (counter.isEmpty()) {
            // Two computers must not both add the record.
            if (!counter.lockTable(lockWaitMs)) {
                // The locks go before the message, so they are not held while the user reads it.
                finish();
                ui.inform(ui::MessageKind::Error, kCounterLocked);
                return false;
            }
            // Another computer may have added the record while this one waited for the lock, so
            // the table is looked at again.
            counter.first();
            if (counter.isEmpty()) {
                const int next = highestPupilId(pupilData) + 1;
                counter.append();
                CursorRecord(counter).set(fields::PupilCounter::NXTPUPILID, next);
                counter.post();
                finish();
                id = next;
                return true;
            }
            // The record exists after all, so its own lock is enough from here on.
            counter.unlockTable();
        }
        if (!counter.lockRecord(0, lockWaitMs)) {
            finish();
            ui.inform(ui::MessageKind::Error, kCounterLocked);
            return false;
        }
        counter.edit();  // reads the record afresh under the lock
        // The stored value is the last number used: with 41 in the record, 42 is written back and
        // returned.
        const int next =
            static_cast<int>(std::lround(counter.field(fields::PupilCounter::NXTPUPILID.name).asNumber())) + 1;
        CursorRecord(counter).set(fields::PupilCounter::NXTPUPILID, next);
        counter.post();
        finish();
        id = next;
        return true;
    } catch (...) {
        finish();
        throw;
    }
}

bool AllocatePupilIdBlock(TdmPupilData &pupilData, ui::UserInterface &ui, int count, int &first, int lockWaitMs) {
    TableComponent &counter = pupilData.taPupilCounter;
    const bool wasOpen = counter.isOpen();
    if (!wasOpen) counter.open();
    // These record which locks were taken, so finish releases just those.
    bool tableLocked = false, recordLocked = false;
    auto finish = [&] {
        if (!counter.isOpen()) return;
        if (counter.state() != dbf::CursorState::Browse) counter.cancel();
        if (!wasOpen) {
            counter.close();
            return;
        }
        if (tableLocked) counter.unlockTable();
        if (recordLocked) counter.unlockRecord();
    };
    try {
        const auto locked = [&] {
            finish();
            ui.inform(ui::MessageKind::Error, kCounterLocked);
            return false;
        };
        counter.first();
        if (counter.isEmpty()) {
            if (!counter.lockTable(lockWaitMs)) return locked();
            tableLocked = true;
            counter.first();
        }
        int c0 = 0;
        if (counter.isEmpty()) {
            c0 = highestPupilId(pupilData);
            counter.append();
        } else {
            // A table lock taken above is kept and stands in for the record lock.
            if (!tableLocked) {
                if (!counter.lockRecord(0, lockWaitMs)) return locked();
                recordLocked = true;
            }
            counter.edit();  // reads the record afresh under the lock
            c0 = static_cast<int>(std::lround(counter.field(fields::PupilCounter::NXTPUPILID.name).asNumber()));
        }
        // With c0 = 100 and count = 3 the counter becomes 104 and first is 101, giving the caller
        // 101 to 103.
        CursorRecord(counter).set(fields::PupilCounter::NXTPUPILID, c0 + count + 1);
        counter.post();
        finish();
        first = c0 + 1;
        return true;
    } catch (...) {
        finish();
        throw;
    }
}

}  // namespace tarlo::core
