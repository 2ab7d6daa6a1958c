#pragma once
// RestorePoint: the guard every write of the pupil data takes before it changes a live table.
// It holds the restore point from its taking to its putting back, so that a write that fails
// part-way puts back exactly the archive taken for it, after whatever holds the live tables has
// let go of them (`release`, usually closing every data module) and before it picks them up
// again (`resume`). Taking and putting back are the steps of BulkWriteSteps; each tells the user
// of its own failure.
//
// Taken, the restore point is recorded as the write's undo (BulkWriteSteps::recordUndo) until the
// write says it is finished() or the restore point has been put back, so that a kill part-way is
// undone at the next start. A guard that an error is thrown through puts the restore point back
// then; one that goes otherwise (its work done, or left without a change) clears the record, for
// the program goes on and nothing done after it may be undone by a record left standing. Only a
// put back that failed leaves the record for the next start.

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "core/maintenance/BulkWriteSteps.h"

namespace tarlo::core {

class RestorePoint {
public:
    explicit RestorePoint(const BulkWriteSteps &steps, std::function<void()> release = {},
                          std::function<void()> resume = {})
        : create_(steps.createRestorePoint),
          putBack_(steps.putBackRestorePoint),
          recordUndo_(steps.recordUndo),
          work_(steps.work),
          release_(std::move(release)),
          resume_(std::move(resume)) {}
    ~RestorePoint() {
        if (!record_ || putBackTried_) return;
        if (std::uncaught_exceptions() > uncaught_)
            putBack();
        else
            finished();
    }
    RestorePoint(const RestorePoint &) = delete;
    RestorePoint &operator=(const RestorePoint &) = delete;

    // Takes the restore point of a kind ("BCK_SCORECONV"); false when it could not be taken or
    // nothing here can take one: the write must not start.
    bool take(std::string_view kind) {
        archive_.clear();
        putBackTried_ = false;
        return create_ && create_(kind, archive_) && record(kind);
    }
    // Records the restore point taken as the undo of the next write (a window whose writes share one
    // restore point records it again before each); false, after its message, when it cannot be:
    // the write must not start.
    bool record(std::string_view kind) {
        if (!recordUndo_ || record_) return true;
        record_ = recordUndo_(kind, archive_, work_);
        return record_ != nullptr;
    }
    // As take, but where nothing here can take one (a tool, a test) the write goes ahead without.
    bool takeIfPossible(std::string_view kind) { return !create_ || take(kind); }

    bool taken() const { return !archive_.empty(); }
    // The archive taken, for a message that names it.
    const std::string &archive() const { return archive_; }

    // After a failed write: the live tables are let go of, replaced by the restore point's and
    // picked up again. False when none was taken or it could not be put back. Never throws: it runs
    // while a write error is being handled, and a table that cannot be closed on a full disk must
    // not stop the putting back.
    bool putBack() {
        if (!taken() || !putBack_) return false;
        putBackTried_ = true;
        bool back = false;
        try {
            if (release_) release_();
        } catch (...) {
        }
        try {
            back = putBack_(archive_);
        } catch (...) {
            back = false;
        }
        try {
            if (resume_) resume_();
        } catch (...) {
        }
        // Not put back, the record stands: the next start tries again.
        if (back) finished();
        return back;
    }
    // The write is complete (or gave up before its first change): the restore point is no longer
    // its undo.
    void finished() {
        if (!record_) return;
        record_->done();
        record_.reset();
    }

private:
    std::function<bool(std::string_view, std::string &)> create_;
    std::function<bool(const std::string &)> putBack_;
    std::function<std::unique_ptr<UndoRecord>(std::string_view, const std::string &, std::string_view)> recordUndo_;
    std::string work_;
    std::function<void()> release_, resume_;
    std::string archive_;
    std::unique_ptr<UndoRecord> record_;
    bool putBackTried_ = false;
    int uncaught_ = std::uncaught_exceptions();
};

}  // namespace tarlo::core
