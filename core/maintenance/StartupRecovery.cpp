#include "core/maintenance/StartupRecovery.h"

#include <filesystem>

#include "core/AppContext.h"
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
        steps.putBack = [this](const JournalEntry &entry) {
            const std::string file = fs::path(entry.restorePoint).filename().string();
            ReplaceRequest request;
            request.archivePath = entry.restorePoint;
            request.kind = entry.restorePointScope;
            request.verifyCaption = "Verifying " + file;
            request.verifyStatus = "Please wait while archive is verified ...";
            request.extractCaption = "Restoring from " + file;
            request.extractStatus = "Please wait while the backup is restored ...";
            request.description = "putting back the restore point made before " + entry.description;
            return ReplaceLiveFiles(parts_.live, ui_, request) == ReplaceOutcome::Replaced;
        };
        steps.reindex = [this](TDataAreas areas) {
            return ReindexDatabase(parts_.tables, ui_, areas, "Reindexing database files");
        };
        RecoverInterruptedBulkWrites(root(), steps, notes_);
    }

    const std::vector<IndexOutOfStep> outOfStep =
        findIndexesOutOfStep(parts_.tables.folders, parts_.tables.tablePassword);
    if (!outOfStep.empty()) {
        const bool free = lock();
        for (const IndexOutOfStep &o : outOfStep) {
            const std::string table = fs::path(o.table).filename().string();
            int counter = 0;
            if (free && ReindexTableList(parts_.tables.tablePassword, ui_, {o.index}, 0, counter)) {
                notes_.paragraphs.push_back("The index of the table " + table + " did not match the table (" + o.what +
                                            "). TARLO has rebuilt it.");
            } else {
                notes_.problem = true;
                notes_.paragraphs.push_back("The index of the table " + table + " does not match the table (" +
                                            o.what +
                                            "), and TARLO could not rebuild it now. Please reindex the data when no "
                                            "one else is using TARLO.");
            }
        }
    }
    unlock();
    if (!notes_.empty()) ui_.inform(notes_.problem ? MessageKind::Warning : MessageKind::Information, notes_.message());
}

}  // namespace tarlo::core
