/*
 * Hands out the next number of a counter table by reading, adding one and posting under a lock. An
 * empty table gets its row under the table lock; otherwise the record lock covers the step. In
 * both cases a local guard cancels an unposted edit before it unlocks, on return and on an
 * exception alike.
 */
#include "core/modules/CounterValue.h"

#include <cmath>

#include "core/dbf/cursor/Cursor.h"

namespace tarlo::core {

std::optional<int> takeNextCounterValue(dbf::Cursor &counter, std::string_view field, int lockWaitMs) {
    counter.first();
    if (counter.isEmpty()) {
        if (!counter.lockTable(lockWaitMs)) return std::nullopt;
        struct Unlock {
            dbf::Cursor &c;
            ~Unlock() {
                if (c.state() != dbf::CursorState::Browse) c.cancel();
                c.unlockTable();
            }
        } unlock{counter};
        // Another computer may have added the row before the lock was had. Then this block ends,
        // its guard frees the table lock, and the number is taken under the record lock below.
        counter.first();
        if (counter.isEmpty()) {
            counter.append();
            counter.setField(field, dbf::Value::number(1));
            counter.post();
            return 1;
        }
    }
    if (!counter.lockRecord(0, lockWaitMs)) return std::nullopt;
    struct Unlock {
        dbf::Cursor &c;
        ~Unlock() {
            if (c.state() != dbf::CursorState::Browse) c.cancel();
            c.unlockRecord();
        }
    } unlock{counter};
    counter.edit();  // reads the record afresh under the lock
    // Numbers come back as doubles, so the value is rounded before the cast: a stored 41 gives 42.
    const int next = static_cast<int>(std::lround(counter.field(field).asNumber())) + 1;
    counter.setField(field, dbf::Value::number(next));
    counter.post();
    return next;
}

}  // namespace tarlo::core
