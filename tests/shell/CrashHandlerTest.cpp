// Errors that escape an event handler or a slot reach the crash handler: a crash log in the data
// tree's Support folder and a message to the user; the program goes on.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/dbf/cursor/Cursor.h"
#include "platform/qt/TarloApplication.h"
#include "core/CrashReport.h"
#include "StartupTestSupport.h"

namespace tarlo::shell::test {
namespace {

using core::CrashDetails;
using core::CrashReporter;
using qt::TarloApplication;
using ::tarlo::test::ScriptedUserInterface;

// Sends errors out of event handlers and zero-delay timer slots and checks what CrashReporter
// leaves behind: log files in a folder and messages on a scripted user interface. The fixture sets
// a handler on the application object that passes the details to the reporter, so a test has only
// to post an event or start a timer, run processEvents, and read the folder and the messages.
// Thrower supplies both a failing event (User) and a harmless one (User + 1) that is counted, to
// show that delivery continues after an error.
class Thrower : public QObject {
public:
    int delivered = 0;
    bool event(QEvent *e) override {
        // The exception leaves event() and unwinds through Qt's delivery code; processEvents
        // returns normally in the tests only if the application object catches it on the way.
        if (e->type() == QEvent::User) throw std::runtime_error("The handler broke");
        if (e->type() == QEvent::Type(QEvent::User + 1)) {
            ++delivered;
            return true;
        }
        return QObject::event(e);
    }
};

// A missing folder gives an empty list, so a count taken before the first log is simply 0. The
// sort is needed because directory_iterator promises no order.
std::vector<std::string> logsIn(const std::string &folder) {
    std::vector<std::string> out;
    if (fs::is_directory(folder))
        for (const auto &e : fs::directory_iterator(folder)) out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

class CrashHandler : public testing::Test {
protected:
    // Needs a TarloApplication to exist already, as instance() is used at once. The folder is made
    // and set before the handler, so the first error already finds somewhere to log.
    void SetUp() override {
        fs::create_directories(box.at("tree/Support"));
        ctx.folders.SupportFolder = box.at("tree/Support");
        ctx.computer.ComputerName = "ROOM-12";
        TarloApplication::instance()->setCrashHandler([this](const CrashDetails &d) { reporter.report(d, &ui); });
    }
    // The handler captures this fixture, while the application object outlives it; left in place,
    // it would call into a destroyed fixture at the next error.
    void TearDown() override { TarloApplication::instance()->setCrashHandler({}); }

    // Declared first because ctx and the reporter are built from its paths; members are
    // initialised in the order of declaration.
    Sandbox box;
    core::AppContext ctx{box.at("app")};
    ScriptedUserInterface ui;
    // A fixed moment: two crashes in it must still give two logs.
    CrashReporter reporter{core::crashReportParts(ctx), box.at("fallback"),
                           [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1304164800)); }};
};

TEST_F(CrashHandler, AnErrorInAnEventHandlerIsLoggedAndShownAndTheProgramGoesOn) {
    Thrower t;
    t.setObjectName("pupilWindow");
    // Both events are queued before any is delivered, so the harmless one is already waiting when
    // the first throws. Qt takes ownership of posted events, hence the new without a delete.
    QCoreApplication::postEvent(&t, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&t, new QEvent(QEvent::Type(QEvent::User + 1)));
    QCoreApplication::processEvents();

    EXPECT_EQ(t.delivered, 1) << "the next event is delivered as usual";
    const auto logs = logsIn(ctx.folders.SupportFolder);
    ASSERT_EQ(logs.size(), 1u);
    const std::string log = readBytes(logs[0]);
    EXPECT_NE(log.find("Error: The handler broke"), std::string::npos) << log;
    EXPECT_NE(log.find("Error type: std::runtime_error"), std::string::npos) << log;
    EXPECT_NE(log.find("Where: event User to QObject 'pupilWindow'"), std::string::npos) << log;
    EXPECT_NE(log.find("Computer: ROOM-12"), std::string::npos) << log;
    // Masked with all permission bits and compared for equality, so any right for group or others
    // fails the test, not just a missing right of the owner.
    EXPECT_EQ(fs::status(logs[0]).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.lastMessage().kind, ui::MessageKind::Error);
    // The expected text is built with the other two details empty: the message depends on the
    // error text and the log's path alone.
    EXPECT_EQ(ui.lastMessage().text, CrashReporter::messageText({"The handler broke", {}, {}}, logs[0]));
}

TEST_F(CrashHandler, AnErrorInASlotIsCaughtToo) {
    int after = 0;
    QTimer::singleShot(0, [] { throw std::logic_error("The slot broke"); });
    QTimer::singleShot(0, [&after] { ++after; });
    QCoreApplication::processEvents();
    // A second round gives the counting timer its turn even if the throw cut the first one short.
    QCoreApplication::processEvents();
    EXPECT_EQ(after, 1);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_NE(ui.lastMessage().text.find("The slot broke"), std::string::npos);
    EXPECT_EQ(logsIn(ctx.folders.SupportFolder).size(), 1u);
}

TEST_F(CrashHandler, EveryCrashHasItsOwnLogAndBeforeTheDataTreeTheyGoToThePrivateFolder) {
    Thrower t;
    QCoreApplication::postEvent(&t, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&t, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    // The reporter's clock stands still, so a log name made from the time alone would let the
    // second crash overwrite the first and leave 1 file.
    EXPECT_EQ(logsIn(ctx.folders.SupportFolder).size(), 2u);

    // The reporter was built while the folder was still set, so it has to look the folder up at
    // each report for this change to take effect.
    ctx.folders.SupportFolder.clear();
    fs::create_directories(box.at("fallback"));
    QCoreApplication::postEvent(&t, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_EQ(logsIn(box.at("fallback")).size(), 1u);
    EXPECT_EQ(ui.messages().size(), 3u);
}

// An error of a write the file system refused: the real table opened for writing on a file
// system mounted read-only (root may write any file, so a read-only mode alone would not stop the
// tests, which run as root). Empty, with the reason, when no file system can be mounted here.
std::string refusedWriteOfAReadOnlyTable(const Sandbox &box, std::string &skipped) {
    const std::string mount = box.at("mount");
    fs::create_directories(mount);
    // Mounted writable at first, because the table has to be created before the remount can refuse
    // writes to it.
    if (std::system(("mount -t tmpfs -o size=1m tmpfs " + mount + " 2>/dev/null").c_str()) != 0) {
        skipped = "a tmpfs cannot be mounted here (the test needs root)";
        return {};
    }
    std::string what;
    dbf::Cursor::create(mount + "/Classes.dbf", {{"CLASS", dbf::FieldType::Character, 10, 0}});
    if (std::system(("mount -o remount,ro " + mount).c_str()) == 0) {
        try {
            // The cursor lives inside the try block, so it is gone before umount; an open file
            // would keep the file system busy.
            dbf::Cursor c;
            c.open(mount + "/Classes.dbf", {});
            c.append();
            c.setField("CLASS", dbf::Value::text("4B"));
            c.post();
        } catch (const std::exception &e) {
            what = e.what();
        }
    } else {
        skipped = "the tmpfs cannot be made read-only";
    }
    std::system(("umount " + mount).c_str());
    return what;
}

// A write refused for want of rights or room is no crash: the user is told what stopped it and
// what to do, with no crash log; any other error is still a crash.
TEST_F(CrashHandler, ARefusedWriteOrAFullDiskIsToldAsSuchNotAsACrash) {
    std::string skipped;
    const std::string readOnly = refusedWriteOfAReadOnlyTable(box, skipped);
    struct Case {
        std::string what;
        const char *says;  // nullptr: the crash box
    };
    // strerror supplies the system's own wording for each code. EACCES and EPERM count as missing
    // rights, ENOSPC and EDQUOT as missing room; EIO also comes from a file operation but stays a
    // crash.
    std::vector<Case> cases = {
        {"Opening /data/Data/PPD/2011.dbf failed: " + std::string(std::strerror(EACCES)), "may not write"},
        {"Writing /data/Data/PPD/2011.NSX failed: " + std::string(std::strerror(EPERM)), "may not write"},
        {"Writing /data/Data/IMP/INTERIM.NSX failed: " + std::string(std::strerror(ENOSPC)), "disk holding the TARLO"},
        {"Flushing /data/Data/AUD/History_2011.dbf failed: " + std::string(std::strerror(EDQUOT)),
         "disk holding the TARLO"},
        {"Reading /data/Data/PPD/2011.dbf failed: " + std::string(std::strerror(EIO)), nullptr},
        {"The handler broke", nullptr},
    };
    if (!readOnly.empty()) cases.push_back({readOnly, "may not write"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Logs pile up over the cases, so each case is measured against the count just before it:
        // one more for a crash, none for a refused write.
        const std::size_t before = logsIn(ctx.folders.SupportFolder).size();
        // Capturing c by reference holds because the timer fires in the processEvents of this same
        // pass.
        QTimer::singleShot(0, [&c] { throw std::runtime_error(c.what); });
        QCoreApplication::processEvents();
        ASSERT_FALSE(ui.messages().empty());
        EXPECT_EQ(ui.lastMessage().kind, ui::MessageKind::Error);
        EXPECT_NE(ui.lastMessage().text.find(c.what), std::string::npos) << ui.lastMessage().text;
        const bool crash = c.says == nullptr;
        EXPECT_EQ(ui.lastMessage().text.find("unexpected error") != std::string::npos, crash) << ui.lastMessage().text;
        if (!crash) EXPECT_NE(ui.lastMessage().text.find(c.says), std::string::npos) << ui.lastMessage().text;
        EXPECT_EQ(logsIn(ctx.folders.SupportFolder).size(), before + (crash ? 1 : 0));
    }
    // Checked last, so the written-out cases have run even where nothing can be mounted. An empty
    // text with a reason is a skip; an empty text without one means the write succeeded, which is
    // a failure.
    if (readOnly.empty()) {
        if (!skipped.empty()) GTEST_SKIP() << "the read-only file system case did not run: " << skipped;
        ADD_FAILURE() << "a write to a read-only file system went through";
    }
}

}  // namespace
}  // namespace tarlo::shell::test
