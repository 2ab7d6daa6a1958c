// The diagnostics window on demo trees: the import log with its filter and detail, the
// information page by installation, the user file copy without passwords, the e-mail request
// through xdg-email, and a picture of each page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/AppContext.h"
#include "core/DataPaths.h"
#include "core/base/Year.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/base/DayNumber.h"
#include "diagnostics/Diagnostics.h"
#include "diagnostics/TfmDiagnostics.h"
#include "platform/qt/QtMailComposer.h"
#include "tests/support/Command.h"
#include "tests/support/FakeMailClient.h"
#include "tests/support/ScriptedUserInterface.h"
#include "tools/tarlo-mkdemo/DemoTree.h"
#include "TarloTestPaths.h"

namespace tarlo::diagnostics {
namespace {

namespace fs = std::filesystem;
using test::ScriptedUserInterface;

// The main program as host: its context and data-folder reader.
class ContextHost : public DiagnosticsHost {
public:
    explicit ContextHost(core::AppContext &ctx) : ctx_(ctx) {}
    // Runs the real reader, which works on the shared context, so the folders returned below are
    // those the reader has set.
    bool readDataDirectory(std::string &message) override { return core::ReadDataDirectory(ctx_, message); }
    const core::DataFolders &folders() const override { return ctx_.folders; }
    std::string tablePassword() const override { return ctx_.tablePassword(); }
    // The years are fixed at 2008 to 2011, so the year list has known ends whatever the demo tree
    // holds.
    core::Year lowestYear() const override { return core::Year(2008); }
    core::Year effectiveYear() const override { return core::Year(2011); }
    std::string programVersion() const override { return "0.1.0.0"; }
    // Only sets a flag, so the test process goes on and can check that an end was asked for.
    void terminate() override { terminated = true; }
    bool terminated = false;

private:
    core::AppContext &ctx_;
};

// Accepts each draft and keeps it instead of sending it. A test clears present to act as a desktop
// without a mail program.
class RecordingMail : public core::MailComposer {
public:
    bool available() override { return present; }
    bool compose(const core::MailDraft &d) override {
        drafts.push_back(d);
        return true;
    }
    bool present = true;
    std::vector<core::MailDraft> drafts;
};

class DiagnosticsTest : public ::testing::Test {
protected:
    // The tree has to be on disk before the context is made over it, and the host comes last as it
    // holds a reference to that context. A second call replaces both, so a Diagnostics made on the
    // earlier host must not be used afterwards.
    void makeTree(mkdemo::InstallType type) {
        ASSERT_TRUE(dir_.isValid());
        mkdemo::DemoOptions o;
        o.outDir = dir_.path().toStdString() + "/tree";
        o.type = type;
        o.users = true;
        mkdemo::writeDemoTree(o);
        ctx_ = std::make_unique<core::AppContext>(o.outDir);
        host_ = std::make_unique<ContextHost>(*ctx_);
    }
    std::string tree() const { return dir_.path().toStdString() + "/tree"; }

    // Writes one record straight into the import log table, with the same password as the
    // application. The tests call it before FormCreate. The file stamp is free text, so a test can
    // pass it in either of the two notations that occur.
    void addImport(const char *year, const char *type, int userId, int methodId, const char *stamp) {
        dbf::Cursor log;
        dbf::CursorOptions o;
        o.password = ctx_->tablePassword();
        log.open(tree() + "/Data/AUD/ImportLog.dbf", o);
        log.append();
        log.setField("YEAR", dbf::Value::text(year));
        log.setField("DATATYPE", dbf::Value::text(type));
        // The import time is the same for every record, 3 February 2011 at 10:20:30, stored as a
        // day number; the detail test expects it back as 03/02/2011 10:20:30.
        log.setField("TIMESTAMP", dbf::Value::number(core::dayNumber(2011, 2, 3, 10, 20, 30)));
        log.setField("FILENAME", dbf::Value::text("export.xml"));
        log.setField("FILE_STAMP", dbf::Value::text(stamp));
        log.setField("USER_ID", dbf::Value::number(userId));
        log.setField("METHOD_ID", dbf::Value::number(methodId));
        log.setField("COMP_ID", dbf::Value::number(1));
        log.setField("FILE_PATH", dbf::Value::text("/home/school/exports"));
        log.post();
    }
    // Changes one field of the first site settings record in place. The cursor has to stand on
    // that record before edit, and post ends the change.
    void setSite(const char *field, const dbf::Value &v) {
        dbf::Cursor t;
        dbf::CursorOptions o;
        o.password = ctx_->tablePassword();
        t.open(tree() + "/Data/SET/SiteSettings.dbf", o);
        t.first();
        t.edit();
        t.setField(field, v);
        t.post();
    }
    // Takes an id that is really in the user table, so that the log can turn it into a name. The
    // field is read as text, and stoi throws if it holds no number, which fails the test at once.
    int firstUserId() {
        dbf::Cursor t;
        dbf::CursorOptions o;
        o.password = ctx_->tablePassword();
        t.open(tree() + "/Data/SET/USERS.DBF", o);
        t.first();
        return std::stoi(t.field("USER_ID").asText());
    }

    // Declared before the context and the host, so the folder outlives both of them.
    QTemporaryDir dir_;
    std::unique_ptr<core::AppContext> ctx_;
    std::unique_ptr<ContextHost> host_;
    ScriptedUserInterface ui_;
    RecordingMail mail_;
};

// An empty log still gives one row of blank cells, so the grid and detail(0) have a row to work
// with. Code that counts log rows must not take this one for an import.
TEST_F(DiagnosticsTest, AnEmptyLogShowsItsHeaderAndOneEmptyRow) {
    makeTree(mkdemo::InstallType::School);
    Diagnostics d(*host_, ui_, mail_);
    ASSERT_TRUE(d.FormCreate());
    EXPECT_EQ(d.logColumns(), (std::vector<std::string>{"YEAR", "DATATYPE", "TIMESTAMP", "FILENAME", "FILE_STAMP",
                                                        "USER_ID", "METHOD_ID", "COMP_ID", "FILE_PATH"}));
    ASSERT_EQ(d.logRows().size(), 1u);
    for (const auto &cell : d.logRows()[0]) EXPECT_EQ(cell, "");
    EXPECT_EQ(d.detail(0).fileName, "");
    EXPECT_TRUE(ui_.messages().empty());
}

// Three records with known differences: two of 2011 and one of 2010, two of type PUP and one of
// type RES, all with method 1, and one with the user id 999 that the test expects to be unknown.
TEST_F(DiagnosticsTest, FilterResetAndDetail) {
    makeTree(mkdemo::InstallType::School);
    const int user = firstUserId();
    addImport("2011", "PUP", user, 1, "2011-02-01T09:15:00");
    addImport("2011", "RES", user, 1, "01/02/2011 09:15:00");
    addImport("2010", "PUP", 999, 1, "2010-06-30T08:00:00");
    Diagnostics d(*host_, ui_, mail_);
    ASSERT_TRUE(d.FormCreate());
    ASSERT_EQ(d.logRows().size(), 3u);

    // setFilter takes positions in the lists, not values, so this looks up the position of a
    // value. It gives -1 if the value is not there.
    const auto index = [](const std::vector<FilterEntry> &l, const std::string &v) {
        for (std::size_t i = 0; i < l.size(); ++i)
            if (l[i].value == v) return int(i);
        return -1;
    };
    // The list shows both halves of a year but filters by the second one alone: 2010/2011 has the
    // value 2011.
    EXPECT_EQ(d.yearList()[1].display, "2010/2011");
    EXPECT_EQ(d.yearList().back().value, "2008");
    // The arguments are positions in the type, method and year lists, in that order, and 0 leaves
    // that part out of the filter.
    d.setFilter(index(d.typeList(), "PUP"), 0, index(d.yearList(), "2011"));
    // Only the parts that are chosen appear, joined by .and., with text values in quotes; the
    // method further down is a number and has none.
    EXPECT_EQ(d.filterExpression(), "DATATYPE=\"PUP\".and.YEAR=\"2011\"");
    ASSERT_EQ(d.logRows().size(), 1u);
    const ImportDetail detail = d.detail(0);
    EXPECT_EQ(detail.importType, "Pupil data import");
    EXPECT_EQ(detail.importDate, "03/02/2011 10:20:30");
    // The record holds 2011-02-01T09:15:00, and the detail shows it day first, like the import
    // date.
    EXPECT_EQ(detail.fileDateStamp, "01/02/2011 09:15:00");
    // Only the opening bracket after the name is checked, so the test does not depend on which
    // users the demo tree has.
    EXPECT_NE(detail.user.find(" ("), std::string::npos);
    EXPECT_FALSE(detail.methodType.empty());

    // Each call sets the whole filter: the type and year chosen before are gone, and all three
    // records match as they share method 1.
    d.setFilter(0, index(d.methodList(), "1"), 0);
    EXPECT_EQ(d.filterExpression(), "METHOD_ID=1");
    EXPECT_EQ(d.logRows().size(), 3u);

    d.resetFilter();
    EXPECT_EQ(d.filterExpression(), "");
    ASSERT_EQ(d.logRows().size(), 3u);
    // The unknown user id leaves the cell empty.
    int unknown = 0;
    // Row order is not assumed. The rows without a user are counted, and only the record with id
    // 999 should be among them.
    for (std::size_t r = 0; r < d.logRows().size(); ++r)
        if (d.detail(int(r)).user.empty()) ++unknown;
    EXPECT_EQ(unknown, 1);
}

// With all three MIS flags off the kind of system cannot be told, and the page says so instead of
// picking one. An LA installation has neither the MIS lines nor a school name.
TEST_F(DiagnosticsTest, InformationByInstallation) {
    makeTree(mkdemo::InstallType::School);
    setSite("MIS_SIMS", dbf::Value::logical(false));
    setSite("MIS_CTF", dbf::Value::logical(false));
    setSite("MIS_NONE", dbf::Value::logical(false));
    Diagnostics school(*host_, ui_, mail_);
    ASSERT_TRUE(school.FormCreate());
    EXPECT_TRUE(school.information().showMisLines);
    EXPECT_EQ(school.information().misType, "Undetermined");
    EXPECT_EQ(school.information().installationType, "Main");
    EXPECT_EQ(school.information().versionLabel, "Build 0.1.0.0");
    EXPECT_NE(school.information().schoolName, "Invalid DfE Number");
    EXPECT_EQ(school.settings(SettingsTable::Local).at(0).first, "SYS_TYPE");
    EXPECT_EQ(school.settings(SettingsTable::Local).at(0).second, "MAIN");

    // remove() deletes the folder while dir_ keeps its path, so the folder is made again at the
    // same place before the second tree is written into it.
    dir_.remove();
    ASSERT_TRUE(QDir().mkpath(dir_.path()));
    makeTree(mkdemo::InstallType::La);
    Diagnostics la(*host_, ui_, mail_);
    ASSERT_TRUE(la.FormCreate());
    EXPECT_FALSE(la.information().showMisLines);
    EXPECT_EQ(la.information().schoolName, "");
    // The 12 characters are exactly the length of "LA Module - "; what follows the dash is left
    // open.
    EXPECT_EQ(la.information().versionLabel.substr(0, 12), "LA Module - ");
}

// The INI is deleted after the context was made, so the failure comes when FormCreate reads the
// data folder. It must then return false, ask the host to end and show a single box.
TEST_F(DiagnosticsTest, AnUnreadableDataFolderEndsTheHost) {
    makeTree(mkdemo::InstallType::School);
    fs::remove(tree() + "/TARLO.INI");
    Diagnostics d(*host_, ui_, mail_);
    EXPECT_FALSE(d.FormCreate());
    EXPECT_TRUE(host_->terminated);
    ASSERT_EQ(ui_.messages().size(), 1u);
    EXPECT_TRUE(ui_.lastMessage().text.ends_with("\r\rPlease contact your support provider."));
}

using tarlo::test::runCommand;

TEST_F(DiagnosticsTest, TheUserFileGoesOutWithoutPasswordsByXdgEmail) {
    makeTree(mkdemo::InstallType::School);
    Diagnostics d(*host_, ui_, mail_);
    ASSERT_TRUE(d.FormCreate());
    // Locating the user file also makes its copy, and the place returned is that of the copy in
    // the support folder and not that of the original table.
    const auto located = d.locate(ConfigurationFile::Users);
    ASSERT_TRUE(located);
    EXPECT_EQ(located->folder, ctx_->folders.SupportFolder);
    const std::string copy = located->folder + "/" + located->fileName;
    // The copy is read by Python's dbf module and not by the application's own table code, so a
    // mistake shared by its reader and writer would still show. The command prints the field names
    // and then the number of records.
    const std::string fields = runCommand(std::string(TARLO_SYSTEM_PYTHON) +
                                          " -c \"import dbf,sys; t=dbf.Table(sys.argv[1]); t.open(); "
                                          "print(' '.join(t.field_names)); print(len(t))\" '" +
                                          copy + "'");
    EXPECT_NE(fields.find("user_name"), std::string::npos) << fields;
    // The field names themselves must be gone, not just their contents. A DBF field name has at
    // most ten characters, which is the length of once_expir.
    for (const char *secret : {"password", "once_hash", "once_expir"})
        EXPECT_EQ(fields.find(secret), std::string::npos) << fields;
    // Nothing half-written is left beside it.
    for (const auto &entry : fs::directory_iterator(located->folder))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();

    // The real xdg-email hands the subject and the attachment to the desktop's mail program.
    std::vector<tarlo::test::ReceivedMail> mails;
    {
        // Has to exist before the e-mail is requested and until it has arrived, which is why the
        // wait is inside this block too.
        tarlo::test::FakeMailClient client(dir_.path().toStdString() + "/desktop");
        qt::QtMailComposer xdg;
        Diagnostics withMail(*host_, ui_, xdg);
        ASSERT_TRUE(withMail.FormCreate());
        // The file is located again on this object, as the e-mail request has to be made on the
        // one that uses the real composer.
        ASSERT_TRUE(withMail.locate(ConfigurationFile::Users));
        withMail.emailRequest();
        // The mail program is started on its own: wait for it to have the e-mail.
        for (int i = 0; i < 200 && (mails = client.received()).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The wait above gives up after 200 pauses of 50 milliseconds, about 10 seconds, and an e-mail
    // that did not arrive then fails here.
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].subject, "TARLO configuration file(s) DfE 9991234") << mails[0].uri;
    // The canonical path is compared, as the temporary folder may itself be reached through a
    // symbolic link. The whole list is checked, so a second attachment would fail too.
    EXPECT_EQ(mails[0].attachments, std::vector<std::string>{fs::canonical(copy).string()}) << mails[0].uri;
    // No box may have appeared up to here; the count of one below relies on it.
    EXPECT_TRUE(ui_.messages().empty());

    // No mail program: the warning names the copy, never USERS.DBF itself.
    mail_.present = false;
    // Back on the first object, which holds a reference to the recording composer and so sees the
    // change at once.
    d.emailRequest();
    ASSERT_EQ(ui_.messages().size(), 1u);
    EXPECT_NE(ui_.lastMessage().text.find(copy), std::string::npos);
    // USERS.DBF lies in Data/SET, so no mention of that folder means the user is not pointed to
    // the table with the passwords.
    EXPECT_EQ(ui_.lastMessage().text.find("Data/SET"), std::string::npos);
}

// Runs the real widgets. The two records lie in different years, so choosing a year must leave
// exactly one of them.
TEST_F(DiagnosticsTest, WindowPages) {
    makeTree(mkdemo::InstallType::School);
    addImport("2011", "PUP", firstUserId(), 1, "2011-02-01T09:15:00");
    addImport("2010", "RES", firstUserId(), 1, "2010-02-01T09:15:00");
    TfmDiagnostics window(*host_, ui_, mail_);
    ASSERT_TRUE(window.created());
    window.resize(900, 600);
    window.show();
    EXPECT_EQ(window.importLogGrid()->rowCount(), 2);
    // Nothing has been selected yet, so the detail is expected to follow the first row as soon as
    // the window is made.
    EXPECT_EQ(window.detailValue("Import type:"), "Pupil data import");
    // Position 0 is no choice and 1 is 2010/2011, so 2 gives the value 2010. Setting it from code
    // reaches the filter just as a choice by the user does.
    window.yearList()->setCurrentIndex(2);  // 2009/2010
    EXPECT_EQ(window.importLogGrid()->rowCount(), 1);
    EXPECT_EQ(window.logic().filterExpression(), "YEAR=\"2010\"");

    // The pictures go to the build folder and not to the temporary one, so they are still there
    // after the test.
    const QString out = QStringLiteral(TARLO_BINARY_DIR "/test-output/diagnostics");
    QDir().mkpath(out);
    // The button is found by its object name, and findChild gives null if that name changes. The
    // click is handled before the call returns, and the check at the end expects it to have
    // enabled the file list.
    window.findChild<QPushButton *>("btnLocate1")->click();
    for (int i = 0; i < window.pages()->count(); ++i) {
        window.pages()->setCurrentIndex(i);
        // A page that has just been brought to the front still has layout and paint events
        // waiting; they are processed first so that the picture shows the finished page.
        for (int n = 0; n < 20; ++n) QApplication::processEvents();
        EXPECT_TRUE(window.grab().save(out + QStringLiteral("/diagnostics-page-%1.png").arg(i + 1)));
    }
    EXPECT_TRUE(window.fileList()->isEnabled());
}

}  // namespace
}  // namespace tarlo::diagnostics
