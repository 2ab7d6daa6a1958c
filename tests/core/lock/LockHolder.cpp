// Another program instance for the system-lock tests. It reads the program folder's TARLO.INI,
// takes the system lock over all areas with the reason and user given, says "locked" (or
// "failed"), then obeys one command a line: "probe" (answers "free" or "held"), "release"
// (answers "released"). At the end of its input it exits without releasing, as a program that
// dies would.
//
//   tarlo_lock_holder <program folder> <reason> <computer> <forename> <surname> <telephone> <email>

#include <iostream>
#include <string>

#include "core/AppContext.h"
#include "core/DataPaths.h"
#include "core/lock/SystemLock.h"
#include "tests/support/ScriptedUserInterface.h"

int main(int argc, char **argv) {
    using namespace tarlo::core;
    if (argc != 8) {
        std::cerr << "usage: tarlo_lock_holder folder reason computer forename surname telephone email\n";
        return 2;
    }
    AppContext ctx(argv[1]);
    std::string message;
    if (!ReadDataDirectory(ctx, message)) {
        std::cout << "failed " << message << std::endl;
        return 1;
    }
    ctx.computer.ComputerName = argv[3];
    ctx.user.CurrentUserForename = argv[4];
    ctx.user.CurrentUserSurname = argv[5];
    ctx.user.CurrentUserTelephone = argv[6];
    ctx.user.CurrentUserEmail = argv[7];

    tarlo::test::ScriptedUserInterface ui;  // nothing is expected to be asked
    try {
        if (!LockForExclusiveUse(tarlo::core::exclusiveUseParts(ctx), ui, daAll, argv[2])) {
            std::cout << "failed" << std::endl;
            return 1;
        }
    } catch (const std::exception &e) {
        std::cout << "failed " << e.what() << std::endl;
        return 1;
    }
    std::cout << "locked" << std::endl;

    for (std::string line; std::getline(std::cin, line);) {
        if (line == "probe") {
            std::cout << (isTarloLockFree(ctx.folders) ? "free" : "held") << std::endl;
        } else if (line == "release") {
            TarloUnlockExclusive(tarlo::core::systemLockParts(ctx), ui);
            std::cout << (ui.messages().empty() ? "released" : "failed " + ui.lastMessage().text) << std::endl;
        }
    }
    return 0;
}
