// The pupil transfer import over a receiving school demo tree, with archives written by the
// transfer export of a second demo tree of the same school (unpacked by 7z, edited and packed
// again where a case needs it): what each merge takes, the comparison dialog's logic, and the
// archives and files that are refused before anything is written (live tables byte-identical,
// no extraction folder left, no restore point made).

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "core/archive/Archiver.h"
#include "core/dbf/DbfError.h"
#include "core/lock/SystemLock.h"
#include "core/maintenance/StandardBulkWriteSteps.h"
#include "core/pupildata/AuditMethods.h"
#include "core/tables/TableUtilities.h"
#include "export/returns/ExportContext.h"
#include "export/returns/PupilTransferExport.h"
#include "import/pupils/PupilTransferImport.h"
#include "import/pupils/TransferImportPupilDlg.h"
#include "tests/core/archive/ArchiveTestSupport.h"
#include "tests/export/ExportFixture.h"
#include "tests/settings/SettingsFixture.h"
#include "tools/tarlo-mkdemo/ImportFiles.h"
#include "TarloTestPaths.h"

namespace tarlo::imports::pupils::test {
namespace {

namespace fs = std::filesystem;
using exports::test::ExportTree;
using exports::test::readTable;
using exports::test::Row;
using shell::test::kPassword;
using shell::test::number;
using shell::test::text;
using tarlo::test::ScriptedUserInterface;

const char *const kArchivePassword = exports::test::kArchivePassword;

// ---- entries and names ----------------------------------------------------------------------

core::ZipEntry entry(std::string name, bool encrypted = true, std::uint16_t method = 0x0103) {
    core::ZipEntry e;
    e.name = std::move(name);
    e.encrypted = encrypted;
    e.encryptionMethod = encrypted ? method : 0;
    e.size = 4096;
    return e;
}

TEST(TransferFiles, OnlyThePupilsYearAndNotesFilesAreTransferFiles) {
    const std::string upn = "A123456789012";
    struct Case {
        std::string name;
        int year;  // -1: refused
    };
    const Case cases[] = {
        {upn + "_2011.dbf", 2011},
        {upn + "_2000.DBF", 2000},
        {upn + "_Notes.dbf", 0},
        {upn + "_NOTES.DBF", 0},
        {"../x.dbf", -1},
        {"/tmp/x.dbf", -1},
        {"sub/" + upn + "_2011.dbf", -1},
        {"../" + upn + "_2011.dbf", -1},
        {"B123456789012_2011.dbf", -1},
        {upn + "_11.dbf", -1},
        {upn + "_2011.txt", -1},
        {upn + "_0000.dbf", -1},
        {upn + "_20a1.dbf", -1},
        {"C:/" + upn + "_2011.dbf", -1},
        {upn + "_Notes.dbf.exe", -1},
        {upn + "_2011.dbf/", -1},
    };
    for (const Case &c : cases) {
        const auto file = transferFileOf(entry(c.name), upn);
        if (c.year < 0) {
            EXPECT_FALSE(file) << c.name;
            continue;
        }
        ASSERT_TRUE(file) << c.name;
        EXPECT_EQ(file->year, c.year) << c.name;
        EXPECT_EQ(file->name, c.name);
    }
    // A folder or a link of a good name is no file.
    core::ZipEntry folder = entry(upn + "_2011.dbf");
    folder.directory = true;
    EXPECT_FALSE(transferFileOf(folder, upn));
    core::ZipEntry link = entry(upn + "_2011.dbf");
    link.symlink = true;
    EXPECT_FALSE(transferFileOf(link, upn));
}

TEST(TransferFiles, AnArchiveIsRefusedForOneBadEntry) {
    const std::string upn = "A123456789012";
    const auto good = [&] {
        return std::vector{entry(upn + "_2010.dbf"), entry(upn + "_2011.dbf"), entry(upn + "_Notes.dbf")};
    };
    EXPECT_EQ(transferEntriesFault(good(), upn), "");
    struct Case {
        const char *what;
        std::function<void(std::vector<core::ZipEntry> &)> change;
        const char *fault;
    };
    const Case cases[] = {
        {"no entries", [](auto &e) { e.clear(); }, "no files"},
        {"a plain entry",
         [](auto &e) {
             e[1].encrypted = false;
             e[1].encryptionMethod = 0;
         },
         "not AES-256"},
        {"the old zip cipher", [](auto &e) { e[1].encryptionMethod = 1; }, "not AES-256"},
        {"a name twice", [&](auto &e) { e.push_back(entry(upn + "_NOTES.DBF")); }, "twice"},
        {"a huge entry", [](auto &e) { e[0].size = std::uint64_t(1) << 32; }, "larger"},
        {"another pupil", [](auto &e) { e.push_back(entry("B123456789012_2011.dbf")); }, "no file of this pupil"},
        {"a thousand years",
         [&](auto &e) {
             for (int y = 1000; y < 2000; ++y) e.push_back(entry(upn + "_" + std::to_string(y) + ".dbf"));
         },
         "more files"},
        {"large in all",
         [](auto &e) {
             for (auto &x : e) x.size = std::uint64_t(15) << 20;
             e.push_back(entry(e[0].name.substr(0, 14) + "2009.dbf"));
             e.back().size = std::uint64_t(15) << 20;
             e.push_back(entry(e[0].name.substr(0, 14) + "2008.dbf"));
             e.back().size = std::uint64_t(15) << 20;
         },
         "larger than a transfer"},
        {"a link", [](auto &e) { e[2].symlink = true; }, "no file of this pupil"},
    };
    for (const Case &c : cases) {
        auto entries = good();
        c.change(entries);
        EXPECT_NE(transferEntriesFault(entries, upn).find(c.fault), std::string::npos)
            << c.what << ": " << transferEntriesFault(entries, upn);
    }
}

TEST(TransferFiles, YearDigits) {
    EXPECT_TRUE(IsAllDigits(""));
    EXPECT_TRUE(IsAllDigits("2011"));
    EXPECT_FALSE(IsAllDigits("20l1"));
    EXPECT_FALSE(IsAllDigits("tes"));
    EXPECT_FALSE(IsAllDigits("-201"));
}

// ---- the comparison dialog's logic ------------------------------------------------------------

struct DialogCase : ::testing::Test {
    ScriptedUserInterface ui;
    TransferChoices choices;
    TransferImportPupilDlg dlg{ui, choices};
    DialogCase() {
        dlg.held = {.upn = "A123456789012",
                    .surname = "McDonald",
                    .forename = "Amy",
                    .sex = "F",
                    .dob = "04/10/2000",
                    .learnDiff = "MLD",
                    .otherNeed1 = "ASD",
                    .otherNeed2 = "None"};
        dlg.transfer = {.surname = "MCDONALD",
                        .forename = "Amie",
                        .schoolNumber = "9991234",
                        .learnDiff = "SLD",
                        .otherNeed1 = "HI",
                        .otherNeed2 = "None"};
        dlg.TransferUpn = "A123456789012";
        dlg.effectiveYear = 2011;
        dlg.FormShow();
    }
};

TEST_F(DialogCase, ImportStaysDisabledUntilTheMatchBoxIsTicked) {
    EXPECT_EQ(dlg.caption(), "Importing data for MCDONALD, Amie from pupil export file");
    EXPECT_FALSE(dlg.importEnabled());
    dlg.pupilMatchLabelClicked();  // the caption beside the box
    EXPECT_FALSE(dlg.pupilMatch());
    EXPECT_FALSE(dlg.importEnabled());
    EXPECT_FALSE(dlg.ImportClick());
    dlg.setPupilMatch(true);
    EXPECT_TRUE(dlg.importEnabled());
    EXPECT_TRUE(dlg.ImportClick());
    EXPECT_TRUE(choices.ImportConfirmed);
    EXPECT_FALSE(choices.IncludeResults || choices.IncludeTargets || choices.IncludeNotes || choices.IncludeNeeds);
    EXPECT_TRUE(ui.messages().empty());
}

TEST_F(DialogCase, ShowsWhatDiffersWithoutRegardToCase) {
    EXPECT_FALSE(dlg.upnDiffers());
    EXPECT_FALSE(dlg.surnameDiffers());  // McDonald / MCDONALD
    EXPECT_TRUE(dlg.forenameDiffers());
    EXPECT_EQ(dlg.laNumber(), "999");
    EXPECT_EQ(dlg.schoolNumber(), "1234");
    EXPECT_EQ(TransferImportPupilDlg::sexText("F"), "Female");
    EXPECT_EQ(TransferImportPupilDlg::sexText("M"), "Male");
    EXPECT_EQ(TransferImportPupilDlg::sexText(""), "Undefined");
}

TEST_F(DialogCase, OverwriteItemsFollowTheResultsAndTargetsBoxes) {
    struct Case {
        bool results, targets;
        const char *first, *second;
    };
    const Case cases[] = {
        {false, false, "Do not overwrite any existing current results or targets",
         "Overwite all existing current results and/or targets"},
        {true, false, "Do not overwrite any existing current results", "Overwite all existing current results"},
        {false, true, "Do not overwrite any existing current targets", "Overwite all existing current targets"},
        {true, true, "Do not overwrite any existing current results or targets",
         "Overwite all existing current results and targets"},
    };
    for (const Case &c : cases) {
        dlg.setIncludeResults(c.results);
        dlg.setIncludeTargets(c.targets);
        EXPECT_EQ(dlg.overwriteItems()[0], c.first);
        EXPECT_EQ(dlg.overwriteItems()[1], c.second);
        EXPECT_EQ(dlg.overwriteEnabled(), c.results || c.targets);
    }
}

TEST_F(DialogCase, NeedsChosenWithoutANeedWarnAndStayOpen) {
    EXPECT_TRUE(dlg.needsGroupVisible());
    EXPECT_FALSE(dlg.needBoxesEnabled());
    dlg.setPupilMatch(true);
    dlg.setIncludeNeeds(true);
    EXPECT_TRUE(dlg.needBoxesEnabled());
    for (int i = 0; i < 3; ++i) dlg.setNeedBox(i, false);
    EXPECT_FALSE(dlg.ImportClick());
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].text, kTransferNoNeedChosen);
    EXPECT_FALSE(choices.ImportConfirmed);
    dlg.setNeedBox(1, true);
    dlg.setIncludeTargets(true);
    dlg.setOverwriteIndex(1);
    EXPECT_TRUE(dlg.ImportClick());
    EXPECT_TRUE(choices.IncludeNeeds && choices.IncludeOtherNeed1 && choices.IncludeTargets &&
                choices.OverwriteCurrent);
    EXPECT_FALSE(choices.IncludeLearnDiff || choices.IncludeOtherNeed2 || choices.IncludeResults);
    // The next showing clears every choice but the overwrite.
    dlg.FormShow();
    EXPECT_TRUE(choices.OverwriteCurrent);
    EXPECT_FALSE(choices.ImportConfirmed || choices.IncludeNeeds || choices.IncludeTargets);
    EXPECT_EQ(dlg.overwriteIndex(), 0);
    dlg.CancelClick();
    EXPECT_FALSE(choices.ImportConfirmed);
}

TEST_F(DialogCase, PreviousYearModeNamesLastSummer) {
    dlg.TransferIsCurrentYear = false;
    EXPECT_FALSE(dlg.needsGroupVisible());
    EXPECT_EQ(dlg.resultsCaption(), "Import results for summer 2010 as current results for 2010/2011");
    EXPECT_EQ(dlg.targetsCaption(),
              "Import verified targets for summer 2011 set in summer 2010 as current targets for summer 2011");
    EXPECT_EQ(dlg.modeIntroduction(), kTransferPreviousYearIntro);
    dlg.TransferIsCurrentYear = true;
    EXPECT_EQ(dlg.resultsCaption(), "Import results for current academic year");
    EXPECT_EQ(dlg.targetsCaption(), "Import verified targets for current academic year");
    EXPECT_EQ(dlg.modeIntroduction(), kTransferCurrentYearIntro);
}

// ---- the sending school's archive -----------------------------------------------------------

// The archive the transfer export of a school demo tree writes for its first pupil in name
// order, with one note of that pupil added first; made once and unpacked by 7z.
struct SentArchive {
    shell::test::Sandbox box;
    std::string name;  // 47 characters
    std::string upn;
    double pupilId = 0;
    std::string unpacked;  // its tables, encrypted with the table password

    SentArchive() {
        ExportTree sender;
        if (!sender.started) return;
        // The first pupil in name order with records of the three years before this one.
        std::set<double> held[3];
        for (int i = 0; i < 3; ++i)
            for (const Row &r : readTable(sender.year(2010 - i), kPassword))
                held[i].insert(std::stod(r.at("PUPIL_ID")));
        exports::OpenPupilTransferTables({sender.ctx.dmPupilData, sender.ctx.years, sender.ctx.audit},
                                         sender.ctx.dmTemporary.taToPrint);
        core::TableComponent &current = sender.ctx.dmPupilData.taMinus0;
        for (bool on = current.first(); on && !current.eof(); on = current.next()) {
            const double id = current.field("PUPIL_ID").asNumber();
            if (held[0].count(id) && held[1].count(id) && held[2].count(id)) {
                pupilId = id;
                break;
            }
        }
        core::CloseAllDataModules(core::dataModuleSet(sender.ctx));
        if (!pupilId) return;
        settings::test::appendRow(sender.data("Data/PPD/NOTES.DBF"),
                                  {{"PUPIL_ID", number(pupilId)}, {"NOTE", text("Settled well; moving to the city")}});
        exports::OpenPupilTransferTables({sender.ctx.dmPupilData, sender.ctx.years, sender.ctx.audit},
                                         sender.ctx.dmTemporary.taToPrint);
        for (bool on = current.first(); on && !current.eof(); on = current.next())
            if (current.field("PUPIL_ID").asNumber() == pupilId) break;
        exports::PupilTransferExport e(exports::exporterParts(sender.ctx), sender.ui,
                                       sender.services(exports::test::beforeWindow()));
        e.ExportPupilTransfer();
        core::CloseAllDataModules(core::dataModuleSet(sender.ctx));
        if (e.archive().empty()) return;
        name = fs::path(e.archive()).filename().string();
        upn = name.substr(8, 13);
        fs::copy_file(e.archive(), box.at(name));
        unpacked = exports::test::extractArchive(box.at(name), box.at("unpacked"));
    }
};

const SentArchive &sent() {
    static SentArchive archive;
    return archive;
}

// Packs the tables of `folder` (every file, by name) as a transfer archive: AES-256 with
// the password, the comment given. `names` renames entries (entry name -> file of the folder).
std::string pack(const std::string &folder, const std::string &zip, const std::string &comment,
                 const std::map<std::string, std::string> &names = {}, const std::string &password = kArchivePassword) {
    core::ZipWriter w;
    std::string error;
    if (!w.create(zip, error)) ADD_FAILURE() << error;
    w.setPassword(password);
    w.setComment(comment);
    std::map<std::string, std::string> sources;  // the path the writer asks for -> the file read
    std::vector<std::string> entries;
    for (const auto &e : fs::directory_iterator(folder)) entries.push_back(e.path().filename().string());
    std::sort(entries.begin(), entries.end());
    for (const auto &[entryName, file] : names) {
        entries.erase(std::remove(entries.begin(), entries.end(), file), entries.end());
        entries.push_back(entryName);
        sources[(fs::path(folder) / entryName).string()] = folder + "/" + file;
    }
    w.setOpener([sources](const std::string &path) {
        const auto it = sources.find(path);
        return ::open((it == sources.end() ? path : it->second).c_str(), O_RDONLY | O_CLOEXEC);
    });
    for (const std::string &e : entries)
        if (!w.addFile(folder, e, error)) ADD_FAILURE() << e << ": " << error;
    if (!w.close({}, error)) ADD_FAILURE() << error;
    return zip;
}

// Edits the first record of a table of the transfer.
void edit(const std::string &path, const std::map<std::string, dbf::Value> &values) {
    dbf::Cursor c;
    c.open(path, {.password = kPassword});
    c.setOrder("");
    ASSERT_TRUE(c.first()) << path;
    c.edit();
    for (const auto &[f, v] : values) c.setField(f, v);
    c.post();
}

// ---- the receiving school --------------------------------------------------------------------

class TransferImportTest : public ::testing::Test {
protected:
    ExportTree t;  // a started school demo tree; its own export is not used
    bool locked = false;
    std::string work = t.tree.box.at("transfer");
    std::string files = work + "/files";  // the sent tables, edited per case
    std::vector<TransferImportPupilDlg *> shown;
    std::vector<std::string> dialogCaptions, resultCaptions;
    std::vector<bool> dialogModes;
    std::function<void(TransferImportPupilDlg &)> answer = [](TransferImportPupilDlg &d) {
        d.setPupilMatch(true);
        d.ImportClick();
    };
    std::function<void(const std::string &)> beforeWrite;
    TransferChoices lastChoices;
    int skipped = 0;
    std::string extractionFolder;

    TransferImportTest() {
        locked = t.started && core::TarloLockExclusive(core::systemLockParts(t.ctx), t.startupUi, "Tests");
        fs::create_directories(files);
        if (!sent().unpacked.empty()) fs::copy(sent().unpacked, files, fs::copy_options::recursive);
    }
    ~TransferImportTest() override {
        core::CloseAllDataModules(core::dataModuleSet(t.ctx));
        if (locked) core::TarloUnlockExclusive(core::systemLockParts(t.ctx), t.startupUi);
    }

    std::string upn() const { return sent().upn; }
    std::string file(int year) const { return files + "/" + upn() + "_" + std::to_string(year) + ".dbf"; }
    std::string notesFile() const { return files + "/" + upn() + "_Notes.dbf"; }
    // The earlier years of the sent archive that hold the pupil's record, latest first.
    std::vector<int> historicYears() const {
        std::vector<int> out;
        for (int y = 2010; y >= 2000; --y)
            if (!readTable(sent().unpacked + "/" + upn() + "_" + std::to_string(y) + ".dbf", kPassword).empty())
                out.push_back(y);
        return out;
    }
    std::string comment() const { return sent().name.substr(0, 7) + "PupilTransfer,DS_1.0"; }
    // The edited tables packed under the sent archive's name (or another).
    std::string archive(std::string name = {}, const std::map<std::string, std::string> &names = {}) {
        if (name.empty()) name = sent().name;
        fs::create_directories(work + "/out");
        const std::string zip = work + "/out/" + name;
        fs::remove(zip);
        return pack(files, zip, comment(), names);
    }

    // One run of the import over this archive, as the action runs it: the tables opened, the
    // audit method set, the file chosen. Every module is closed afterwards.
    bool import(const std::string &zip) {
        OpenPupilTransferImportTables({t.ctx.dmPupilData, t.ctx.years, t.ctx.audit});
        core::AuditMethodScope method(t.ctx.audit, core::auditMethodId(t.ctx.audit, "AUD_ImportTransfer"));
        t.ui.answerFile(zip);
        PupilTransferServices s;
        s.compare = [this](TransferImportPupilDlg &d) {
            dialogCaptions.push_back(d.caption());
            resultCaptions.push_back(d.resultsCaption());
            dialogModes.push_back(d.TransferIsCurrentYear);
            heldFacts = d.held;
            answer(d);
        };
        s.bulk = core::standardBulkWriteSteps(core::liveFileParts(t.ctx), t.ui, {});
        s.beforeWrite = beforeWrite;
        PupilTransferImport run(pupilImportParts(t.ctx), t.ui, std::move(s));
        const bool done = run.ImportPupilTransfer();
        lastChoices = run.choices();
        skipped = run.skippedRecords();
        extractionFolder = run.extractionFolder();
        core::CloseAllDataModules(core::dataModuleSet(t.ctx));
        return done;
    }

    // The pupil's row of a year table of the tree.
    Row rowOf(int year) {
        for (const Row &r : readTable(t.year(year), kPassword))
            if (std::stod(r.at("PUPIL_ID")) == sent().pupilId) return r;
        return {};
    }
    void setLocal(int year, const std::map<std::string, dbf::Value> &values) {
        settings::test::updateRows(
            t.year(year), [](const dbf::Cursor &c) { return c.field("PUPIL_ID").asNumber() == sent().pupilId; },
            values);
    }
    std::vector<Row> notesOf(double pupilId) {
        std::vector<Row> out;
        for (const Row &r : readTable(t.data("Data/PPD/NOTES.DBF"), kPassword))
            if (std::stod(r.at("PUPIL_ID")) == pupilId) out.push_back(r);
        return out;
    }
    // Aspect field names, in aspect order.
    std::string result(int i) const { return t.ctx.aspects.AspectResultFields.at(static_cast<std::size_t>(i)); }
    std::string target1(int i) const {
        return t.ctx.aspects.AspectTargetPrefixes.at(static_cast<std::size_t>(i)) + "_T1";
    }
    std::string target2(int i) const {
        return t.ctx.aspects.AspectTargetPrefixes.at(static_cast<std::size_t>(i)) + "_T2";
    }
    // Two different non-zero level codes valid for the aspect.
    std::pair<int, int> codes(int i) const {
        const core::LookupLists &l = t.ctx.lookups;
        const int scale = l.AspectLevelTypes.at(static_cast<std::size_t>(i));
        const auto &keys = scale == 1 ? l.PsdLevelKeys : scale == 2 ? l.NcOnlyLevelKeys : l.FullLevelKeys;
        std::vector<int> found;
        for (const std::string &k : keys)
            if (!k.empty() && k != "0") found.push_back(std::stoi(k));
        return {found.at(2), found.at(3)};
    }
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const auto &m : t.ui.messages()) out.push_back(m.text);
        return out;
    }
    // The working folder holds no extraction folder.
    bool extractionGone() const {
        for (const std::string &f : exports::test::filesIn(t.ctx.folders.TempFolder))
            if (f.rfind("import-", 0) == 0) return false;
        return !extractionFolder.empty() ? !fs::exists(extractionFolder) : true;
    }
    std::vector<std::string> backups() const { return exports::test::filesIn(t.data("Backups")); }

    TransferPupilFacts heldFacts;
};

TEST_F(TransferImportTest, CurrentYearRoundTripFillsBlanksKeepsSetValuesAndMergesHistory) {
    ASSERT_TRUE(locked);
    ASSERT_FALSE(sent().name.empty());
    ASSERT_EQ(sent().name.size(), 47u);
    // This school: the first aspect blank this year, the second set; no current target.
    const auto [a0, b0] = codes(0);
    const auto [a1, b1] = codes(1);
    setLocal(2011, {{result(0), number(0)},
                    {result(1), number(a1)},
                    {target1(0), number(0)},
                    {target2(0), number(0)},
                    {"TGT1_VERFD", shell::test::logical(false)}});
    setLocal(2010, {{result(0), number(a0)}, {result(1), number(a1)}});
    // The previous school: both set, verified targets; in 2010 the first aspect differs and the
    // second is blank; its notes under its own pupil number.
    edit(file(2011), {{result(0), number(b0)},
                      {result(1), number(b1)},
                      {target1(0), number(a0)},
                      {target2(0), number(b0)},
                      {"TGT1_VERFD", shell::test::logical(true)},
                      {"TGT2_VERFD", shell::test::logical(false)},
                      {"LEARN_DIFF", text("SLD")}});
    edit(file(2010), {{result(0), number(b0)}, {result(1), number(0)}, {"SCHOOL_NUM", text("9990001")}});
    edit(notesFile(), {{"PUPIL_ID", number(999999)}});
    const std::size_t notesBefore = notesOf(sent().pupilId).size();
    const Row before2011 = rowOf(2011);
    const std::vector<std::string> backupsBefore = backups();
    const auto logBefore = readTable(t.data("Data/AUD/ImportLog.dbf"), kPassword);

    answer = [](TransferImportPupilDlg &d) {
        d.setPupilMatch(true);
        d.setIncludeResults(true);
        d.setIncludeTargets(true);
        d.ImportClick();
    };
    ASSERT_TRUE(import(archive())) << ::testing::PrintToString(texts());
    ASSERT_EQ(dialogModes, std::vector<bool>{true});
    EXPECT_NE(dialogCaptions[0].find("Importing data for "), std::string::npos);
    EXPECT_EQ(heldFacts.upn, upn());
    const Row now = rowOf(2011);
    EXPECT_EQ(now.at(result(0)), std::to_string(b0));              // blank filled
    EXPECT_EQ(now.at(result(1)), std::to_string(a1));              // set value kept
    EXPECT_EQ(now.at(target1(0)), std::to_string(a0));             // verified target copied
    EXPECT_EQ(now.at(target2(0)), "0");                            // unverified year-ahead target left
    EXPECT_EQ(now.at("LEARN_DIFF"), before2011.at("LEARN_DIFF"));  // needs not chosen
    // Historic years: taken over, but a blank never replaces a value.
    const Row y2010 = rowOf(2010);
    EXPECT_EQ(y2010.at(result(0)), std::to_string(b0));
    EXPECT_EQ(y2010.at(result(1)), std::to_string(a1));
    EXPECT_EQ(y2010.at("SCHOOL_NUM"), "9990001");
    // Notes only when ticked.
    EXPECT_EQ(notesOf(sent().pupilId).size(), notesBefore);
    EXPECT_TRUE(notesOf(999999).empty());
    // One restore point, the folder gone, one success message; the transfer writes no import log row.
    EXPECT_EQ(backups().size(), backupsBefore.size() + 1);
    EXPECT_EQ(readTable(t.data("Data/AUD/ImportLog.dbf"), kPassword), logBefore);
    EXPECT_TRUE(extractionGone());
    const auto shown = texts();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().rfind("TARLO data for ", 0), 0u) << shown.back();
    EXPECT_NE(shown.back().find("successfully imported from TARLO data transfer file"), std::string::npos);
}

TEST_F(TransferImportTest, NeedsAndNotesWhenChosenAndOverwriteReplacesSetResults) {
    ASSERT_TRUE(locked);
    const auto [a1, b1] = codes(1);
    setLocal(2011, {{result(1), number(a1)}, {"OTHERNEED1", text("ASD")}, {"OTHERNEED2", text("None")}});
    edit(
        file(2011),
        {{result(1), number(b1)}, {"LEARN_DIFF", text("SLD")}, {"OTHERNEED1", text("HI")}, {"OTHERNEED2", text("VI")}});
    edit(notesFile(), {{"PUPIL_ID", number(999999)}});
    const std::size_t sentNotes = readTable(notesFile(), kPassword).size();
    ASSERT_GE(sentNotes, 1u);
    const std::size_t notesBefore = notesOf(sent().pupilId).size();
    answer = [](TransferImportPupilDlg &d) {
        d.setPupilMatch(true);
        d.setIncludeNeeds(true);
        d.setNeedBox(0, false);  // not the learning difficulty
        d.setIncludeResults(true);
        d.setOverwriteIndex(1);
        d.setIncludeNotes(true);
        d.ImportClick();
    };
    ASSERT_TRUE(import(archive())) << ::testing::PrintToString(texts());
    const Row now = rowOf(2011);
    EXPECT_EQ(now.at(result(1)), std::to_string(b1));
    EXPECT_NE(now.at("LEARN_DIFF"), "SLD");
    EXPECT_EQ(now.at("OTHERNEED1"), "HI");
    EXPECT_EQ(now.at("OTHERNEED2"), "VI");
    // Every note of the file, under this school's pupil number.
    const auto notes = notesOf(sent().pupilId);
    EXPECT_EQ(notes.size(), notesBefore + sentNotes);
    EXPECT_TRUE(notesOf(999999).empty());
    bool found = false;
    for (const Row &r : notes) found = found || r.at("NOTE") == "Settled well; moving to the city";
    EXPECT_TRUE(found);
    EXPECT_TRUE(lastChoices.IncludeNotes && lastChoices.OverwriteCurrent);
}

TEST_F(TransferImportTest, LastYearsArchiveBecomesThisYearsResultsAndTargets) {
    ASSERT_TRUE(locked);
    // Written by a school still in 2009/2010: no 2011 file.
    fs::remove(file(2011));
    const auto [a0, b0] = codes(0);
    const auto [a1, b1] = codes(1);
    setLocal(2011, {{result(0), number(a0)},
                    {result(1), number(0)},
                    {target1(0), number(a0)},
                    {target2(0), number(a0)},
                    {"TGT1_VERFD", shell::test::logical(false)}});
    edit(file(2010), {{result(0), number(b0)},
                      {result(1), number(b1)},
                      {target1(0), number(a1)},
                      {target2(0), number(b0)},
                      {"TGT2_VERFD", shell::test::logical(true)}});
    answer = [](TransferImportPupilDlg &d) {
        d.setPupilMatch(true);
        d.setIncludeResults(true);
        d.setIncludeTargets(true);
        d.setOverwriteIndex(1);
        d.ImportClick();
    };
    const std::string name = sent().name.substr(0, 39) + "2010.zip";
    ASSERT_TRUE(import(archive(name))) << ::testing::PrintToString(texts());
    ASSERT_EQ(dialogModes, std::vector<bool>{false});
    EXPECT_EQ(resultCaptions[0], "Import results for summer 2010 as current results for 2010/2011");
    const Row now = rowOf(2011);
    EXPECT_EQ(now.at(result(0)), std::to_string(b0));
    EXPECT_EQ(now.at(result(1)), std::to_string(b1));
    EXPECT_EQ(now.at(target1(0)), std::to_string(b0));  // last year's year-ahead target
    EXPECT_EQ(now.at(target2(0)), std::to_string(a0));  // never touched
    EXPECT_EQ(now.at("TGT1_VERFD"), "T");
    // The file goes on into last year's table as well.
    EXPECT_EQ(rowOf(2010).at(result(1)), std::to_string(b1));
}

TEST_F(TransferImportTest, YearsWithoutARecordHereAreSkippedAndCounted) {
    ASSERT_TRUE(locked);
    // This school has no record of the pupil in an earlier year the archive has; the archive
    // also has one from 2012.
    ASSERT_GE(historicYears().size(), 2u);
    const int year = historicYears()[1];
    settings::test::updateRows(t.year(year),
                               [](const dbf::Cursor &c) { return c.field("PUPIL_ID").asNumber() == sent().pupilId; },
                               {{"PUPIL_ID", number(888888)}});
    const std::vector<Row> held = readTable(t.year(year), kPassword);
    fs::copy_file(file(2011), file(2012));
    ASSERT_TRUE(import(archive())) << ::testing::PrintToString(texts());
    EXPECT_EQ(skipped, 2);
    EXPECT_EQ(readTable(t.year(year), kPassword), held);  // no row made
    EXPECT_NE(texts().back().find("2 year records of the transfer file were not imported"), std::string::npos)
        << texts().back();
}

// Every refusal leaves the live tables as they were, no extraction folder and no restore point.
TEST_F(TransferImportTest, RefusedArchivesChangeNothing) {
    ASSERT_TRUE(locked);
    const std::string name = sent().name;
    const std::string otherUpn = "Z999999999999";
    const std::string noPupil = name.substr(0, 8) + otherUpn + name.substr(21);
    struct Case {
        std::string what;
        std::function<std::string()> make;  // the archive
        std::string message;                // the first message starts so
        std::function<void()> setUp = {};
    };
    const std::vector<Case> cases = {
        {"46 characters", [&] { return archive(name.substr(1)); }, kTransferBadName},
        {"48 characters", [&] { return archive("x" + name); }, kTransferBadName},
        {"another scheme", [&] { return archive(name.substr(0, 37) + "2" + name.substr(38)); }, kTransferOtherScheme},
        {"unknown UPN, no MIS",
         [&] {
             t.ctx.settings.MisSims = t.ctx.settings.MisCtf = false;
             return archive(noPupil);
         },
         "No pupil with a UPN matching the data in the TARLO data transfer file can be found at this school.  You "
         "cannot import TARLO data transferred from another school until a pupil record with the correct UPN has been "
         "created in TARLO."},
        {"unknown UPN, SIMS", [&] { return archive(noPupil); },
         "No pupil with a UPN matching the data in the TARLO data transfer file can be found at this school.  You "
         "cannot import TARLO data transferred from another school until a pupil record with the correct UPN has been "
         "created in SIMS .net and pupil data in TARLO has been refreshed from SIMS .net to reflect the new pupil.",
         [&] { t.ctx.settings.MisSims = true; }},
        {"unknown UPN, CTF", [&] { return archive(noPupil); },
         "No pupil with a UPN matching the data in the TARLO data transfer file can be found at this school.  You "
         "cannot import TARLO data transferred from another school until a pupil record with the correct UPN has been "
         "created in your school MIS",
         [&] {
             t.ctx.settings.MisSims = false;
             t.ctx.settings.MisCtf = true;
         }},
        {"another school's comment", [&] { return archive("9990001" + name.substr(7)); }, kTransferInvalidArchive},
        {"an invalid code",
         [&] {
             edit(file(historicYears().back()), {{result(0), number(999)}});
             return archive();
         },
         "Invalid historic TARLO results found in file \r"},
        {"an invalid year-ahead target",
         [&] {
             edit(file(2011), {{target2(3), number(998)}});
             return archive();
         },
         "Invalid TARLO targets for year-ahead found in file \r"},
        {"an invalid need",
         [&] {
             edit(file(2011), {{"OTHERNEED1", text("ZZZ")}});
             return archive();
         },
         "Invalid TARLO other categories of need found in file \r"},
        {"two records a year",
         [&] {
             dbf::Cursor c;
             c.open(file(2010), {.password = kPassword});
             c.append();
             c.setField("PUPIL_ID", number(sent().pupilId));
             c.post();
             c.close();
             return archive();
         },
         "More than one TARLO record found in file \r"},
        {"a notes file of another layout",
         [&] {
             fs::remove(notesFile());
             fs::copy_file(file(2011), notesFile());
             return archive();
         },
         "Invalid TARLO notes layout found in file \r"},
        {"a year table cut short",
         [&] {
             const std::string bytes = shell::test::readBytes(file(2010));
             shell::test::writeBytes(file(2010), bytes.substr(0, bytes.size() - 40));
             return archive();
         },
         "Unable to open the file "},
        {"a year table of text",
         [&] {
             shell::test::writeBytes(file(2010), "UPN,SURNAME\nA,B\n");
             return archive();
         },
         "Unable to open the file "},
        {"an empty year table",
         [&] {
             shell::test::writeBytes(file(2010), "");
             return archive();
         },
         "Unable to open the file "},
        {"a notes table cut short",
         [&] {
             const std::string bytes = shell::test::readBytes(notesFile());
             shell::test::writeBytes(notesFile(), bytes.substr(0, bytes.size() / 2));
             return archive();
         },
         "Unable to open the file "},
        {"../x.dbf",
         [&] {
             return archive({}, {{"../x.dbf", upn() + "_2005.dbf"}});
         },
         kTransferInvalidArchive},
        {"/tmp/x.dbf",
         [&] {
             return archive({}, {{"/tmp/x.dbf", upn() + "_2005.dbf"}});
         },
         kTransferInvalidArchive},
        {"another pupil's file",
         [&] {
             return archive({}, {{otherUpn + "_2011.dbf", upn() + "_2011.dbf"}});
         },
         kTransferInvalidArchive},
        {"a folder part",
         [&] {
             return archive({}, {{"PPD/" + upn() + "_2005.dbf", upn() + "_2005.dbf"}});
         },
         kTransferInvalidArchive},
        {"notes twice",
         [&] {
             return archive({}, {{upn() + "_NOTES.DBF", upn() + "_2005.dbf"}});
         },
         kTransferInvalidArchive},
        {"not encrypted",
         [&] {
             const std::string zip = work + "/out/" + name;
             fs::remove(zip);
             pack(files, zip, comment(), {}, "");
             return zip;
         },
         kTransferInvalidArchive},
        {"a wrong password",
         [&] {
             const std::string zip = work + "/out/" + name;
             fs::remove(zip);
             pack(files, zip, comment(), {}, "not the password");
             return zip;
         },
         "Error processing file: "},
        {"damaged data",
         [&] {
             const std::string zip = archive();
             std::string bytes = shell::test::readBytes(zip);
             // The first entry's data, past its local header, salt and password check.
             const std::size_t start =
                 30 + static_cast<unsigned char>(bytes[26]) + (static_cast<unsigned char>(bytes[27]) << 8) +
                 static_cast<unsigned char>(bytes[28]) + (static_cast<unsigned char>(bytes[29]) << 8);
             bytes[start + 24] = static_cast<char>(bytes[start + 24] ^ 0x40);
             shell::test::writeBytes(zip, bytes);
             return zip;
         },
         "Error processing file: "},
        // Last: it leaves this school without the pupil's current-year record.
        {"no current-year record here",
         [&] {
             setLocal(2011, {{"PUPIL_ID", number(777777)}});
             return archive();
         },
         kTransferNoLocalRecord},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(files);
        fs::copy(sent().unpacked, files, fs::copy_options::recursive);
        if (c.setUp) c.setUp();
        const std::string zip = c.make();
        const auto before = shell::test::snapshot(t.data("Data"));
        const auto backupsBefore = backups();
        const std::size_t seen = t.ui.messages().size();
        dialogModes.clear();
        EXPECT_FALSE(import(zip));
        const auto all = texts();
        ASSERT_GT(all.size(), seen);
        EXPECT_EQ(all[seen].rfind(c.message, 0), 0u) << all[seen];
        EXPECT_TRUE(dialogModes.empty());
        EXPECT_TRUE(shell::test::snapshot(t.data("Data")) == before);
        EXPECT_EQ(backups(), backupsBefore);
        EXPECT_TRUE(extractionGone());
    }
}

TEST_F(TransferImportTest, PlainTablesOfAnOlderTransferReadToo) {
    ASSERT_TRUE(locked);
    const auto [a0, b0] = codes(0);
    setLocal(2010, {{result(0), number(a0)}});
    edit(file(2010), {{result(0), number(b0)}});
    ASSERT_THROW(readTable(file(2010)), dbf::DbfError);  // the export encrypts its tables
    {
        dbf::Cursor c;
        c.open(file(2010), {.password = kPassword});
        c.copyTo(files + "/plain.dbf");
    }
    fs::rename(files + "/plain.dbf", file(2010));
    ASSERT_FALSE(readTable(file(2010)).empty());  // as earlier versions wrote them
    ASSERT_TRUE(import(archive())) << ::testing::PrintToString(texts());
    EXPECT_EQ(rowOf(2010).at(result(0)), std::to_string(b0));
}

// Every hostile file of the demo generator, under a transfer archive's name, is refused as an
// archive that is not valid, and nothing changes.
TEST_F(TransferImportTest, TheGeneratorsHostileFilesAreRefused) {
    ASSERT_TRUE(locked);
    const std::string hostile = work + "/hostile";
    mkdemo::writeImportFiles(t.tree.options, hostile);
    const auto before = shell::test::snapshot(t.data("Data"));
    fs::create_directories(work + "/named");
    const std::string zip = work + "/named/" + sent().name;
    int refused = 0;
    for (const auto &e : fs::directory_iterator(hostile)) {
        const std::string name = e.path().filename().string();
        if (!name.starts_with("hostile_")) continue;
        SCOPED_TRACE(name);
        fs::remove(zip);
        fs::create_symlink(e.path(), zip);  // the sparse file is not copied
        const std::size_t seen = t.ui.messages().size();
        EXPECT_FALSE(import(zip));
        const auto all = texts();
        ASSERT_EQ(all.size(), seen + 1);
        EXPECT_EQ(all[seen], kTransferInvalidArchive);
        EXPECT_TRUE(extractionGone());
        ++refused;
    }
    EXPECT_GE(refused, 10);
    EXPECT_TRUE(shell::test::snapshot(t.data("Data")) == before);
    EXPECT_TRUE(dialogModes.empty());
}

TEST_F(TransferImportTest, CancelInTheDialogEndsWithOneMessage) {
    ASSERT_TRUE(locked);
    const auto before = shell::test::snapshot(t.data("Data"));
    const auto backupsBefore = backups();
    answer = [](TransferImportPupilDlg &d) {
        d.setPupilMatch(true);
        d.CancelClick();
    };
    EXPECT_FALSE(import(archive()));
    EXPECT_EQ(texts(), std::vector<std::string>{kTransferAbortedByUser});
    EXPECT_TRUE(shell::test::snapshot(t.data("Data")) == before);
    EXPECT_EQ(backups(), backupsBefore) << "declined: no restore point";
    EXPECT_TRUE(extractionGone());
}

TEST_F(TransferImportTest, AMergeFailingPartWayPutsTheRestorePointBack) {
    ASSERT_TRUE(locked);
    const auto [a0, b0] = codes(0);
    setLocal(2011, {{result(0), number(0)}});
    edit(file(2011), {{result(0), number(b0)}});
    const std::vector<Row> before2011 = readTable(t.year(2011), kPassword);
    ASSERT_GE(historicYears().size(), 3u);
    const int earlier = historicYears()[2];
    const std::vector<Row> beforeEarlier = readTable(t.year(earlier), kPassword);
    answer = [](TransferImportPupilDlg &d) {
        d.setPupilMatch(true);
        d.setIncludeResults(true);
        d.ImportClick();
    };
    const auto backupsBefore = backups();
    // The current year and two historic years are written; the third fails.
    int writes = 0;
    beforeWrite = [&writes](const std::string &) {
        if (++writes == 4) throw dbf::DbfError(dbf::ErrorCode::Io, "disk full");
    };
    EXPECT_FALSE(import(archive()));
    ASSERT_GE(writes, 4);
    const auto shown = texts();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().rfind("It appears there has been a problem processing the file: " + upn() + "_", 0), 0u)
        << shown.back();
    EXPECT_NE(shown.back().find("The data has been restored to its state before the import."), std::string::npos);
    // One restore point of the import, taken before the first merge (putting it back keeps one of
    // the state it replaced).
    std::vector<std::string> taken;
    for (const std::string &b : backups())
        if (std::find(backupsBefore.begin(), backupsBefore.end(), b) == backupsBefore.end() &&
            b.find("PupilTransferImport") != std::string::npos)
            taken.push_back(b);
    EXPECT_EQ(taken.size(), 1u) << ::testing::PrintToString(backups());
    EXPECT_EQ(readTable(t.year(2011), kPassword), before2011);
    EXPECT_EQ(readTable(t.year(earlier), kPassword), beforeEarlier);
    EXPECT_TRUE(extractionGone());
}

}  // namespace
}  // namespace tarlo::imports::pupils::test
