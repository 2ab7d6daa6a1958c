// Another program instance for the start-up tests. It says what it did on standard output, then
// holds on until its standard input ends (or, for the single instance, until it is asked to
// show itself).
//
//   tarlo_shell_test_helper hold-lock <program folder> <reason> <computer> <forename> <surname>
//       takes the system lock as a user of another computer would
//   tarlo_shell_test_helper lock-record <table file> <password>
//       holds the first record's lock of a table (Counter.dbf)
//   tarlo_shell_test_helper single-instance <private folder>
//       "first" and, when a later start asks it to show itself, "shown"; or "second" and exit 0
//       when the request was delivered

#include <iostream>
#include <string>

#include <QCoreApplication>
#include <QTimer>

#include "core/AppContext.h"
#include "core/DataPaths.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/lock/SystemLock.h"
#include "shell/app/SingleInstance.h"
#include "tests/support/ScriptedUserInterface.h"

namespace {

void waitForEndOfInput() {
    for (std::string line; std::getline(std::cin, line);) {}
}

int holdLock(char **argv) {
    using namespace tarlo::core;
    AppContext ctx(argv[2]);
    std::string message;
    if (!ReadDataDirectory(ctx, message)) {
        std::cout << "failed " << message << std::endl;
        return 1;
    }
    ctx.computer.ComputerName = argv[4];
    ctx.user.CurrentUserForename = argv[5];
    ctx.user.CurrentUserSurname = argv[6];
    tarlo::test::ScriptedUserInterface ui;
    if (!TarloLockExclusive(tarlo::core::systemLockParts(ctx), ui, argv[3])) {
        std::cout << "failed" << std::endl;
        return 1;
    }
    std::cout << "locked" << std::endl;
    waitForEndOfInput();
    return 0;
}

int lockRecord(char **argv) {
    tarlo::dbf::Cursor c;
    tarlo::dbf::CursorOptions o;
    o.password = argv[3];
    c.open(argv[2], o);
    c.first();
    if (!c.lockRecord(0, 0)) {
        std::cout << "failed" << std::endl;
        return 1;
    }
    std::cout << "locked" << std::endl;
    waitForEndOfInput();
    return 0;
}

int singleInstance(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    tarlo::shell::SingleInstance instance(QString::fromLocal8Bit(argv[2]), QStringLiteral("Tarlo"));
    if (!instance.claim()) {
        std::cout << "second" << std::endl;
        return instance.askFirstToShow() ? 0 : 3;
    }
    std::cout << "first" << std::endl;
    QObject::connect(&instance, &tarlo::shell::SingleInstance::showRequested, &app, [&app] {
        std::cout << "shown" << std::endl;
        app.quit();
    });
    QTimer::singleShot(30000, &app, [&app] { app.exit(4); });
    return app.exec();
}

}  // namespace

int main(int argc, char **argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "hold-lock" && argc == 7) return holdLock(argv);
        if (mode == "lock-record" && argc == 4) return lockRecord(argv);
        if (mode == "single-instance" && argc == 3) return singleInstance(argc, argv);
    } catch (const std::exception &e) {
        std::cout << "failed " << e.what() << std::endl;
        return 1;
    }
    std::cerr << "usage: see the comment at the top of ShellTestHelper.cpp\n";
    return 2;
}
