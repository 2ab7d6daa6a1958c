#pragma once
// What the backup tests set up again and again over a started, locked demo tree: a manual backup
// written into a folder as the backup window's OK writes it, and the restore window's logic as the
// window opens it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "backup/Backup.h"
#include "backup/BackupContext.h"
#include "backup/RestoreBackup.h"
#include "tests/core/archive/ArchiveTestSupport.h"

namespace tarlo::backup::test {

// A manual backup into `folder` (made first when it is not there) at the tests' fixed clock;
// false when OK refused it.
inline bool backUpInto(core::test::LockedTree &t, const std::string &folder) {
    std::filesystem::create_directories(folder);
    Backup b(backupParts(t.ctx, t.ui), t.ui, core::test::fixedClock());
    b.FormShow();
    b.folder = folder;
    return b.bbOKClick();
}

// The restore window's logic over the tree: created and, when that succeeded, shown.
struct OpenedRestore {
    explicit OpenedRestore(core::test::LockedTree &t) : logic(restoreParts(t.ctx, t.ui), t.ui) {
        created = logic.FormCreate();
        if (created) logic.FormShow();
    }
    RestoreBackup logic;
    bool created = false;
};

}  // namespace tarlo::backup::test
