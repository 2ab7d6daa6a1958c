// The export and import folder dialogs and the file picker, without their windows: the texts they
// show by kind, the defaults they read and save, and what OK refuses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include "core/audit/ExportLog.h"
#include "export/common/ExportDirDlg.h"
#include "import/returns/ImpFiles.h"
#include "import/returns/ImportDirDlg.h"
#include "export/common/PendingArchive.h"
#include "tests/export/ExportFixture.h"
#include "tests/settings/SettingsFixture.h"

namespace tarlo::exports::test {
namespace {

using imports::returns::ImportDirDlg;
using imports::returns::ImpFiles;
using imports::returns::kImpFilesHelpContext;
using imports::returns::kLaReturnMode;
using imports::returns::kSchoolReturnMode;
using imports::returns::kSimsDataMode;

using ui::Button;

// Reads the settings table from disk with the table password, so a test sees what was really saved
// and not a value held in memory. Both at() calls throw, for a table without rows or an unknown
// field, so an empty result means that the field is stored blank.
std::string siteField(const ExportTree &t, const std::string &field) {
    return readTable(t.data("Data/SET/SiteSettings.dbf"), kPassword).at(0).at(field);
}

// Takes each kind of export through one sequence: a missing default, a cancelled browse, a missing
// folder, an accepted folder, and a second showing that must propose what the first one saved.
TEST(ExportDirDlg, EachKindWarnsAsksAndSavesItsOwnDefault) {
    struct Kind {
        std::string_view mode;
        const char *caption;
        // Reused in three messages below: the request for a folder, the refusal of a missing one
        // and the question about saving the default.
        const char *kindText;
        const char *warningAfter;  // the warning after "The default directory '" + folder
        // The SiteSettings field that receives the default. The other of the two export fields is
        // checked to stay blank.
        const char *savedIn;
    };
    // The warnings are spelled out because they do not follow from the kind text: the first kind
    // says "for analysis by LA" in one and "for return to your LA" in the other. They are compared
    // character by character, so a changed text in the dialog needs the same change here. The
    // first and last kinds save in LA_EXP_DIR, the five between them in EXP_DIR.
    const Kind kinds[] = {
        {kExportLea, "Select directory for export of TARLO data for analysis", "TARLO data for analysis by LA",
         "' for export of TARLO data for return to your LA cannot be found - please select an appropriate "
         "directory, or click 'Cancel' to exit",
         "LA_EXP_DIR"},
        {kTransferPupilExport, "Select directory for export of TARLO data for transfer",
         "TARLO data for transfer to another school",
         "' for export of TARLO data for transfer to another school cannot be found - please select an "
         "appropriate directory, or click 'Cancel' to exit",
         "EXP_DIR"},
        {kExportAM7, "Select directory for export of TARLO data to AM7 XML file",
         "TARLO data as an Assessment Manager 7 XML results file",
         "'  for export of TARLO data for transer to SIMS Assessment Manager via XML results file cannot be found "
         "- please select an appropriate directory, or click 'Cancel' to exit",
         "EXP_DIR"},
        {kExportEoksAM7, "Select directory for export of EoKS results to AM7 XML file",
         "End of Key Stage results as an Assessment Manager 7 XML results file",
         "' for export of End of Key Stage data for transer to SIMS Assessment Manager 7 via XML results file "
         "cannot be found - please select an appropriate directory, or click 'Cancel' to exit",
         "EXP_DIR"},
        {kExportEoksCtf, "Select directory for export of EoKS results to CTF",
         "End of Key Stage results as a Common Transfer File",
         "' for export of End of Key Stage data for transer to your school MIS via Common Transfer File cannot be "
         "found - please select an appropriate directory, or click 'Cancel' to exit",
         "EXP_DIR"},
        {kExportAnon, "Select directory for export of anonymised TARLO data for analysis",
         "anonymised TARLO data for analysis",
         "' for export of anonymised TARLO data for analysis cannot be found - please select an appropriate "
         "directory, or click 'Cancel' to exit",
         "EXP_DIR"},
        {kExportVorn, "Select directory for export of anonymised TARLO data for transfer to Vorn Module of TARLO",
         "anonymised TARLO data for transfer to Vorn Module of TARLO",
         "' for export of anonymised TARLO data for transfer to the Vorn Module of TARLO cannot be found - please "
         "select an appropriate directory, or click 'Cancel' to exit",
         "LA_EXP_DIR"},
    };
    for (const Kind &k : kinds) {
        SCOPED_TRACE(std::string(k.mode));
        // A new tree for each kind, because kinds share a field. The default saved for one would
        // otherwise be proposed for the next, and the Outbox would no longer be expected.
        ExportTree t(2);
        ASSERT_TRUE(t.started);
        // This path is not created. It serves first as the default that cannot be found and later
        // as a chosen folder that OK refuses.
        const std::string missing = t.tree.box.at("gone");
        const std::string chosen = t.tree.box.at("chosen-" + std::string(k.mode));
        fs::create_directories(chosen);

        ExportDirDlg dlg(t.ctx.dmSettings, t.ctx.folders, t.ui, k.mode, missing);
        dlg.FormShow();
        EXPECT_EQ(dlg.caption(), k.caption);
        EXPECT_EQ(dlg.kindText(), k.kindText);
        // Startup talks to a separate scripted interface, so the one message here is the warning
        // from FormShow.
        ASSERT_EQ(t.ui.messages().size(), 1u);
        // The closing quote after the folder belongs to the kind's own text.
        EXPECT_EQ(t.ui.lastMessage().text, "The default directory '" + missing + k.warningAfter);
        EXPECT_EQ(t.ui.lastMessage().helpContext, kExportDirHelpContext);
        EXPECT_EQ(dlg.folder(), t.outbox());  // nothing saved yet: the Outbox

        // Browsing cancelled empties the edit; OK then asks for a folder and stays.
        t.ui.answerFolder("");
        dlg.btBrowseClick();
        EXPECT_EQ(dlg.folder(), "");
        EXPECT_FALSE(dlg.bbOKClick());
        EXPECT_EQ(t.ui.lastMessage().text, std::string("Please specify the directory to which you wish to export ") +
                                               k.kindText + ", or click Cancel to cancel this export");
        // A folder that does not exist is refused.
        t.ui.answerFolder(missing);
        dlg.btBrowseClick();
        EXPECT_FALSE(dlg.bbOKClick());
        // Searching backwards from position 0 can match at the start alone, so this tests for a
        // prefix. The rest of the message is left open.
        EXPECT_EQ(t.ui.lastMessage().text.rfind(std::string("The directory to which you have selected to export ") +
                                                    k.kindText + " does not exist",
                                                0),
                  0u);
        // Another folder: saved as the kind's own default, and used from now on.
        t.ui.answerFolder(chosen);
        dlg.btBrowseClick();
        // This answers the question that OK asks about saving the default, so it is scripted
        // before bbOKClick.
        t.ui.answer(Button::Yes);
        EXPECT_TRUE(dlg.bbOKClick());
        EXPECT_EQ(t.ui.lastMessage().text,
                  std::string("Do you wish to save this directory as your default directory for future exports of ") +
                      k.kindText + "?");
        EXPECT_EQ(dlg.chosenFolder(), chosen);
        const std::string other = std::string(k.savedIn) == "EXP_DIR" ? "LA_EXP_DIR" : "EXP_DIR";
        // Yes writes the choice to the table. For kExportLea, LA_EXP_DIR now holds the chosen
        // folder and EXP_DIR is still blank.
        EXPECT_EQ(siteField(t, k.savedIn), chosen);
        EXPECT_EQ(siteField(t, other), "");
        // The folder held in memory must change along with the table: ExportFolder goes with
        // EXP_DIR and LaExportFolder with LA_EXP_DIR.
        EXPECT_EQ(std::string(k.savedIn) == "EXP_DIR" ? t.ctx.folders.ExportFolder : t.ctx.folders.LaExportFolder,
                  chosen);

        // Shown again, the saved default is proposed, and choosing it asks nothing.
        ExportDirDlg again(t.ctx.dmSettings, t.ctx.folders, t.ui, k.mode, missing);
        again.FormShow();
        EXPECT_EQ(again.folder(), chosen);
        // Counted after FormShow, so the comparison below covers OK alone.
        const std::size_t asked = t.ui.messages().size();
        EXPECT_TRUE(again.bbOKClick());
        EXPECT_EQ(t.ui.messages().size(), asked);
    }
}

// One dialog object goes through several modes in turn. A default saved in an earlier step is the
// starting point of a later one, so the order of the steps matters.
TEST(ImportDirDlg, ModesReadAndSaveTheirDefaults) {
    ExportTree t(2);
    ASSERT_TRUE(t.started);
    const std::string returns = t.tree.box.at("returns");
    fs::create_directories(returns);
    ImportDirDlg dlg(t.ctx.dmSettings, t.ctx.folders, t.ui);
    // The warning shown on opening must carry this same number back.
    dlg.helpContext = 4310;

    // A saved default that was deleted: the warning on opening, an empty edit, OK asks.
    shell::test::setFields(t.data("Data/SET/SiteSettings.dbf"),
                           {{"IMP_DIR", shell::test::text(t.tree.box.at("gone"))}});
    dlg.ImportDirMode = kSchoolReturnMode;
    dlg.FormShow();
    EXPECT_EQ(dlg.caption(), "Select directory for import of TARLO data files returned by schools");
    EXPECT_EQ(t.ui.lastMessage().text, "The default import directory " + t.tree.box.at("gone") +
                                           " cannot be found - please select the directory containing your TARLO "
                                           "data files returned by schools");
    EXPECT_EQ(t.ui.lastMessage().helpContext, 4310);
    // Unlike the export dialog, which falls back to the Outbox, this one leaves the edit empty
    // when its default is gone.
    EXPECT_EQ(dlg.folder(), "");
    EXPECT_FALSE(dlg.bbOKClick());
    EXPECT_EQ(t.ui.lastMessage().text,
              "Please specify the directory from which you wish to import TARLO data files returned by schools");

    // Browsing to a file takes its folder; saving in one return mode moves the other's default.
    shell::test::writeBytes(returns + "/9991234_999LLLL_TARLODATA2011.ZIP", "zip");
    // The answer is the path of a file, and the edit must end up with the folder that holds it.
    t.ui.answerFolder(returns + "/9991234_999LLLL_TARLODATA2011.ZIP");
    dlg.btBrowseClick();
    EXPECT_EQ(dlg.folder(), returns);
    t.ui.answer(Button::Yes);
    EXPECT_TRUE(dlg.bbOKClick());
    EXPECT_EQ(t.ui.lastMessage().text, "Do you wish to save this directory as your default directory for future "
                                       "imports of TARLO data files returned by schools?");
    EXPECT_EQ(dlg.folders().SchoolReturnImportFolder, returns);
    EXPECT_EQ(siteField(t, "IMP_DIR"), returns);

    // FormShow is called again after the change of mode, since it loads that mode's default.
    // Nothing was saved in this mode, so the folder proposed is the one saved under IMP_DIR in the
    // school mode.
    dlg.ImportDirMode = kLaReturnMode;
    dlg.FormShow();
    EXPECT_EQ(dlg.caption(), "Select directory for import of TARLO data files submitted by LAs");
    EXPECT_EQ(dlg.folder(), returns);
    const std::size_t asked = t.ui.messages().size();
    EXPECT_TRUE(dlg.bbOKClick());  // the default itself: no question
    EXPECT_EQ(t.ui.messages().size(), asked);
    // Each of the two return modes keeps its choice in a folder of its own, even though they share
    // the saved default.
    EXPECT_EQ(dlg.folders().LaReturnImportFolder, returns);

    // The SIMS mode needs the export file in the folder.
    dlg.ImportDirMode = kSimsDataMode;
    // The name of the file that OK looks for in the chosen folder. It is set before OK is pressed.
    dlg.SimsExportFileName = "TarloExport.xml";
    dlg.FormShow();
    EXPECT_EQ(dlg.folder(), "");  // SIMSIMPDIR is empty
    t.ui.answerFolder(returns);
    dlg.btBrowseClick();
    // The folder exists, so it is the absent export file that makes OK refuse.
    EXPECT_FALSE(dlg.bbOKClick());
    EXPECT_EQ(t.ui.lastMessage().text,
              "The file 'TarloExport.xml' cannot be found in the directory '" + returns +
                  "'.  Please check the location to which you saved your SIMS.net export file, and select that "
                  "directory as the directory to import from");
    // The refusal left the folder in the edit, so once the file is there OK succeeds without
    // browsing again.
    shell::test::writeBytes(returns + "/TarloExport.xml", "<x/>");
    t.ui.answer(Button::No);
    EXPECT_TRUE(dlg.bbOKClick());
    // With No, the folder is taken for this import while the saved default stays blank.
    EXPECT_EQ(dlg.folders().SimsImportFolder, returns);
    EXPECT_EQ(siteField(t, "SIMSIMPDIR"), "");

    // Another mode: the design caption and no help topic.
    dlg.ImportDirMode = "Other";
    // FormShow is not called for this mode, so the caption and the help topic must follow the mode
    // as it stands when they are asked for.
    EXPECT_EQ(dlg.caption(), "Select directory for import of historic and comparative P Level data");
    EXPECT_EQ(dlg.helpTopic(), 0);
}

TEST(ImpFiles, ListsTheMaskAndWantsASelection) {
    ScriptedUserInterface ui;
    shell::test::Sandbox box;
    // Written out of alphabetical order and with endings in both cases: the list must be sorted,
    // and the mask must match whatever the case.
    for (const char *name : {"b_TARLODATA2011.ZIP", "a_TARLODATA2011.zip", "notes.txt"})
        shell::test::writeBytes(box.at(name), "x");
    // A folder whose name fits the mask must not be listed as a file.
    fs::create_directories(box.at("folder.zip"));
    ImpFiles picker(ui, box.path());
    EXPECT_EQ(picker.items(), (std::vector<std::string>{"a_TARLODATA2011.zip", "b_TARLODATA2011.ZIP"}));
    // Before a choice the edit shows the mask, and OK treats that as nothing selected.
    EXPECT_EQ(picker.fileEdit(), "*.zip");
    EXPECT_FALSE(picker.bbOKClick());
    EXPECT_EQ(ui.lastMessage().text, "No file selected - click in list box to select");
    EXPECT_EQ(ui.lastMessage().helpContext, kImpFilesHelpContext);
    picker.select("b_TARLODATA2011.ZIP");
    EXPECT_EQ(picker.fileEdit(), "b_TARLODATA2011.ZIP");
    EXPECT_TRUE(picker.bbOKClick());
}

TEST(ExportLog, NewestRowSameStampRowAndSentMark) {
    ExportTree t(2);
    ASSERT_TRUE(t.started);
    const double s1 = core::dayNumber(2011, 6, 1, 9, 0), s2 = core::dayNumber(2011, 6, 2, 9, 0);
    // The later export is appended first, so a lookup that went by row order would give first.zip.
    // The newest is decided by the stamp: 2 June beats 1 June.
    core::AppendExport(core::auditLogParts(t.ctx), "2011", core::kLaExportType, s2, "/outbox/second.zip");
    core::AppendExport(core::auditLogParts(t.ctx), "2011", core::kLaExportType, s1, "/outbox/first.zip");
    const std::uint32_t anon =
        core::AppendExport(core::auditLogParts(t.ctx), "2011", core::kAnonExportType, s1, "/outbox/anon.zip");
    // This row is newer than the other ANON row but belongs to 2010, so the lookup for 2011 must
    // pass over it.
    core::AppendExport(core::auditLogParts(t.ctx), "2010", core::kAnonExportType, s2, "/outbox/old.zip");

    EXPECT_EQ(core::NewestExport(core::auditLogParts(t.ctx), "2011", "LA")->fileName, "/outbox/second.zip");
    EXPECT_EQ(core::NewestExport(core::auditLogParts(t.ctx), "2011", "ANON")->fileName, "/outbox/anon.zip");
    EXPECT_FALSE(core::NewestExport(core::auditLogParts(t.ctx), "2012", "LA"));
    EXPECT_FALSE(core::NewestExport(core::auditLogParts(t.ctx), "2011", "L"));  // a type is matched whole
    EXPECT_EQ(core::ExportWithStamp(core::auditLogParts(t.ctx), "2011", "ANON", s1)->recno, anon);
    // The stamp s2 does occur, in the LA row of 2011 and in the ANON row of 2010. Nothing is found
    // because year, type and stamp have to match in the same row.
    EXPECT_FALSE(core::ExportWithStamp(core::auditLogParts(t.ctx), "2011", "ANON", s2));

    // The sent mark records the user and the computer of the context, so both are set before
    // MarkExportSent.
    t.ctx.user.CurrentUserId = 3;
    t.ctx.computer.ComputerId = 2;
    core::MarkExportSent(core::auditLogParts(t.ctx), anon, s2);
    // The row is still found by its export stamp s1, because the time of sending is kept in a
    // field of its own.
    const auto sent = core::ExportWithStamp(core::auditLogParts(t.ctx), "2011", "ANON", s1);
    EXPECT_TRUE(sent->sent);
    EXPECT_EQ(sent->sentUser, 3);
    EXPECT_EQ(sent->sentComp, 2);
    EXPECT_DOUBLE_EQ(sent->sentStamp, s2);
    // The day comes before the month: 1 June 2011 at 9:00 gives 01/06/2011.
    EXPECT_EQ(core::exportStampText(s1), "01/06/2011 09:00:00");

    // A path the log cannot hold is refused before anything is written.
    EXPECT_THROW(core::AppendExport(core::auditLogParts(t.ctx), "2011", "LA", s2, "/" + std::string(220, 'x') + ".zip"),
                 std::exception);
    // The four rows appended above and nothing from the refused one.
    EXPECT_EQ(core::AllExports(core::auditLogParts(t.ctx)).size(), 4u);
}

// Covers three ends of a pending archive: dropped without a commit, failed while writing, and
// committed. Until the commit the earlier archive must stay as it was.
TEST(PendingArchive, ReplacesTheTargetOnlyWhenCommitted) {
    shell::test::Sandbox box;
    fs::create_directories(box.at("run"));
    shell::test::writeBytes(box.at("run/ONE.DBF"), "first table");
    shell::test::writeBytes(box.at("run/TWO.DBF"), "second table");
    const std::string target = box.at("RETURN.ZIP");
    shell::test::writeBytes(target, "the earlier archive");
    const double stamp = core::dayNumber(2011, 6, 15, 14, 30, 5);

    {
        PendingArchive dropped(target);
        std::string error;
        ASSERT_TRUE(dropped.write(box.at("run"), {"TWO.DBF", "ONE.DBF"}, kArchivePassword, {}, error)) << error;
        EXPECT_EQ(shell::test::readBytes(target), "the earlier archive");
    }  // neither committed nor kept
    // The folder listing would show a leftover temporary file. Capitals sort before small letters,
    // so RETURN.ZIP precedes run.
    EXPECT_EQ(filesIn(box.path()), (std::vector<std::string>{"RETURN.ZIP", "run"}));

    PendingArchive failing(target);
    // Stands in for opening the source files: it fails with "permission denied" for ONE.DBF and
    // really opens the others. ONE.DBF is second in the list, so the failure comes after another
    // file has been named.
    failing.setOpener([](const std::string &path) {
        errno = EACCES;
        return path.find("ONE") != std::string::npos ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    });
    std::string failed;
    std::string error;
    core::ArchiveEvents events;
    events.fileFailure = [&](const std::string &file, const std::string &) { failed = file; };
    EXPECT_FALSE(failing.write(box.at("run"), {"TWO.DBF", "ONE.DBF"}, kArchivePassword, events, error));
    EXPECT_NE(failed.find("ONE.DBF"), std::string::npos);
    // The failing object is still alive here, so the failed write itself must have cleaned up,
    // without waiting for the destructor.
    EXPECT_EQ(filesIn(box.path()), (std::vector<std::string>{"RETURN.ZIP", "run"}));

    PendingArchive kept(target);
    ASSERT_TRUE(kept.write(box.at("run"), {"TWO.DBF", "ONE.DBF"}, kArchivePassword, {}, error)) << error;
    ASSERT_TRUE(kept.commit(stamp, error)) << error;
    // The committed object is alive as well, so no temporary file may remain beside the target
    // after the commit.
    EXPECT_EQ(filesIn(box.path()), (std::vector<std::string>{"RETURN.ZIP", "run"}));
    const Listing listing = listArchive(target);
    // The entries keep the order in which they were passed to write, not the alphabetical one.
    EXPECT_EQ(listing.names, (std::vector<std::string>{"TWO.DBF", "ONE.DBF"}));
    EXPECT_EQ(listing.aes, 2);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    std::tm local{};
    // The file time counts seconds in UTC, while the stamp is a plain local date and time, so it
    // is converted before the two are compared.
    localtime_r(&st.st_mtime, &local);
    // tm_year counts from 1900 and tm_mon from 0, so June 2011 arrives as 111 and 5. Both sides
    // are built by dayNumber from the same whole parts, which allows an exact comparison, down to
    // the 5 seconds.
    EXPECT_EQ(core::dayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                              local.tm_sec),
              stamp);
}

}  // namespace
}  // namespace tarlo::exports::test
