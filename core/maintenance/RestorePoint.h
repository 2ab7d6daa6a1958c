#pragma once
// RestorePoint: the guard every write of the pupil data takes before it changes a live table.
// It holds the restore point from its taking to its putting back, so that a write that fails
// part-way puts back exactly the archive taken for it, after whatever holds the live tables has
// let go of them (`release`, usually closing every data module) and before it picks them up
// again (`resume`). Taking and putting back are the steps of BulkWriteSteps; each tells the user
// of its own failure.

#include <functional>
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
          release_(std::move(release)),
          resume_(std::move(resume)) {}

    // Takes the restore point of a kind ("BCK_SCORECONV"); false when it could not be taken or
    // nothing here can take one: the write must not start.
    bool take(std::string_view kind) {
        archive_.clear();
        return create_ && create_(kind, archive_);
    }
    // As take, but where nothing here can take one (a tool, a test) the write goes ahead without.
    bool takeIfPossible(std::string_view kind) { return !create_ || take(kind); }

    bool taken() const { return !archive_.empty(); }
    // The archive taken, for a message that names it.
    const std::string &archive() const { return archive_; }

    // After a failed write: the live tables are let go of, replaced by the restore point's and
    // picked up again. False when none was taken or it could not be put back.
    bool putBack() {
        if (!taken() || !putBack_) return false;
        if (release_) release_();
        const bool back = putBack_(archive_);
        if (resume_) resume_();
        return back;
    }

private:
    std::function<bool(std::string_view, std::string &)> create_;
    std::function<bool(const std::string &)> putBack_;
    std::function<void()> release_, resume_;
    std::string archive_;
};

}  // namespace tarlo::core
