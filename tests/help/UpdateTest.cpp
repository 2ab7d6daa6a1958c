// The update check against a local HTTPS server with a certificate made for the test: every
// answer of the server, the settings it records, and the manual route. Nothing is downloaded
// but the manifest.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>

#include "core/AppContext.h"
#include "core/DataPaths.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/desktop/DesktopOpener.h"
#include "tests/support/EditedDialogCases.h"
#include "tests/support/QtTestKit.h"
#include "tests/support/ScriptedUserInterface.h"
#include "tools/tarlo-mkdemo/DemoTree.h"
#include "update/QtUpdateFetcher.h"
#include "update/TfmProxyInformationDialog.h"
#include "update/TfmUpdate.h"
#include "update/UpdateCheck.h"
#include "TarloTestPaths.h"

namespace tarlo::update {
namespace {

namespace fs = std::filesystem;
using test::ScriptedUserInterface;
using ui::Button;

// Stands in for the desktop so that no browser starts. It answers true for each address, so a
// check goes on as if the page had opened, and the cases read from urls what would have been
// shown.
class RecordingOpener : public core::DesktopOpener {
public:
    bool openFile(const std::string &) override { return false; }
    bool openUrl(const std::string &address) override {
        urls.push_back(address);
        return true;
    }
    std::vector<std::string> urls;
};

// The server and a demo tree, once for all cases.
class Environment {
public:
    // The steps depend on each other: the folder must exist before the certificate is written into
    // it, and the server needs the certificate, the key and the site folder on its command line. A
    // throw on the way leaves env() without an object, so the next case that asks tries again from
    // the start.
    Environment() {
        root = dir.path().toStdString();
        site = root + "/site";
        fs::create_directories(site + "/tarlo/updates/automatic");
        const std::string cert = root + "/cert.pem", key = root + "/key.pem";
        // The subjectAltName entry carries the IP address because a TLS client matches the address
        // it dialled against the certificate, and the cases dial 127.0.0.1. With -nodes the key
        // has no passphrase, so the server can load it with nobody there to type one. The single
        // quotes keep a path with spaces in one piece.
        const int made =
            std::system(("openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + key + "' -out '" + cert +
                         "' -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 " + "2>/dev/null")
                            .c_str());
        if (made != 0) throw std::runtime_error("openssl could not make the test certificate");
        // The certificate is self-signed, so the same one the server presents is also the
        // authority the fetcher must be given in SetUp.
        certificates = QSslCertificate::fromPath(QString::fromStdString(cert));
        server.start(TARLO_SYSTEM_PYTHON, {TARLO_SOURCE_DIR "/tests/help/https_server.py", QString::fromStdString(site),
                                           QString::fromStdString(cert), QString::fromStdString(key)});
        // The first line the server prints is its port. Waiting for that line also makes sure the
        // script is running before a case connects to it.
        if (!server.waitForReadyRead(20000)) throw std::runtime_error("the test server did not start");
        port = QString::fromUtf8(server.readLine()).trimmed().toInt();

        mkdemo::DemoOptions o;
        o.outDir = root + "/tree";
        o.type = mkdemo::InstallType::School;
        mkdemo::writeDemoTree(o);
    }
    ~Environment() {
        // Closing its standard input is the signal to stop; a server that has not ended after five
        // seconds is killed. This runs before the members are destroyed, so the process is ended
        // before dir removes the folder it serves from.
        server.closeWriteChannel();
        if (!server.waitForFinished(5000)) server.kill();
    }
    std::string base() const { return "https://127.0.0.1:" + std::to_string(port); }
    // Sets what the server has to offer for the next check. Empty text removes the file, which is
    // no error if it is already gone; other text replaces the whole file, and the temporary stream
    // closes at the end of the statement, so the manifest is complete on disk before a check asks
    // for it. The file stays for later cases, so each case that depends on it publishes its own.
    void publish(const std::string &manifest) const {
        const std::string file = site + "/tarlo/updates/automatic/tarlo2.inf";
        if (manifest.empty())
            fs::remove(file);
        else
            std::ofstream(file, std::ios::trunc) << manifest;
    }

    QTemporaryDir dir;
    std::string root, site;
    QList<QSslCertificate> certificates;
    QProcess server;
    int port = 0;
};

// Made on first use; main drops it after the last test, taking the server and the folder with it.
std::unique_ptr<Environment> &environment() {
    static std::unique_ptr<Environment> e;
    return e;
}

Environment &env() {
    std::unique_ptr<Environment> &e = environment();
    if (!e) e = std::make_unique<Environment>();
    return *e;
}

// A fixed today, handed to the checks as their clock. It differs from the 1 January 2011 that
// SetUp stores, so a recorded check can be told from one that left the date alone.
const dbf::Date kToday = dbf::Date::fromYmd(2011, 3, 14);

class UpdateTest : public ::testing::Test {
protected:
    // The demo tree is shared by all the cases and they write to its settings, so the four fields
    // the update code records are put back to known values here. Without that, a case would depend
    // on the ones run before it.
    void SetUp() override {
        env();
        ctx = std::make_unique<core::AppContext>(env().root + "/tree");
        std::string message;
        ASSERT_TRUE(core::ReadDataDirectory(*ctx, message)) << message;
        setLocal("LASTUPDATE", dbf::Value::date(dbf::Date::fromYmd(2011, 1, 1)));
        setLocal("UPDATING", dbf::Value::logical(false));
        setLocal("UPDSTARTED", dbf::Value::date({}));
        setLocal("LAST_VER", dbf::Value::text(""));
        fetcher.addCaCertificates(env().certificates);
    }
    // The checks work on this same table object, so it is closed here whatever state a case left
    // it in.
    void TearDown() override { ctx->dmSettings.taLocalSettings.close(); }

    core::TableComponent &local() { return ctx->dmSettings.taLocalSettings; }
    // Writes one field of the first record and closes the table again, so that a case starts its
    // check, or opens its own cursor on the file, without this edit still pending.
    void setLocal(const char *field, const dbf::Value &v) {
        local().open();
        local().first();
        local().edit();
        local().setField(field, v);
        local().post();
        local().close();
    }
    // Reopens the table to read, so the cases see what was posted to the file. The value is taken
    // before the table is closed.
    dbf::Value localField(const char *field) {
        local().open();
        local().first();
        const dbf::Value v = local().field(field);
        local().close();
        return v;
    }

    // Builds a check on the fixture's interface, opener, fetcher and table, so its effects can be
    // read there afterwards. A case that passes no confirm gets one that notes the question and
    // answers no, which keeps the manual route from flagging an update as started. That default
    // captures the fixture, so the check must not outlive it.
    UpdateCheck check(std::string address, std::function<bool(const std::string &)> confirm = {}) {
        UpdateSettings s{std::move(address), "2.3.1", "TARLO 2011", "Tarlo", "/opt/tarlo"};
        if (!confirm)
            confirm = [this](const std::string &text) {
                confirmations.push_back(text);
                return false;
            };
        return UpdateCheck({ui, opener, fetcher, local(), [] { return kToday; }, confirm}, std::move(s));
    }

    std::unique_ptr<core::AppContext> ctx;
    ScriptedUserInterface ui;
    RecordingOpener opener;
    QtUpdateFetcher fetcher{5000};
    std::vector<std::string> confirmations;
};

TEST_F(UpdateTest, AMissingManifestIsReportedOnceAndTheDateKept) {
    env().publish("");
    ui.answer(Button::Ok);
    EXPECT_EQ(check(env().base()).checkForUpdates(), UpdateOutcome::Close);
    ASSERT_EQ(ui.messages().size(), 2u);
    // Message 0 is the notice before connecting, so the report is message 1. The first 79
    // characters reach just past the carriage return, to the "It" that opens the next line.
    EXPECT_EQ(ui.messages()[1].text.substr(0, 79),
              "The required update control file cannot be found on the TARLO update server.\rIt");
    EXPECT_EQ(localField("LASTUPDATE").asDate(), dbf::Date::fromYmd(2011, 1, 1));
}

TEST_F(UpdateTest, ARefusedCheckKeepsTheDate) {
    // The manifest is a good one with the installed version, so a check that went on despite
    // Cancel would show a second message and move the date to kToday.
    env().publish("[Tarlo]\nVersion=2.3.1\n");
    ui.answer(Button::Cancel);  // the notice before connecting
    EXPECT_EQ(check(env().base()).checkForUpdates(), UpdateOutcome::Close);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(localField("LASTUPDATE").asDate(), dbf::Date::fromYmd(2011, 1, 1));
    EXPECT_TRUE(opener.urls.empty());
}

TEST_F(UpdateTest, TheSameVersionSaysSoAndRecordsTheCheck) {
    env().publish("[Tarlo]\nVersion=2.3.1\nReleased=01/03/2011\n");
    ui.answer(Button::Ok);
    EXPECT_EQ(check(env().base()).checkForUpdates(), UpdateOutcome::Close);
    ASSERT_EQ(ui.messages().size(), 2u);
    EXPECT_EQ(ui.messages()[0].helpContext, 5260);
    EXPECT_EQ(ui.messages()[1].text, "No update available; your computer is running the latest version of TARLO 2011");
    EXPECT_EQ(localField("LASTUPDATE").asDate(), kToday);
    EXPECT_TRUE(opener.urls.empty());
}

TEST_F(UpdateTest, ANewerVersionTellsWhatIsNewAndOffersTheManualPage) {
    // 2.4 is newer than the installed 2.3.1 because the second part, 4 against 3, decides before
    // the third is looked at. The two notes are expected in the message joined by a carriage
    // return.
    env().publish("[Tarlo]\nVersion=2.4\nReleased=01/03/2011\nNotes1=Faster reports\nNotes2=New graphs\n");
    ui.answer(Button::Ok).answer(Button::Ok);
    EXPECT_EQ(check(env().base()).checkForUpdates(), UpdateOutcome::Close);
    const auto m = ui.messages();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_NE(m[1].text.find("version 2.4, released 01/03/2011"), std::string::npos);
    EXPECT_NE(m[1].text.find("Faster reports\rNew graphs"), std::string::npos);
    EXPECT_NE(m[1].text.find(env().base() + "/tarlo/updates/manual/tarlo2.htm"), std::string::npos);
    // Not installed yet: the check stays due, so the prompt returns at the next start.
    EXPECT_EQ(localField("LASTUPDATE").asDate(), dbf::Date::fromYmd(2011, 1, 1));
    ASSERT_EQ(opener.urls.size(), 1u);
    EXPECT_EQ(opener.urls[0], env().base() + "/tarlo/updates/manual/tarlo2.htm");
    // The question was asked once and the default confirm answered no, which is why UPDATING is
    // still false below although the page was opened.
    ASSERT_EQ(confirmations.size(), 1u);
    EXPECT_EQ(m[3].text, "Your browser can now be closed.  To return to working with TARLO, please click the TARLO "
                         "button on your desktop's task bar.");
    EXPECT_FALSE(localField("UPDATING").asLogical());
}

TEST_F(UpdateTest, ABadManifestAsksRetryOrCancelOncePerCheck) {
    env().publish("this is not a manifest");
    // Retry does not loop inside the check: the call returns Stay after two messages, and it is up
    // to the caller to start again.
    ui.answer(Button::Ok).answer(Button::Retry);
    auto c = check(env().base());
    EXPECT_EQ(c.checkForUpdates(), UpdateOutcome::Stay);
    auto m = ui.messages();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[1].caption, "TARLO 2011 check for updates error");
    EXPECT_EQ(m[1].buttons, Button::Retry | Button::Cancel);
    EXPECT_EQ(localField("LASTUPDATE").asDate(), dbf::Date::fromYmd(2011, 1, 1));

    // Cancel takes the manual route.
    ui.answer(Button::Ok).answer(Button::Cancel).answer(Button::Cancel);
    EXPECT_EQ(c.checkForUpdates(), UpdateOutcome::Close);
    m = ui.messages();
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ(m[4].text.substr(0, 40), "If you click 'OK' at this dialog, TARLO ");
    EXPECT_TRUE(opener.urls.empty());
}

TEST_F(UpdateTest, NoConnectionAndUnsafeAddressesAreRefused) {
    // A port nobody listens on.
    ui.answer(Button::Ok);
    EXPECT_EQ(check("https://127.0.0.1:9").checkForUpdates(), UpdateOutcome::Stay);
    EXPECT_EQ(ui.lastMessage().text,
              "Failed to connect to the Internet.  Please ensure an Internet connection is available before trying "
              "again.");

    // The http address points at the port of the running server, so it is the scheme that gets it
    // refused and not a missing listener. The other address is empty. Each round has its own
    // interface, so one message means the refusal came without the usual notice before it.
    for (const std::string &address : {std::string("http://127.0.0.1:") + std::to_string(env().port), std::string()}) {
        ScriptedUserInterface quiet;
        UpdateCheck c(
            {quiet, opener, fetcher, local(), [] { return kToday; }, [](const std::string &) { return false; }},
            {address, "2.3.1", "TARLO 2011", "Tarlo", "/opt/tarlo"});
        EXPECT_EQ(c.checkForUpdates(), UpdateOutcome::Stay);
        ASSERT_EQ(quiet.messages().size(), 1u) << address;
        EXPECT_NE(quiet.lastMessage().text.find("key \"Update Address\""), std::string::npos);
    }
    EXPECT_EQ(localField("LASTUPDATE").asDate(), dbf::Date::fromYmd(2011, 1, 1));
}

TEST_F(UpdateTest, ManualRoute) {
    // No in the confirmation window: nothing recorded.
    ui.answer(Button::Ok);
    EXPECT_EQ(check(env().base()).manualUpdate(), UpdateOutcome::Close);
    EXPECT_FALSE(localField("UPDATING").asLogical());
    ASSERT_EQ(confirmations.size(), 1u);
    EXPECT_EQ(confirmations[0],
              "The current version of TARLO 2011 installed on your computer is 2.3.1 - you will only need to download "
              "an update if the version available online is higher than 2.3.1\r\rThe TARLO 2011 installation "
              "directory, which is needed during the manual update process, is: \r/opt/tarlo\r\rDo you wish to start "
              "a manual update of TARLO?");

    // Yes, then OK: recorded, and the program ends.
    ui.answer(Button::Ok).answer(Button::Ok);
    EXPECT_EQ(check(env().base(), [](const std::string &) { return true; }).manualUpdate(), UpdateOutcome::Terminate);
    EXPECT_TRUE(localField("UPDATING").asLogical());
    EXPECT_EQ(localField("UPDSTARTED").asDate(), kToday);
    // Only the first five characters are compared, so whatever the field holds after the version
    // does not matter.
    EXPECT_EQ(localField("LAST_VER").asText().substr(0, 5), "2.3.1");

    // Another user holds the record: the program stays.
    setLocal("UPDATING", dbf::Value::logical(false));
    // A second cursor on the same file plays the other user. While it holds the record lock the
    // flag cannot be written, and the route must then end with Close instead of Terminate, so the
    // program does not quit for an update that was never recorded.
    dbf::Cursor holder;
    dbf::CursorOptions o;
    o.password = ctx->tablePassword();
    holder.open(local().filePath(), o);
    holder.first();
    ASSERT_TRUE(holder.lockRecord());
    ui.answer(Button::Ok).answer(Button::Ok);
    EXPECT_EQ(check(env().base(), [](const std::string &) { return true; }).manualUpdate(), UpdateOutcome::Close);
    EXPECT_EQ(ui.lastMessage().text,
              "Cannot open local settings table to flag manual update started - process aborted.");
    holder.close();
    EXPECT_FALSE(localField("UPDATING").asLogical());
}

TEST(UpdateManifest, VersionsAndManifests) {
    // Parts that are missing count as zero, and parts are compared as numbers: 10 is above 9,
    // though as text "2.10" would sort before "2.9". A part that is no number gives no result at
    // all.
    EXPECT_EQ(compareVersions("2.1", "2.1.0"), 0);
    EXPECT_EQ(compareVersions("2.10", "2.9"), 1);
    EXPECT_EQ(compareVersions("1.9.9", "2.0"), -1);
    EXPECT_EQ(compareVersions("2.x", "2.0"), std::nullopt);
    EXPECT_FALSE(parseManifest("[Tarlo]\nReleased=01/01/2011\n"));
    EXPECT_FALSE(parseManifest("[Tarlo]\nVersion=two\n"));
    // Section and key names are matched without regard to case, and the spaces around the equals
    // sign are dropped from the value.
    EXPECT_EQ(parseManifest("[TARLO]\nversion = 3.0\n")->version, "3.0");
}

TEST_F(UpdateTest, ScreenshotOfTheDialog) {
    TfmUpdate dialog(ui, opener, fetcher, local(), [] { return kToday; },
                     {env().base(), "2.3.1", "TARLO 2011", "Tarlo", "/opt/tarlo"}, "2011", {});
    dialog.show();
    // Lets the pending layout and paint events run, so that the positions and sizes measured below
    // are the final ones.
    QCoreApplication::processEvents();
    const QImage picture = dialog.grab().toImage();
    EXPECT_TRUE(picture.save(QString::fromStdString(tarlo::test::testOutputFolder("help") + "/update-dialog.png")));

    // What the picture must show: every control inside the window, every label and button whole,
    // and the version the program runs.
    std::vector<std::string> faults;
    for (QWidget *w : dialog.findChildren<QWidget *>()) {
        if (w->isWindow() || !w->isVisibleTo(&dialog)) continue;
        // A nested widget's position is relative to its parent, so its corner is mapped to the
        // dialog before the two rectangles are compared.
        if (!dialog.rect().contains(QRect(w->mapTo(&dialog, QPoint(0, 0)), w->size())))
            faults.push_back("outside the window: " + w->objectName().toStdString() + " " +
                             w->metaObject()->className());
    }
    const QLabel *version = nullptr;
    for (QLabel *l : dialog.findChildren<QLabel *>()) {
        if (!l->isVisibleTo(&dialog) || l->text().isEmpty()) continue;
        if (l->text() == QStringLiteral("2.3.1")) version = l;
        // Labels that wrap are left out, since their text may be wider than one line and still be
        // shown whole.
        if (!l->wordWrap() && l->fontMetrics().horizontalAdvance(l->text()) > l->contentsRect().width())
            faults.push_back("cut: " + l->text().toStdString());
    }
    for (QPushButton *b : dialog.findChildren<QPushButton *>()) {
        if (b->isVisibleTo(&dialog) && b->fontMetrics().horizontalAdvance(b->text()) > b->width())
            faults.push_back("cut: " + b->text().toStdString());
    }
    EXPECT_EQ(faults, std::vector<std::string>{});
    ASSERT_NE(version, nullptr) << "the current version is shown";

    // In the picture itself, the version's box holds drawn text: pixels that stand out from the
    // background at its corner.
    const qreal scale = picture.devicePixelRatio();
    const QRect box(version->mapTo(&dialog, QPoint(0, 0)) * scale, version->size() * scale);
    ASSERT_TRUE(picture.rect().contains(box));
    // The corner pixel is taken as bare background. On a white one, grey 255, a pixel counts as
    // ink from grey 190 downwards.
    const int background = qGray(picture.pixel(box.topLeft()));
    int inked = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (std::abs(qGray(picture.pixel(x, y)) - background) > 64) ++inked;
    EXPECT_GT(inked, 20) << "the version's text is drawn";
}

// The proxy values typed are kept for the update checks only on OK; Escape, Cancel and the close
// box ask before throwing them away, and Yes keeps them as OK does.
TEST(ProxyInformation, AsksBeforeTypedValuesAreThrownAway) {
    ScriptedUserInterface ui;
    QtUpdateFetcher fetcher{5000};
    // Numbers the typed values, starting with proxy1.school.example:8080. All the dialogs share
    // one fetcher, so with equal values one kept by an earlier case could pass for the present
    // one.
    int entry = 0;
    tarlo::test::expectAsksBeforeThrowingAway("proxy dialog", [&] {
        auto dialog = std::make_shared<TfmProxyInformationDialog>(fetcher, ui);
        auto *server = dialog->findChild<QLineEdit *>(QStringLiteral("edProxy"));
        const std::string typed = "proxy" + std::to_string(++entry) + ".school.example:8080";
        tarlo::test::EditedDialog e{dialog.get(), &ui};
        e.enter = [server, typed] {
            // Over what an earlier case kept, as a person replaces it.
            server->setFocus();
            // Ctrl+A selects the old text, so the first key typed replaces it; otherwise the new
            // value would be mixed with the one already there.
            QTest::keyClick(server, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(server, QString::fromStdString(typed));
        };
        e.shown = [server, typed] { return server->text().toStdString() == typed; };
        // Asks the fetcher and not the dialog, because that is where the update checks take their
        // proxy from.
        e.stored = [&fetcher, typed] { return fetcher.proxy().server == typed; };
        // The functions above hold bare pointers into the dialog. Sharing ownership here keeps it
        // alive after this factory returns.
        e.keep = dialog;
        return e;
    });
}

}  // namespace
}  // namespace tarlo::update

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    tarlo::test::offscreenApp();
    const int result = RUN_ALL_TESTS();
    // Stops the server and removes the folder at a known point, before main returns, and not
    // during the destruction of statics. If no case needed the environment, the pointer is null
    // and this does nothing.
    tarlo::update::environment().reset();
    return result;
}
