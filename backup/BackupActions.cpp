/*
 * Connects four menu actions to the backup, restore and guest data dialogs. Each handler builds a
 * fresh logic object, hands it to a function from BackupWindows that shows the dialog, and acts on
 * the answer where one matters. The handlers hold copies of the parts and windows but only a
 * reference to the user interface, which must outlive them.
 */
#include "backup/BackupActions.h"

#include <memory>

#include <QDialog>
#include <QDir>

#include "backup/Backup.h"
#include "backup/BackupContext.h"
#include "backup/ImpExpGuestData.h"
#include "backup/RestoreBackup.h"
#include "backup/TfmBackup.h"
#include "backup/TfmImpExpGuestData.h"
#include "backup/TfmRestorebackup.h"
#include "core/AppContext.h"
#include "core/ui/UserInterface.h"
#include "core/actions/ActionRegistry.h"

namespace tarlo::backup {

namespace {

// Fills only what the caller left empty, so replacements stay in place. The parent is asked for
// each time a dialog opens, not here.
void fillDialogs(BackupWindows &w) {
    if (!w.runBackup)
        w.runBackup = [p = w.parent](Backup &logic) {
            TfmBackup dialog(logic, p ? p() : nullptr);
            return dialog.exec() == QDialog::Accepted;
        };
    if (!w.runRestore)
        w.runRestore = [p = w.parent](RestoreBackup &logic) {
            TfmRestorebackup dialog(logic, p ? p() : nullptr);
            return dialog.exec() == QDialog::Accepted;
        };
    if (!w.runGuestData)
        w.runGuestData = [p = w.parent](ImpExpGuestData &logic) {
            TfmImpExpGuestData dialog(logic, p ? p() : nullptr);
            return dialog.exec() == QDialog::Accepted;
        };
    if (w.homeFolder.empty()) w.homeFolder = QDir::homePath().toStdString();
}

}  // namespace

void registerBackupActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                           BackupWindows windows) {
    // Must come before the handlers below, which copy the windows as they are at that moment.
    fillDialogs(windows);
    // What the windows below work on, built once: references to the program's folders, settings and
    // tables, and what makes a restore point or replaces the live files over them.
    const BackupParts forBackup = backupParts(ctx, ui);
    const RestoreParts forRestore = restoreParts(ctx, ui);

    actions.setHandler("acBackup", [forBackup, &ui, windows] {
        Backup logic(forBackup, ui);
        windows.runBackup(logic);
    });

    // The restore dialog is made before the lock is asked for, and shown only once it is held.
    auto pending = std::make_shared<std::unique_ptr<RestoreBackup>>();
    actions.setHandler(
        "acBackupRestore",
        [windows, pending] {
            if (!*pending) return;
            // Moving it out empties the shared slot, so the logic is destroyed after this run and
            // cannot be used for a second one.
            std::unique_ptr<RestoreBackup> logic = std::move(*pending);
            logic->FormShow();
            windows.runRestore(*logic);
        },
        [forRestore, &ui, windows, pending] {
            *pending = std::make_unique<RestoreBackup>(forRestore, ui, windows.configureMainMenus);
            // When FormCreate fails, the slot is emptied, the program is ended if the caller gave
            // a way to, and false keeps the restore from going on.
            if ((*pending)->FormCreate()) return true;
            pending->reset();
            if (windows.terminate) windows.terminate();
            return false;
        });

    actions.setHandler("acExportSystem", [forRestore, &ui, windows] {
        ImpExpGuestData logic(forRestore, ui, GuestDataMode::Export, windows.homeFolder, windows.configureMainMenus);
        logic.FormCreate();
        logic.FormShow();
        windows.runGuestData(logic);
    });

    actions.setHandler("acImportSystem", [forRestore, &ui, windows] {
        ImpExpGuestData logic(forRestore, ui, GuestDataMode::Import, windows.homeFolder, windows.configureMainMenus);
        logic.FormCreate();
        logic.FormShow();
        // Only an import closed with OK goes on to the message and the end of the program; the
        // message comes first so that it can still be read.
        if (!windows.runGuestData(logic)) return;
        ui.inform(ui::MessageKind::Information, kGuestImportRestartText);
        if (windows.terminate) windows.terminate();
    });
}

}  // namespace tarlo::backup
