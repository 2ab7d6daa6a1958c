/*
 * Builds the set of callbacks through which a bulk write asks for exclusive use, takes a restore
 * point, journals its work and puts the data back. The archive path filled in by the first restore
 * point step is what the journal entry and the put back later take. The callbacks share one copied
 * set of parts each, and report their own failures to the user where they put data back or start
 * the journal.
 */
#include "core/maintenance/StandardBulkWriteSteps.h"

#include <filesystem>

#include "core/archive/BulkWriteJournal.h"
#include "core/archive/PutBackRestorePoint.h"
#include "core/archive/ReplaceLiveFiles.h"
#include "core/archive/RestorePoint.h"
#include "core/conversions/Conversion.h"
#include "core/tables/TableUtilities.h"
#include "core/ui/UserInterface.h"

namespace tarlo::core {

namespace {

// The record of one bulk write in the data folder's journal.
class JournalRecord : public UndoRecord {
public:
    explicit JournalRecord(const std::string &dataRoot) : journal_(dataRoot) {}
    BulkWriteJournal &journal() { return journal_; }
    // The journal's error text is dropped here; the caller learns just whether it succeeded.
    bool done() override {
        std::string error;
        return journal_.done(error);
    }

private:
    // Held by value, so the journal lives as long as the record handed to the bulk write.
    BulkWriteJournal journal_;
};

// The work in the user's words, from its restore point's label: "Before pupil import from CSV file"
// gives "the pupil import from CSV file".
std::string workWords(const BackupTypeGlobals &types, std::string_view backupType) {
    // An unknown type, or one without a label, leaves the label empty and ends in the general
    // wording below.
    const auto index = BackupTypeIndex(types.BackupTypeTags, backupType);
    std::string label = index && static_cast<std::size_t>(*index) < types.BackupTypeLabels.size()
                            ? types.BackupTypeLabels[static_cast<std::size_t>(*index)]
                            : std::string();
    // Searching back from position 0 tests the start of the label alone, and 7 is the length of
    // "Before " with its space.
    if (label.rfind("Before ", 0) == 0) label.erase(0, 7);
    return label.empty() ? "a change of the pupil data" : "the " + label;
}

}  // namespace

// The callbacks copy parts but hold ui by reference, so ui must outlive the returned steps.
BulkWriteSteps standardBulkWriteSteps(LiveFileParts parts, ui::UserInterface &ui,
                                      std::function<bool()> confirmExclusiveUse) {
    BulkWriteSteps steps;
    steps.confirmExclusiveUse = std::move(confirmExclusiveUse);
    // backupType names the occasion, while the scope stays the pupil data whichever type is given.
    steps.createRestorePoint = [parts, &ui](std::string_view backupType, std::string &archivePath) {
        return CreateRestorePointOfType(parts.restorePoint, ui, backupType, TTarloBackupType::BCK_PUPILDATA,
                                        &archivePath);
    };
    steps.putBackRestorePoint = [parts, &ui](const std::string &archivePath) {
        const std::string file = std::filesystem::path(archivePath).filename().string();
        ui::ProgressScope shown(ui.progress(), {.caption = "Restoring from " + file,
                                                .status = "Please wait while the data are put back as they were ..."});
        // The failed write may have left tables it cannot flush (a full disk): they are let go of
        // whatever their state, for the restore point replaces them.
        ReleaseAllDataModules(parts.restorePoint.modules);
        std::string error;
        if (PutBackRestorePoint(parts.restorePoint.archive.folders.DataDirectory, archivePath,
                                TTarloBackupType::BCK_PUPILDATA, error))
            return true;
        ui.inform(ui::MessageKind::Error, "The data could not be put back from the restore point " + file + ": " +
                                              error);
        return false;
    };
    // Must succeed before the work starts: a null result means that nothing was journalled and the
    // caller must not write. A name given by the caller takes precedence over the restore point's
    // label.
    steps.recordUndo = [parts, &ui](std::string_view backupType, const std::string &archivePath,
                                    std::string_view named) -> std::unique_ptr<UndoRecord> {
        const RestorePointArchiveParts &archive = parts.restorePoint.archive;
        auto record = std::make_unique<JournalRecord>(archive.folders.DataDirectory);
        const std::string work =
            named.empty() ? workWords(parts.restorePoint.backupTypes, backupType) : std::string(named);
        JournalEntry entry;
        // User and computer are optional; without either one, the entry carries just the kind and
        // the description.
        if (parts.user && parts.computer) {
            entry = bulkWriteEntry("BulkWrite", work, *parts.user, *parts.computer);
        } else {
            entry.kind = "BulkWrite";
            entry.description = work;
        }
        // Ties the entry to its archive and must be set before begin writes the entry.
        entry.restorePoint = archivePath;
        entry.restorePointScope = TTarloBackupType::BCK_PUPILDATA;
        entry.areas = daPupilData | daAudit;
        std::string error;
        if (record->journal().begin(entry, error)) return record;
        ui.inform(ui::MessageKind::Error, "TARLO cannot record in its data folder the work it is about to do, so it "
                                          "has not started it: " +
                                              error + "\r\rNothing has been changed.");
        return nullptr;
    };
    return steps;
}

}  // namespace tarlo::core
