#pragma once
// A started installation on a demo tree with the system lock held, and the command-line archive
// tools that read back what the archiver wrote.

#include <cstdio>
#include <functional>
#include <string>

#include "core/archive/RestorePoint.h"
#include "core/lock/SystemLock.h"
#include "tests/shell/StartupTestSupport.h"
#include "tests/support/Command.h"
#include "tests/support/DataTreeState.h"

namespace tarlo::core::test {

// What a command prints, its errors included.
inline std::string run(const std::string &command, int *status = nullptr) {
    return tarlo::test::runCommand(command + " 2>&1", status);
}

using tarlo::test::shellQuoted;

struct LockedTree {
    // `beforeStart` runs on the tree before the program starts on it (a small disk mounted over it).
    explicit LockedTree(mkdemo::InstallType type = mkdemo::InstallType::School,
                        const std::function<void(shell::test::StartupTree &)> &beforeStart = {})
        : tree(type), ctx(tree.app()) {
        if (beforeStart) beforeStart(tree);
        shell::MainFormStartup startup(ctx, startupUi, tree.startupOptions());
        started = startup.FormCreate();
        locked = started && TarloLockExclusive(core::systemLockParts(ctx), startupUi, "Tests");
    }
    ~LockedTree() {
        if (locked) TarloUnlockExclusive(core::systemLockParts(ctx), startupUi);
    }

    // Archives in a folder, by name.
    std::vector<std::string> archives(const std::string &folder) const {
        std::vector<std::string> out;
        for (const auto &e : std::filesystem::directory_iterator(folder))
            if (e.path().extension() == ".zip") out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    // The live file of a relative path, found without regard to the letter case of its name.
    static std::string livePath(const LockedTree &t, const std::string &relative) {
        const std::filesystem::path want = std::filesystem::path(t.tree.root()) / relative;
        std::string lowerWant = want.filename().string();
        for (char &ch : lowerWant) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        for (const auto &e : std::filesystem::directory_iterator(want.parent_path())) {
            std::string name = e.path().filename().string();
            for (char &ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            if (name == lowerWant) return e.path().string();
        }
        return want.string();
    }

    shell::test::StartupTree tree;
    AppContext ctx;
    tarlo::test::ScriptedUserInterface startupUi;
    tarlo::test::ScriptedUserInterface ui;
    bool started = false;
    bool locked = false;
};

// Flips one bit of the first entry's CRC in its local and its central header alike, so that the
// archive stays consistent and only reading the entry to its end finds the fault.
inline void damageFirstCrc(const std::string &zip) {
    std::string bytes = shell::test::readBytes(zip);
    bytes[14] = static_cast<char>(bytes[14] ^ 1);
    const auto central = bytes.find(std::string("PK\x01\x02", 4));
    bytes[central + 16] = static_cast<char>(bytes[central + 16] ^ 1);
    shell::test::writeBytes(zip, bytes);
}

inline RestorePointOptions fixedClock(LocalDateTime t = {2011, 3, 7, 9, 5, 3}) {
    RestorePointOptions o;
    o.clock = [t] { return t; };
    return o;
}

// A restore point of the tree's data by the fixed clock, as a backup of that kind names it; its
// archive's path (empty, with the test failed, when it could not be made).
inline std::string takeRestorePoint(LockedTree &t, const char *name = "ManualFull",
                                    TTarloBackupType kind = TTarloBackupType::BCK_PUPILDATA) {
    std::string archive;
    EXPECT_TRUE(CreateRestorePoint(core::restorePointParts(t.ctx), t.ui, name, kind, &archive, fixedClock()))
        << t.ui.lastMessage().text;
    return archive;
}

}  // namespace tarlo::core::test
