// The anonymised return sent by e-mail through the real xdg-email to a fake mail program
// registered as the desktop's mailto: handler (its desktop file naming "Example Mail"; every
// e-mail it is given recorded, its exit code scripted), behind the program's own mail composer;
// the mode dialog's options by mode and mail program, with pictures of both modes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QListView>
#include <QRadioButton>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <fstream>

#include "core/audit/ExportLog.h"
#include "export/common/EmailSubmission.h"
#include "export/common/TfmExportAnonEmailDlg.h"
#include "export/common/TfmExportAnonEmailWizard.h"
#include "export/returns/ExportContext.h"
#include "export/returns/ReturnActions.h"
#include "platform/qt/QtMailComposer.h"
#include "tests/export/ExportFixture.h"
#include "tests/support/FakeMailClient.h"
#include "tests/support/QtTestKit.h"

namespace tarlo::exports::test {
namespace {

using ui::Button;

// A mail composer whose pause is only counted (the real one waits five seconds).
struct QuickMail : qt::QtMailComposer {
    // Adds the milliseconds to paused and returns at once, so a test can compare the sum with what
    // the composer asked for: 5000 after one full wait, 0 if it asked for none.
    void pause(int ms) override { paused += ms; }
    int paused = 0;
};

// One computer with its demo tree, fake mail program and submission. The members are built in the
// order they are declared: t comes first because client takes a folder from it, and address has
// its value before the constructor body writes it to TARLO.INI. The services keep `this` and the
// address of mail, so a Submission must stay where it was built.
struct Submission {
    // withMailTool false: this computer has no xdg-email.
    explicit Submission(bool withMailTool = true) : client(t.work("desktop")) {
        tarlo::test::offscreenApp();
        // The real xdg-email and xdg-mime, or, for a computer without them, an empty folder.
        if (!withMailTool) {
            // The search path is replaced by a folder that exists but holds nothing, so looking
            // for the tool fails even on a computer where xdg-email is installed.
            fs::create_directories(t.work("no-tools"));
            mail.setSearchPath({t.work("no-tools")});
        }
        shell::test::writeBytes(t.tree.app() + "/TARLO.INI", "[TARLO]\r\nData Directory=" + t.tree.root() +
                                                                 "\r\nData Returns Address=" + address + "\r\n");
        EmailSubmissionServices s;
        s.mail = &mail;
        // Stands in for the user at the mode dialog. Whether the Default option was offered is
        // noted before the choice is made, so the size of modes also tells how often the dialog
        // was opened. The answer is that of the dialog's own ok(), which is false for Cancel.
        s.modeDialog = [this](AnonEmailDlg &d) {
            modes.push_back(d.visible(AnonEmailDlg::Default));
            d.select(choice);
            return d.ok();
        };
        // Records what the wizard was opened with and shows no window. wizardFinishes starts as
        // false, so unless a test sets it the wizard counts as abandoned.
        s.manualWizard = [this](const std::string &archive, const ReturnEmailTexts &texts) {
            wizards.push_back(archive);
            wizardSubject = texts.notificationSubject;
            return wizardFinishes;
        };
        // The mail program takes the time the test sets, whatever the real one took.
        s.clock = [this] {
            // Hands out the present reading and then moves the clock on by mailTime, so two
            // readings in a row lie exactly that far apart: with six seconds they are 0 and 6.
            // mailTime is read at the call, which lets a test set it after construction.
            const std::chrono::steady_clock::time_point at(clockAt);
            clockAt += mailTime;
            return at;
        };
        submission = std::make_unique<EmailSubmission>(EmailReturnParts{t.ctx.folders, t.ctx.installation, t.ctx.years},
                                                       t.ui, std::move(s));
    }
    // Writes the whole file again, with the data directory repeated, because writing the address
    // alone would lose that setting. A test calls this after the submission is built and expects
    // the new address to count, so the address must not be fixed at construction.
    void addressTo(const std::string &to) {
        shell::test::writeBytes(t.tree.app() + "/TARLO.INI", "[TARLO]\r\nData Directory=" + t.tree.root() +
                                                                 "\r\nData Returns Address=" + to + "\r\n");
    }
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const auto &m : t.ui.messages()) out.push_back(m.text);
        return out;
    }
    // Looks for the part anywhere in any message the scripted interface holds, not just the last
    // one. A match may therefore come from an earlier step of the same test.
    bool shown(const std::string &part) {
        for (const auto &m : texts())
            if (m.find(part) != std::string::npos) return true;
        return false;
    }

    ExportTree t;
    std::string address = "returns@example.org";
    std::chrono::steady_clock::duration mailTime{}, clockAt{};
    tarlo::test::FakeMailClient client;
    QuickMail mail;
    std::unique_ptr<EmailSubmission> submission;
    AnonEmailDlg::Option choice = AnonEmailDlg::Default;
    std::vector<bool> modes;
    std::vector<std::string> wizards;
    std::string wizardSubject;
    bool wizardFinishes = false;
};

// The return's own e-mail has this as its whole subject, the notification has it after
// "Notification - ", and both bodies contain it. The year, school number and school name have to
// agree with the demo tree.
const std::string kSubject = "TARLO 2011 anonymised data return for 9991234, Brookfield Special School";

// Both e-mails handed to the mail program; when it answered at once, the user is warned that it
// may have reported success before the e-mails were sent.
TEST(EmailSubmission, BothEmailsThroughTheDefaultMailProgramAndTheRowMarkedSent) {
    struct Case {
        const char *what;
        std::chrono::seconds took;
        int paused;
        const char *said;
    };
    // The clock step decides the outcome: 0 seconds brings one 5000 ms pause and the doubtful
    // wording, 6 seconds no pause and the plain wording. The limit itself lies somewhere between
    // the two and is not pinned down here.
    const Case cases[] = {
        {"at once", std::chrono::seconds(0), 5000, "It is possible that Example Mail has reported success"},
        {"after a while", std::chrono::seconds(6), 0,
         "Example Mail should now have sent two e-mails regarding the submission"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Submission s;
        s.mailTime = c.took;
        // An anonymised return made to be sent later.
        s.t.submission.choice = SubmissionChoice::NoEmail;
        // With NoEmail chosen the run makes and logs the archive but sends nothing, which leaves a
        // row in the export log for SubmitAnonExport to find. The path is kept to compare with the
        // attachment later.
        const std::string archive = s.t.run(kExportAnon, inWindow()).second;
        ASSERT_FALSE(archive.empty());
        s.client.exitWith(0);
        // The answer is queued before the call because the question comes up inside
        // SubmitAnonExport, after the mail program has been given both e-mails.
        s.t.ui.answer(Button::Yes);  // both e-mails sent
        // No path is passed: the return to be sent comes from the export log, so this covers the
        // lookup of the logged row as well as the sending.
        SubmitAnonExport(returnActionParts(s.t.ctx), s.t.ui, *s.submission, inWindow());
        EXPECT_EQ(s.submission->DefaultMailClient, "Example Mail");
        EXPECT_EQ(s.submission->DefaultMailClientDll, "/usr/bin/xdg-email") << "the real one";
        EXPECT_EQ(s.modes, std::vector<bool>{true});
        // What the mail program was given: the notification first, then the return attached.
        const std::vector<tarlo::test::ReceivedMail> mails = s.client.received();
        // An ASSERT, since the lines below index both entries and would read past the end of a
        // shorter list.
        ASSERT_EQ(mails.size(), 2u) << s.texts().back();
        EXPECT_EQ(mails[0].to, "returns@example.org") << mails[0].uri;
        EXPECT_EQ(mails[0].subject, "Notification - " + kSubject);
        EXPECT_EQ(mails[0].body, "This e-mail is notification that the " + kSubject +
                                     " has been created and is being sent as an attachment to a separate e-mail.");
        EXPECT_TRUE(mails[0].attachments.empty());
        EXPECT_EQ(mails[1].to, "returns@example.org") << mails[1].uri;
        EXPECT_EQ(mails[1].subject, kSubject);
        EXPECT_EQ(mails[1].body, "Please find attached the " + kSubject);
        // The path is compared in its canonical form, with links resolved, as the mail program
        // receives it that way. A temporary folder reached through a link would otherwise fail the
        // comparison.
        EXPECT_EQ(mails[1].attachments, std::vector<std::string>{fs::canonical(archive).string()});
        // paused adds up over the whole submission, so 5000 means a single wait for the two
        // e-mails together; a wait after each of them would give 10000.
        EXPECT_EQ(s.mail.paused, c.paused);
        EXPECT_TRUE(s.shown(c.said));
        EXPECT_TRUE(s.shown("Have both e-mails now been successfully sent from Example Mail?"));
        EXPECT_TRUE(s.shown("Thank you for submitting your anonymised export of TARLO data."));
        EXPECT_TRUE(s.shown("to update TARLO to version 1.2.0.0 or higher."));
        // The row is read back from the log after the submission. The user's Yes to the question
        // about both e-mails is what lets it be marked as sent.
        const auto row = core::NewestExport(core::auditLogParts(s.t.ctx), "2011", core::kAnonExportType);
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->sent);
    }
}

// A logged return that is gone, or older than this year's collection, is not offered for sending.
TEST(EmailSubmission, AReturnThatCannotNowBeLocatedIsNotSent) {
    struct Case {
        const char *name;
        bool removed;
        bool beforeCollection;  // KSARA_DATE moved after the return was made
        bool otherComputer;
        const char *where;
    };
    // The three rows separate the explanations. A file missing on the same computer gets the
    // network folder text, a file still there but too old gets the deleted text, and a file
    // missing on another computer gets the text naming the machine it was made on.
    const Case cases[] = {
        {"removed", true, false, false,
         "If the file lies in a network folder, it is possible that the folder cannot currently be accessed or that "
         "your account"},
        {"made before this year's collection", false, true, false, "either the file has been deleted"},
        {"removed, made on another computer", true, false, true,
         "otherwise, the file was created on a local disk of the machine '"},
    };
    for (const Case &c : cases) {
        Submission s;
        s.t.submission.choice = SubmissionChoice::NoEmail;
        const std::string archive = s.t.run(kExportAnon, inWindow()).second;
        ASSERT_FALSE(archive.empty()) << c.name;
        if (c.removed) fs::remove(archive);
        // Both changes come after the export has been logged, so the row keeps its old date and
        // computer number while the program now compares them with new ones. In the second case
        // the archive is still on disk and is refused all the same.
        if (c.beforeCollection) s.t.ctx.settings.KsAraDate = dbf::Date::fromYmd(2011, 7, 1);
        if (c.otherComputer) s.t.ctx.computer.ComputerId += 1;
        // The mail program is set to accept whatever it gets, so an empty list of received e-mails
        // means it was never asked, not that it failed.
        s.client.exitWith(0);
        SubmitAnonExport(returnActionParts(s.t.ctx), s.t.ui, *s.submission, inWindow());
        EXPECT_TRUE(s.client.received().empty()) << c.name;
        // The refusal comes before the user is asked how to send: the mode dialog was not opened
        // at all.
        EXPECT_TRUE(s.modes.empty()) << c.name;
        EXPECT_TRUE(s.shown("Creation of an export of anonymised TARLO data for analysis has been logged as "
                            "follows:\r\r    Filename: " +
                            archive))
            << c.name;
        EXPECT_TRUE(s.shown("However, the file referred to above cannot now be located.\r\r")) << c.name;
        EXPECT_TRUE(s.shown(c.where)) << c.name;
        const auto row = core::NewestExport(core::auditLogParts(s.t.ctx), "2011", core::kAnonExportType);
        ASSERT_TRUE(row) << c.name;
        // A return that was not sent must stay unsent in the log, or the log would claim a
        // submission that never took place.
        EXPECT_FALSE(row->sent) << c.name;
    }
}

// The mail program refusing every e-mail, or the return gone before its e-mail: five tries of the
// e-mail that fails, its error named, then the wizard.
TEST(EmailSubmission, AFailingMailProgramFiveTimesThenTheWizard) {
    struct Case {
        const char *what;
        int clientExit;
        bool archiveThere;
        std::size_t received;  // e-mails the mail program was given
        const char *error;
    };
    // In the first case the notification fails five times, so five e-mails are recorded and the
    // return's own e-mail is never reached. In the second the notification goes through once and
    // the return's e-mail, lacking its attachment, does not get as far as the mail program: hence
    // one recorded e-mail and error 11.
    const Case cases[] = {
        {"the mail program fails", 1, true, 5, "MAPI Error 2: General MAPI failure"},
        {"the return is gone", 0, false, 1, "MAPI Error 11: Attachment not found"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Submission s;
        const std::string archive = s.t.work("outbox") + "/return.zip";
        if (c.archiveThere) shell::test::writeBytes(archive, "zip");
        s.client.exitWith(c.clientExit);
        // These tests call submitAnonExport directly, so they look up the mail program themselves
        // first; the lookup fills in the name and path that the mode dialog and messages use.
        s.submission->findDefaultMailClient();
        EXPECT_FALSE(s.submission->submitAnonExport(archive, true));
        const std::vector<tarlo::test::ReceivedMail> mails = s.client.received();
        EXPECT_EQ(mails.size(), c.received);
        // Holds in both cases, for different reasons: either the notification was tried again and
        // again, or it was the one e-mail that got through.
        for (const tarlo::test::ReceivedMail &m : mails) EXPECT_EQ(m.subject, "Notification - " + kSubject);
        EXPECT_TRUE(s.shown(std::string("Example Mail reported the following error:\r\t") + c.error));
        // One entry means the wizard was opened once, after the last try and not after each, and
        // with the archive path unchanged even when no file is there.
        EXPECT_EQ(s.wizards, std::vector<std::string>{archive});
        EXPECT_EQ(s.wizardSubject, "Notification - " + kSubject);
        EXPECT_EQ(s.texts().back(), kNotSubmittedText);

        // A wizard finished: sent.
        s.wizardFinishes = true;
        // Choosing the other mail program leads straight to the wizard, and its result alone makes
        // the submission count as sent. The list of received e-mails runs on over both
        // submissions, so an unchanged count shows that nothing new was handed over.
        s.choice = AnonEmailDlg::Another;
        EXPECT_TRUE(s.submission->submitAnonExport(archive, true));
        EXPECT_EQ(s.client.received().size(), c.received) << "the mail program was not asked again";
    }
}

// An address that starts with "-" would be read as an option of the mail tool: it is refused
// before the tool is run, by the submission and by the composer itself.
TEST(EmailSubmission, AnAddressStartingWithADashIsNeverHandedOver) {
    Submission s;
    s.addressTo("-returns@example.org");
    s.client.exitWith(0);
    s.submission->findDefaultMailClient();
    // The archive path does not exist, yet the message is about the address: the address is
    // checked before the attachment matters. The wizard is not offered either, as it would pass on
    // the same unusable address.
    EXPECT_FALSE(s.submission->submitAnonExport("/nowhere/return.zip", true));
    EXPECT_TRUE(s.shown("The setting \"Data Returns Address\" in the section [TARLO] of the file TARLO.INI of this "
                        "installation, \"-returns@example.org\", is not an e-mail address."));
    EXPECT_TRUE(s.wizards.empty());
    // Compares the end and not the whole, because the reason may stand before this text in the
    // same message.
    EXPECT_TRUE(s.texts().back().ends_with(kNotSubmittedText));

    // The attachment is a real file, so that the refusal below can be due to nothing but the
    // recipient.
    const std::string attachment = s.t.work("outbox") + "/return.zip";
    shell::test::writeBytes(attachment, "zip");
    core::MailDraft draft{"-returns@example.org", "Subject", "Body", {attachment}};
    // The composer is called directly, past the submission's own check. send reports a result code
    // and compose a plain false; both must refuse, since either could be called without the
    // submission.
    EXPECT_EQ(s.mail.send(draft), core::kMapiUnknownRecipient);
    EXPECT_FALSE(s.mail.compose(draft));
    EXPECT_TRUE(s.client.received().empty());
    // The same e-mail to a plain address reaches the mail program whole.
    draft.to = "returns@example.org";
    EXPECT_EQ(s.mail.send(draft), 0);
    const std::vector<tarlo::test::ReceivedMail> mails = s.client.received();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].to, "returns@example.org");
    EXPECT_EQ(mails[0].subject, "Subject");
    EXPECT_EQ(mails[0].body, "Body");
    EXPECT_EQ(mails[0].attachments, std::vector<std::string>{fs::canonical(attachment).string()});
}

TEST(EmailSubmission, WithoutXdgEmailThereIsNoDefaultOption) {
    Submission s(false);
    s.submission->findDefaultMailClient();
    EXPECT_EQ(s.submission->DefaultMailClient, "");
    // The Default option is hidden when no mail program was found, so the fixture's usual choice
    // would not fit here. The submission then returns false because the scripted wizard is left
    // unfinished.
    s.choice = AnonEmailDlg::Another;
    EXPECT_FALSE(s.submission->submitAnonExport("/nowhere/return.zip", true));
    EXPECT_EQ(s.modes, std::vector<bool>{false});
    EXPECT_EQ(s.wizards.size(), 1u);
}

TEST(EmailSubmission, MapiResultsOfXdgEmailAndTheirTexts) {
    // Pairs of the tool's exit code and the result code made from it. Exit 4 becomes 2, the
    // general failure, and exit 2 becomes 11, the missing attachment. Exit 9 has no meaning of its
    // own and gives -1, as exit 3 does.
    const std::pair<int, int> exits[] = {{0, 0}, {1, 17}, {2, 11}, {3, -1}, {4, 2}, {5, 6}, {9, -1}};
    for (const auto &[exit, code] : exits) EXPECT_EQ(core::mailResultOfExit(exit), code) << exit;
    EXPECT_EQ(MapiErrorText(11), "Attachment not found");
    // A code without a text of its own is shown by its number, so the user still has something to
    // quote.
    EXPECT_EQ(MapiErrorText(7), "Unknown Error Code: 7");
    EXPECT_EQ(MapiErrorText(18), "Text too large.");
}

TEST(AnonEmailDlg, OptionsByModeAndMailProgram) {
    using O = AnonEmailDlg::Option;
    struct Case {
        const char *mode;
        bool client;
        std::vector<O> shown;
        bool okAtOnce;
    };
    // A mail program adds Default, and the kExportDbfMode rows add NoEMail and Cancel. In the last
    // row nothing is left to choose, so OK has to be enabled from the start or the dialog could
    // not be confirmed.
    const Case cases[] = {
        {kExportDbfMode, true, {O::Default, O::Another, O::NoEMail, O::Cancel}, false},
        {kExportDbfMode, false, {O::Another, O::NoEMail, O::Cancel}, false},
        {kExportAnonExistsMode, true, {O::Default, O::Another}, false},
        {kExportAnonExistsMode, false, {}, true},
    };
    for (const Case &c : cases) {
        AnonEmailDlg d(c.mode, c.client ? "Example Mail" : "", c.client ? "/usr/bin/xdg-email" : "", "2011");
        std::vector<O> shown;
        // The options are asked for in this fixed order, so the lists in the table must use the
        // same order to compare equal.
        for (O o : {O::Default, O::Another, O::NoEMail, O::Cancel})
            if (d.visible(o)) shown.push_back(o);
        EXPECT_EQ(shown, c.shown) << c.mode << c.client;
        EXPECT_EQ(d.okEnabled(), c.okAtOnce) << c.mode << c.client;
        // Compares two truth values: the text asks for a selection exactly when OK is not yet
        // enabled.
        EXPECT_EQ(d.intro().find("Please make a selection") != std::string::npos, !c.okAtOnce) << c.mode << c.client;
    }
    AnonEmailDlg d(kExportDbfMode, "Example Mail", "/usr/bin/xdg-email", "2011");
    EXPECT_EQ(d.explanation(O::Default).rfind("TARLO has identified", 0), 0u);
    // The flags are read after ok(), which turns the selection into the result. The same object
    // then goes through Cancel, which ok() refuses, and Default, showing that a refused choice
    // does not block a later one.
    d.select(O::NoEMail);
    EXPECT_TRUE(d.ok());
    EXPECT_TRUE(d.NoEmailOnThisMachine);
    EXPECT_FALSE(d.UseDefaultMailClient);
    d.select(O::Cancel);
    EXPECT_FALSE(d.ok());
    d.select(O::Default);
    EXPECT_TRUE(d.ok());
    EXPECT_TRUE(d.UseDefaultMailClient);
}

TEST(TfmExportAnonEmailDlg, BothModesDrawnAndOkFollowsTheChoice) {
    tarlo::test::offscreenApp();
    AnonEmailDlg before(kExportDbfMode, "Example Mail", "/usr/bin/xdg-email", "2011");
    // The window works on the object it is given and keeps no result of its own: after the click
    // the flag is read from `before`, which therefore has to outlive the dialog.
    TfmExportAnonEmailDlg dialog(before);
    dialog.show();
    EXPECT_FALSE(dialog.btOK()->isEnabled());
    ASSERT_TRUE(dialog.option(AnonEmailDlg::NoEMail));
    dialog.option(AnonEmailDlg::NoEMail)->setChecked(true);
    EXPECT_TRUE(dialog.btOK()->isEnabled());
    // The picture is taken before OK is clicked, since accepting the dialog closes it.
    tarlo::test::saveShot(dialog, "export", "TfmExportAnonEmailDlg-ExportDbf");
    dialog.btOK()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(before.NoEmailOnThisMachine);

    AnonEmailDlg exists(kExportAnonExistsMode, "", "", "2011");
    TfmExportAnonEmailDlg alone(exists);
    alone.show();
    EXPECT_TRUE(alone.btOK()->isEnabled());
    // option() gives null for an option the mode does not offer, so callers must test the pointer
    // before using it.
    EXPECT_FALSE(alone.option(AnonEmailDlg::Another));
    tarlo::test::saveShot(alone, "export", "TfmExportAnonEmailDlg-ExportAnonExists");
}

// As in every radio group: the arrow keys move the choice, and Return takes the option chosen.
TEST(TfmExportAnonEmailDlg, ArrowKeysChooseAndReturnTakesTheChoice) {
    tarlo::test::offscreenApp();
    AnonEmailDlg logic(kExportDbfMode, "Example Mail", "/usr/bin/xdg-email", "2011");
    TfmExportAnonEmailDlg dialog(logic);
    dialog.show();
    dialog.activateWindow();
    // Keyboard focus depends on the window being active. Without this wait focusWidget() could
    // still be null when the keys are sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QRadioButton *first = dialog.option(AnonEmailDlg::Default);
    ASSERT_TRUE(first);
    EXPECT_EQ(QApplication::focusWidget(), first) << "the keyboard starts on the first option";
    // Every key goes to the widget that has the focus at that moment, because the arrows move the
    // focus along with the choice. Sending them all to `first` would not follow it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QRadioButton *chosen = nullptr;
    // Walks the options by number from Default to Cancel, which relies on the enumerators being
    // consecutive. Options that are not shown come back as null and are skipped.
    for (int o = AnonEmailDlg::Default; o <= AnonEmailDlg::Cancel; ++o)
        if (QRadioButton *r = dialog.option(static_cast<AnonEmailDlg::Option>(o)); r && r->isChecked()) chosen = r;
    ASSERT_TRUE(chosen) << "the arrows chose an option";
    EXPECT_EQ(chosen, QApplication::focusWidget());
    EXPECT_NE(chosen, first);
    EXPECT_TRUE(dialog.btOK()->isEnabled());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible()) << "Return took the choice without an error";
    EXPECT_NE(logic.selected(), AnonEmailDlg::Default);
}

// Texts for the wizard tests, which run without a submission. The notification body is shorter
// than the one really sent; that does no harm, as the tests compare it with this same function.
ReturnEmailTexts wizardTexts() {
    ReturnEmailTexts t;
    t.recipient = "returns@example.org";
    t.subject = kSubject;
    t.body = "Please find attached the " + kSubject;
    t.notificationSubject = "Notification - " + kSubject;
    t.notificationBody = "This e-mail is notification that the " + kSubject + " has been created";
    return t;
}

TEST(AnonEmailWizard, FinishOnlyAfterBothTicksEachCopyPageOnTheClipboard) {
    std::vector<std::string> copied;
    AnonEmailWizard w(wizardTexts(), "/outbox/Tarlo_Data_2011_9991234.ZIP",
                      [&](const std::string &text) { copied.push_back(text); });
    EXPECT_FALSE(w.backEnabled());
    // next() returns true when the wizard is finished, not when the page changes. These five calls
    // go from page 0 to page 5, the first page that needs its tick.
    for (int page = 0; page < 5; ++page) EXPECT_FALSE(w.next());
    ASSERT_EQ(w.page(), 5);
    EXPECT_FALSE(w.nextEnabled());
    EXPECT_FALSE(w.next());
    w.setChecked(true);
    EXPECT_TRUE(w.nextEnabled());
    // Leads to page 4 and forward to page 5 again. Page 4 copies nothing, so this detour adds no
    // entry to the list checked at the end.
    w.back();  // back and forth unticks
    EXPECT_FALSE(w.next());
    EXPECT_FALSE(w.checked());
    EXPECT_FALSE(w.nextEnabled());
    w.setChecked(true);
    // The tick set on page 5 serves for that page alone: five steps lead to page 10, where next()
    // refuses again until a new tick is set.
    for (int page = 5; page < 10; ++page) EXPECT_FALSE(w.next());
    ASSERT_EQ(w.page(), 10);
    EXPECT_EQ(w.nextCaption(), "Finish");
    EXPECT_FALSE(w.next());
    w.setChecked(true);
    EXPECT_TRUE(w.next());
    // Pages 1, 2, 3, then 7, 8, 9: page 8 puts the notification's subject there.
    EXPECT_EQ(copied, (std::vector<std::string>{"returns@example.org", kSubject, "Please find attached the " + kSubject,
                                                "returns@example.org", "Notification - " + kSubject,
                                                wizardTexts().notificationBody}));
}

TEST(TfmExportAnonEmailWizard, PagesTicksClipboardCancelAndItsPicture) {
    tarlo::test::offscreenApp();
    ScriptedUserInterface ui;
    const std::string folder = fs::temp_directory_path() / "tarlo-wizard-test";
    fs::create_directories(folder);
    shell::test::writeBytes(folder + "/Tarlo_Data_2011_9991234.ZIP", "zip");
    // Uses the real clipboard where the logic test above uses a list, so the window is tested
    // together with what the user would paste.
    AnonEmailWizard logic(wizardTexts(), folder + "/Tarlo_Data_2011_9991234.ZIP", [](const std::string &text) {
        QApplication::clipboard()->setText(QString::fromStdString(text));
    });
    int helped = 0;
    TfmExportAnonEmailWizard wizard(logic, ui, [&helped] { ++helped; });
    wizard.show();
    EXPECT_TRUE(wizard.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Four clicks lead from page 0 to page 4, the page for attaching the file, where the file list
    // is visible and the archive path is shown.
    for (int page = 0; page < 4; ++page) wizard.btNext()->click();
    EXPECT_TRUE(wizard.JamShellList1()->isVisible());
    EXPECT_EQ(wizard.line(4)->text().toStdString(), logic.archive());
    tarlo::test::saveShot(wizard, "export", "TfmExportAnonEmailWizard-attach");
    wizard.btNext()->click();
    EXPECT_FALSE(wizard.btNext()->isEnabled());
    wizard.chkEmailSent()->setChecked(true);
    EXPECT_TRUE(wizard.btNext()->isEnabled());
    // Three clicks, from page 5 to page 8. The first one works because the box was ticked just
    // above.
    for (int page = 5; page < 8; ++page) wizard.btNext()->click();
    ASSERT_EQ(logic.page(), 8);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "Notification - " + kSubject);
    // A search from position 0 can match at the start alone, so this checks how the line begins
    // and leaves the rest of its wording open.
    EXPECT_EQ(wizard.line(3)->text().toStdString().rfind("\u2022 click the subject line field", 0), 0u);
    tarlo::test::saveShot(wizard, "export", "TfmExportAnonEmailWizard-copy-page");
    // The answer must be queued before the click, which asks at once. No keeps the wizard open;
    // the same click after Yes closes it as rejected.
    ui.answer(Button::No);
    wizard.btCancel()->click();
    EXPECT_TRUE(wizard.isVisible());
    ASSERT_FALSE(ui.messages().empty());
    EXPECT_EQ(ui.messages().back().text, "Are you sure you want to cancel sending this email?");
    ui.answer(Button::Yes);
    wizard.btCancel()->click();
    EXPECT_EQ(wizard.result(), QDialog::Rejected);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace tarlo::exports::test
