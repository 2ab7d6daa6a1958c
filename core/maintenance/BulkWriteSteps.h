#pragma once
// What the bulk rewrites of the pupil data (roll forward, scoring-scheme
// conversion) ask of the rest of the program: the exclusive-use question of the
// main window's actions, a restore point of the pupil data and audit tables
// before they write, and putting that restore point back, without questions,
// when they fail part-way.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/lock/SystemLock.h"

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::core {

class AppContext;

// The durable record that a bulk write is under way with its restore point as its undo: the next
// start of the program puts that restore point back while the record stands (a kill, a power cut).
// done() clears it, once the write is complete or has been put back.
class UndoRecord {
public:
    virtual ~UndoRecord() = default;
    // False when the record could not be cleared (the next start will put the restore point back).
    virtual bool done() = 0;
};

struct BulkWriteSteps {
    // True on an explicit Yes to the exclusive-use question.
    std::function<bool()> confirmExclusiveUse;
    // Makes a restore point of the pupil data and audit tables named by the
    // backup type's file name part; false after its own message. `archivePath`
    // receives the archive made.
    std::function<bool(std::string_view backupType, std::string &archivePath)> createRestorePoint;
    // Replaces the live pupil data and audit tables by those of the archive;
    // false after its own message. Runs under the system lock with every data
    // module closed.
    std::function<bool(const std::string &archivePath)> putBackRestorePoint;
    // Records durably, before the first change, that the write of this backup type is under way
    // with this restore point as its undo; null, after its own message, when it cannot be
    // recorded: the write must not start. `work` names the write in the user's words, for the next
    // start to say what was interrupted; empty: the backup type's label names it. May be empty (a
    // tool, a test): no record.
    std::function<std::unique_ptr<UndoRecord>(std::string_view backupType, const std::string &archivePath,
                                              std::string_view work)>
        recordUndo;
    // The write in the user's words where the backup type's label would not say which it is (the
    // LA's refresh shares the school CSV import's restore point): "the import or refresh of ...".
    std::string work;
    // Called before each record is written (tests make the write fail part-way);
    // may be empty.
    std::function<void(int recordNumber)> beforeRecord;
};

// Made before a bulk rewrite asks for exclusive use: on every way out (done, refused, failed or
// thrown) it releases the system lock and closes every data module, so that the program reopens
// them afresh. A module that fails to close changes nothing for the user at that point.
class ExclusiveUseRelease {
public:
    ExclusiveUseRelease(ExclusiveUseParts parts, ui::UserInterface &ui) : parts_(parts), ui_(ui) {}
    ~ExclusiveUseRelease();
    ExclusiveUseRelease(const ExclusiveUseRelease &) = delete;
    ExclusiveUseRelease &operator=(const ExclusiveUseRelease &) = delete;

private:
    ExclusiveUseParts parts_;
    ui::UserInterface &ui_;
};

}  // namespace tarlo::core
