// Errors that escape an event handler or a slot reach the crash handler: a crash log in the data
// tree's Support folder and a message to the user; the program goes on.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include "platform/qt/TarloApplication.h"
#include "core/CrashReport.h"
#include "StartupTestSupport.h"

namespace tarlo::shell::test {
namespace {

using core::CrashDetails;
using core::CrashReporter;
using qt::TarloApplication;
using ::tarlo::test::ScriptedUserInterface;

class Thrower : public QObject {
public:
    int delivered = 0;
    bool event(QEvent *e) override {
        if (e->type() == QEvent::User) throw std::runtime_error("The handler broke");
        if (e->type() == QEvent::Type(QEvent::User + 1)) {
            ++delivered;
            return true;
        }
        return QObject::event(e);
    }
};

std::vector<std::string> logsIn(const std::string &folder) {
    std::vector<std::string> out;
    if (fs::is_directory(folder))
        for (const auto &e : fs::directory_iterator(folder)) out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

class CrashHandler : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(box.at("tree/Support"));
        ctx.folders.SupportFolder = box.at("tree/Support");
        ctx.computer.ComputerName = "ROOM-12";
        TarloApplication::instance()->setCrashHandler([this](const CrashDetails &d) { reporter.report(d, &ui); });
    }
    void TearDown() override { TarloApplication::instance()->setCrashHandler({}); }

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
    EXPECT_EQ(fs::status(logs[0]).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.lastMessage().kind, ui::MessageKind::Error);
    EXPECT_EQ(ui.lastMessage().text, CrashReporter::messageText({"The handler broke", {}, {}}, logs[0]));
}

TEST_F(CrashHandler, AnErrorInASlotIsCaughtToo) {
    int after = 0;
    QTimer::singleShot(0, [] { throw std::logic_error("The slot broke"); });
    QTimer::singleShot(0, [&after] { ++after; });
    QCoreApplication::processEvents();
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
    EXPECT_EQ(logsIn(ctx.folders.SupportFolder).size(), 2u);

    ctx.folders.SupportFolder.clear();
    fs::create_directories(box.at("fallback"));
    QCoreApplication::postEvent(&t, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_EQ(logsIn(box.at("fallback")).size(), 1u);
    EXPECT_EQ(ui.messages().size(), 3u);
}

}  // namespace
}  // namespace tarlo::shell::test
