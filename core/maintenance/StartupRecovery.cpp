#include "core/maintenance/StartupRecovery.h"

#include <filesystem>

#include "core/AppContext.h"
#include "core/archive/PutBackRestorePoint.h"
#include "core/dbf/DbfError.h"
#include "core/maintenance/IndexCheck.h"
#include "core/ui/UserInterface.h"

namespace tarlo::core {

namespace fs = std::filesystem;
using ui::MessageKind;

StartupRecoveryParts startupRecoveryParts(AppContext &ctx) {
    return {exclusiveUseParts(ctx), liveFileParts(ctx), tableMaintenanceParts(ctx)};
}

StartupRecovery::~StartupRecovery() { unlock(); }

bool StartupRecovery::lock() {
    // Every table free of other users: what the recovery changes, they must not be reading.
    if (!locked_) locked_ = LockForExclusiveUse(parts_.exclusive, ui_, daAll, kRecoveryLockReason);
    return locked_;
}

void StartupRecovery::unlock() {
    if (!locked_) return;
    locked_ = false;
    TarloUnlockExclusive(parts_.exclusive.lock, ui_);
    CloseAllDataModules(parts_.exclusive.modules);
}

bool StartupRecovery::beforeLoad() {
    const std::vector<JournalEntry> interrupted = interruptedWork(root());
    if (interrupted.empty()) {
        // Leftovers alone: only the lock is needed, and nothing is said when another start has it.
        if (FindLeftovers(root()).empty()) return true;
        if (!TarloLockExclusive(parts_.exclusive.lock, ui_, kRecoveryLockReason)) return true;
        locked_ = true;
        RecoverInterruptedSwaps(root(), notes_);
        return true;
    }
    if (!lock()) {
        ui_.inform(MessageKind::Error,
                   "TARLO was stopped during " + interruptedWorkText(interrupted.front()) +
                       ", and the data must be put right before anyone works on them. TARLO cannot do that while "
                       "other users are using it.\r\rPlease ask everyone to close TARLO, then start it again.");
        return false;
    }
    RecoverInterruptedSwaps(root(), notes_);
    if (notes_.problem && !interruptedWork(root()).empty()) {
        ui_.inform(MessageKind::Error, notes_.message());
        return false;
    }
    return true;
}

void StartupRecovery::afterLoad() {
    if (!interruptedWork(root()).empty() && lock()) {
        BulkWriteRecoverySteps steps;
        steps.putBack = [this](const JournalEntry &entry, std::string &why) {
            // Not the restore from backup: that one first makes a restore point of what it
            // replaces and unpacks a staging copy of the whole archive, for which the disk the
            // interrupted write may have filled has no room.
            const std::string file = fs::path(entry.restorePoint).filename().string();
            ui::ProgressScope shown(ui_.progress(),
                                    {.caption = "Restoring from " + file,
                                     .status = "Please wait while the data are put back as they were ..."});
            ReleaseAllDataModules(parts_.exclusive.modules);
            return PutBackRestorePoint(root(), entry.restorePoint, entry.restorePointScope, why);
        };
        steps.reindex = [this](TDataAreas areas) {
            // A restore point holds each table with its index, so what was put back is in step:
            // each index is verified and only one found wrong rebuilt, which also needs no room
            // on a disk the interrupted write may have filled.
            return ReindexDatabase(parts_.tables, ui_, areas, "Reindexing database files", IndexWork::RepairWrong);
        };
        RecoverInterruptedBulkWrites(root(), steps, notes_);
    }

    // Tables nothing has written to since the last start found them sound have only their counts
    // compared; the others are walked whole.
    const SoundIndexes known = readSoundIndexes(root());
    SoundIndexes sound;
    const std::vector<IndexOutOfStep> outOfStep =
        findIndexesOutOfStep(parts_.tables.folders, parts_.tables.tablePassword,
                             daPupilData | daAudit | daComparative | daLookup | daSettings, &known, &sound);
    if (!outOfStep.empty()) {
        const bool free = lock();
        for (const IndexOutOfStep &o : outOfStep) {
            const std::string table = fs::path(o.table).filename().string();
            std::string why;
            if (free) {
                try {
                    // Only the tags found wrong are rebuilt; found sound now (another user's
                    // write seen half-way by the look without the lock), nothing is written.
                    const bool mended = !RepairTableIndex(o.table, parts_.tables.tablePassword).empty();
                    // Just rebuilt, it is recorded only once its time is settled: the next start walks it.
                    if (const auto files = checkedFilesOf(o.table, o.index); files && isSettled(*files, settledTime()))
                        sound[fs::path(o.table).lexically_relative(root()).generic_string()] = *files;
                    if (mended)
                        notes_.paragraphs.push_back("The index of the table " + table + " did not match the table (" +
                                                    o.what + "). TARLO has rebuilt it.");
                    continue;
                } catch (const dbf::DbfError &e) {
                    why = std::string(": ") + e.what();
                }
            } else if (!checkTableIndex(o.table, parts_.tables.tablePassword)) {
                // Seen while another user was writing to the table, and in step a moment later:
                // nothing to tell.
                continue;
            }
            notes_.problem = true;
            notes_.paragraphs.push_back("The index of the table " + table + " does not match the table (" + o.what +
                                        "), and TARLO could not rebuild it now" + why +
                                        ". Please reindex the data when no one else is using TARLO.");
        }
    }
    // Best effort: without the record the next start walks every index again.
    if (sound != known) writeSoundIndexes(root(), sound);
    unlock();
    if (!notes_.empty()) ui_.inform(notes_.problem ? MessageKind::Warning : MessageKind::Information, notes_.message());
}

}  // namespace tarlo::core
