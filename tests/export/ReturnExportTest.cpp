// The LA export over a started school demo tree: the archive read back by 7z and python3-dbf, the
// rules for targets, the failures that must leave nothing behind, the earlier export of the year,
// and the repairs every export makes first.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <algorithm>
#include <ctime>
#include <set>
#include <tuple>

#include "core/audit/ExportLog.h"
#include "core/base/Text.h"
#include "core/catalogue/TableCatalogue.h"
#include "core/modules/CatalogueSchema.h"
#include "core/dbf/DbfError.h"
#include "core/pupildata/AuditMethods.h"
#include "export/returns/ExportContext.h"
#include "export/returns/LaReturnFiles.h"
#include "tests/export/ExportFixture.h"
#include "tests/settings/SettingsFixture.h"
#include "TarloTestPaths.h"

namespace tarlo::exports::test {
namespace {

using shell::test::logical;
using shell::test::number;
using shell::test::text;

// The name carries neither a time nor a run number, so each LA export of the year goes to the same
// file. The tests on overwriting and on failed runs rely on that.
const std::string kLaArchive = "9991234_999LLLL_TARLODATA2011.ZIP";

// The years run from the newest to the oldest, the reverse of the pupil transfer, and the pupil
// table closes the list: 13 names, compared in this order.
std::vector<std::string> laEntries() {
    std::vector<std::string> names;
    for (int y = 2011; y >= 2000; --y) names.push_back("9991234_Tarlo_Data_" + std::to_string(y) + ".DBF");
    names.push_back("9991234_Tarlo_Data_PUPILS.DBF");
    return names;
}

// PUPIL_IDs of the rows of a live table (or of an exported one) that `keep` picks, sorted.
std::vector<std::string> pupilIds(const std::vector<Row> &rows, const std::function<bool(const Row &)> &keep = {}) {
    // Without `keep` all rows count. The sort is by text, so "10" comes before "9"; that does no
    // harm as long as both sides of a comparison come from here, but front() and back() are not
    // the lowest and highest numbers.
    std::vector<std::string> ids;
    for (const Row &r : rows)
        if (!keep || keep(r)) ids.push_back(r.at("PUPIL_ID"));
    std::sort(ids.begin(), ids.end());
    return ids;
}

// readTable prints a blank logical as "?", so a pupil without a value counts as not selected.
bool selected(const Row &r) { return r.at("SELECTED") == "T"; }

// The pointer leads into `rows` and is valid only as long as that vector. A table read in place
// may therefore be passed only where the field is used within the same statement. Null means that
// the pupil has no row.
const Row *rowOf(const std::vector<Row> &rows, const std::string &pupilId) {
    for (const Row &r : rows)
        if (r.at("PUPIL_ID") == pupilId) return &r;
    return nullptr;
}

// A History row of the current year for a pupil's field by an audit method.
void addHistory(ExportTree &t, int year, const std::string &pupilId, const std::string &field, int value,
                const char *method, double stamp) {
    // The audit method is given by name and stored as the id this tree has for it. No old value is
    // written, and `stamp` is a day number as core::dayNumber makes it.
    settings::test::appendRow(t.history(year), {{"PUPIL_ID", number(std::stod(pupilId))},
                                                {"SUBJECT", text(field)},
                                                {"NEW_VALUE", number(value)},
                                                {"TIMESTAMP", number(stamp)},
                                                {"METHOD_ID", number(core::auditMethodId(t.ctx.audit, method))}});
}

void setPupilFields(const std::string &path, const std::string &pupilId,
                    const std::map<std::string, dbf::Value> &values) {
    // Serves the year tables and the pupil table alike, as both carry PUPIL_ID. The id is compared
    // as a number, so its text form does not matter.
    settings::test::updateRows(
        path, [&](const dbf::Cursor &c) { return c.field("PUPIL_ID").asNumber() == std::stod(pupilId); }, values);
}

// The record count python3-dbf reads in a table's header.
std::string recordCountByPythonDbf(const std::string &path) {
    // The script opens the table without giving a password; the count has to be readable all the
    // same.
    const std::string script = "import dbf,sys\nt=dbf.Table(sys.argv[1]); t.open()\nprint(len(t))\nt.close()\n";
    const std::string file = path + ".py";
    shell::test::writeBytes(file, script);
    int status = -1;
    const std::string out =
        core::test::run(std::string(TARLO_SYSTEM_PYTHON) + " " + file + " " + core::test::shellQuoted(path), &status);
    EXPECT_EQ(status, 0) << out;
    // The script must be gone before a test lists the extraction folder and reads each file in it
    // as a table.
    fs::remove(file);
    return out.substr(0, out.find('\n'));
}

// Looks only at names with the prefix of an export run, so other content of the temporary folder
// does not disturb the tests.
std::vector<std::string> runFolders(const ExportTree &t) {
    std::vector<std::string> out;
    for (const std::string &name : filesIn(t.ctx.folders.TempFolder))
        if (name.rfind("export-", 0) == 0) out.push_back(name);
    return out;
}

TEST(LaExport, ArchiveHoldsTheSelectedPupilsOfEveryYearEncrypted) {
    ExportTree t;
    ASSERT_TRUE(t.started);
    // One pupil on roll but not selected for assessment stays out.
    const std::string unselected = pupilIds(readTable(t.year(2011), kPassword)).back();
    setPupilFields(t.year(2011), unselected, {{"SELECTED", logical(false)}});
    // Kept in a variable because the log row and the date of the archive file are both compared
    // with it further down.
    const double now = beforeWindow();
    const auto [archive, anon] = t.run(kExportLea, now);
    ASSERT_EQ(archive, t.outbox() + "/" + kLaArchive) << ::testing::PrintToString(t.messages());
    EXPECT_TRUE(anon.empty());  // before KSARA_DATE only the LA archive

    const Listing listing = listArchive(archive);
    EXPECT_EQ(listing.names, laEntries());
    EXPECT_EQ(listing.aes, 13);
    int status = -1;
    // Testing the archive makes 7z decrypt each entry, and its exit status tells the result. The
    // second call shows that a wrong password fails, which proves that the first success depended
    // on the right one.
    core::test::run("7z t -p" + core::test::shellQuoted(kArchivePassword) + " " + archive, &status);
    EXPECT_EQ(status, 0);
    core::test::run("7z t -pnot-the-password " + archive, &status);
    EXPECT_NE(status, 0);

    // Nothing but the archive is left: no table in the Outbox, no run folder in TempFolder.
    for (const std::string &name : filesIn(t.outbox())) EXPECT_EQ(fs::path(name).extension(), ".ZIP") << name;
    EXPECT_TRUE(runFolders(t).empty());
    EXPECT_EQ(t.validated, std::vector<std::string>{"ExportLea"});

    const std::string out = extractArchive(archive, t.work("la"));
    const std::vector<Row> live2011 = readTable(t.year(2011), kPassword);
    const std::vector<std::string> chosen = pupilIds(live2011, selected);
    ASSERT_FALSE(chosen.empty());
    // Without an unselected pupil the comparisons below could not tell a filtered export from a
    // full one.
    ASSERT_LT(chosen.size(), live2011.size()) << "the demo has pupils who are not selected";
    // The validation has to work on the selected pupils only, not on the whole year table.
    EXPECT_EQ(t.validatedRows, std::vector<int>{static_cast<int>(chosen.size())});
    const std::set<std::string> chosenSet(chosen.begin(), chosen.end());
    for (int y = 2011; y >= 2000; --y) {
        SCOPED_TRACE(y);
        const std::string file = out + "/9991234_Tarlo_Data_" + std::to_string(y) + ".DBF";
        // The current year's layout in every year file.
        EXPECT_EQ(fieldNames(file, kPassword), fieldNames(t.year(2011), kPassword));
        // The choice is made in 2011 and applied to each year: a pupil selected now brings all
        // earlier records, whatever SELECTED said then, and one not selected now brings none. A
        // year without a live table still needs a file, with no rows.
        std::vector<std::string> expected;
        if (fs::exists(t.year(y)))
            expected = pupilIds(readTable(t.year(y), kPassword),
                                [&](const Row &r) { return chosenSet.count(r.at("PUPIL_ID")) > 0; });
        EXPECT_EQ(pupilIds(readTable(file, kPassword)), expected);
        // Encrypted under the archive's own layer; python3-dbf still reads its header's record count.
        EXPECT_TRUE(refusedWithoutPassword(file));
        EXPECT_EQ(recordCountByPythonDbf(file), std::to_string(expected.size()));
    }
    // Equal lists also mean that each selected pupil is in the pupil table exactly once.
    EXPECT_EQ(pupilIds(readTable(out + "/9991234_Tarlo_Data_PUPILS.DBF", kPassword)), chosen);

    // One "LA" row, stamped with the run's time, which is also the archive's file date.
    const std::vector<Row> log = readTable(t.exportLog(), kPassword);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].at("YEAR"), "2011");
    EXPECT_EQ(log[0].at("EXPORTTYPE"), "LA");
    EXPECT_EQ(log[0].at("FILENAME"), archive);
    EXPECT_EQ(log[0].at("SENT"), "F");
    // The stamp counts in days, so this tolerance is a little under a tenth of a second.
    EXPECT_NEAR(std::stod(log[0].at("TIMESTAMP")), now, 1e-6);
    struct stat st {};
    ASSERT_EQ(::stat(archive.c_str(), &st), 0);
    // The file time is turned into local calendar parts and back into a day number. The comparison
    // is exact, so the run's time has to fall on a whole second.
    std::tm local{};
    localtime_r(&st.st_mtime, &local);
    EXPECT_EQ(core::dayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                              local.tm_sec),
              now);
    EXPECT_EQ(t.messages().back().rfind("TARLO data for transfer to LA has been successfully exported", 0), 0u);
    EXPECT_EQ(t.menusConfigured, 1);
}

TEST(LaExport, TargetsAreLeftOutWhereTheyAreUnconfirmedOrNotUsed) {
    ExportTree t;
    ASSERT_TRUE(t.started);
    const std::vector<Row> live2011 = readTable(t.year(2011), kPassword);
    const std::vector<std::string> chosen = pupilIds(live2011, selected);
    const std::vector<std::string> in2010 = pupilIds(readTable(t.year(2010), kPassword));
    // The test needs one pupil with a row in both years; count() gives 0 or more, which the search
    // takes as false or true.
    const auto both = std::find_if(chosen.begin(), chosen.end(),
                                   [&](const std::string &id) { return std::count(in2010.begin(), in2010.end(), id); });
    ASSERT_NE(both, chosen.end()) << "a selected pupil has a record last year";
    const std::string p = *both;
    // Three targets for three rules: READ_T1 is automatic and above 0, WRITE_T1 is automatic but
    // 0, and SPEAK_T1 was set automatically and then edited by hand.
    setPupilFields(t.year(2011), p, {{"READ_T1", number(25)}, {"WRITE_T1", number(0)}, {"SPEAK_T1", number(22)}});
    setPupilFields(t.year(2010), p, {{"READ_T1", number(21)}});
    const double earlier = core::dayNumber(2010, 10, 1, 8, 0), later = core::dayNumber(2011, 2, 1, 9, 0);
    addHistory(t, 2011, p, "READ_T1", 25, "AUD_AutoTargets", later);
    addHistory(t, 2011, p, "WRITE_T1", 0, "AUD_AutoTargets", later);
    // The two SPEAK_T1 rows differ in time: the automatic 21 of October is followed by the manual
    // 22 of February. The latest entry decides, so this target counts as confirmed and is
    // exported.
    addHistory(t, 2011, p, "SPEAK_T1", 21, "AUD_AutoTargets", earlier);
    addHistory(t, 2011, p, "SPEAK_T1", 22, "AUD_ManualEdit", later);
    // An automatic target above 0 as in 2011, but in an earlier year, where it must not be left
    // out.
    addHistory(t, 2010, p, "READ_T1", 21, "AUD_AutoTargets", earlier);

    struct Case {
        const char *name;
        bool currentTargets;
        std::string read2011, write2011, speak2011, read2010;
    };
    const Case cases[] = {
        // An automatic target above 0 is left out of the current year only; 0 and confirmed
        // targets go, and earlier years keep theirs.
        {"targets on", true, "", "0", "22", "21"},
        // Without current-year targets no _T1 field of any year holds anything.
        {"current-year targets off", false, "", "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases run on the same tree, and the second export replaces the archive of the
        // first.
        t.ctx.targets.CurrentTargetsOn = c.currentTargets;
        const std::string archive = t.run(kExportLea, beforeWindow()).first;
        ASSERT_FALSE(archive.empty()) << ::testing::PrintToString(t.messages())
                                      << ::testing::PrintToString(t.errorView.shown.empty()
                                                                      ? std::vector<std::string>{}
                                                                      : t.errorView.shown.back().lines);
        // Each case has its own folder, because the sweep below reads all files it finds there.
        const std::string out = extractArchive(archive, t.work(c.name));
        const std::vector<Row> y2011 = readTable(out + "/9991234_Tarlo_Data_2011.DBF", kPassword);
        const std::vector<Row> y2010 = readTable(out + "/9991234_Tarlo_Data_2010.DBF", kPassword);
        ASSERT_TRUE(rowOf(y2011, p) && rowOf(y2010, p));
        EXPECT_EQ(rowOf(y2011, p)->at("READ_T1"), c.read2011);
        EXPECT_EQ(rowOf(y2011, p)->at("WRITE_T1"), c.write2011);
        EXPECT_EQ(rowOf(y2011, p)->at("SPEAK_T1"), c.speak2011);
        EXPECT_EQ(rowOf(y2010, p)->at("READ_T1"), c.read2010);
        // The year-ahead targets are used by the demo school: they go as they are.
        EXPECT_EQ(rowOf(y2010, p)->at("READ_T2"), rowOf(readTable(t.year(2010), kPassword), p)->at("READ_T2"));
        // Goes through all fields of all exported tables, not only those set above. The length
        // check comes first because size() - 3 would wrap round for a shorter name and make substr
        // throw.
        if (!c.currentTargets)
            for (const std::string &file : filesIn(out))
                for (const Row &r : readTable(out + "/" + file, kPassword))
                    for (const auto &[field, value] : r)
                        if (field.size() > 3 && field.substr(field.size() - 3) == "_T1")
                            EXPECT_EQ(value, "") << file << " " << field;
    }
}

TEST(LaExport, FailuresLeaveNoArchiveTableOrLogRow) {
    struct Case {
        const char *name;
        // Runs after a good export and spoils either the tree or the hooks for the next one.
        std::function<void(ExportTree &, ReturnExportServices &)> setUp;
        std::string message;  // the start of the error box; empty: no box of the export's own
    };
    const Case cases[] = {
        {"no selected pupil",
         [](ExportTree &t, ReturnExportServices &) {
             // The current year decides who is exported, so clearing SELECTED there is enough to
             // leave nobody.
             settings::test::updateRows(t.year(2011), [](const dbf::Cursor &) { return true; },
                                        {{"SELECTED", logical(false)}});
         },
         "There are no pupils that meet the criteria of the report. The export has been aborted"},
        {"the year file of slot 2 cannot be made",
         [](ExportTree &, ReturnExportServices &s) {
             // 2009 is the third entry of the archive, so the failure comes in the middle of the
             // years and not at the first table.
             s.beforeTableCreated = [](const std::string &path) {
                 if (path.find("_2009.DBF") != std::string::npos)
                     throw dbf::DbfError(dbf::ErrorCode::Io, "No space left on device");
             };
         },
         "Unable to create export file for 2009"},
        {"an entry cannot be read into the archive",
         [](ExportTree &, ReturnExportServices &s) {
             // The tables have been made by now; only reading this one into the archive fails, as
             // an open() with an I/O error would.
             s.archiveOpener = [](const std::string &path) {
                 if (path.find("_2009.DBF") != std::string::npos) {
                     errno = EIO;
                     return -1;
                 }
                 return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
             };
         },
         "Error processing file: "},
        {"validation refused", [](ExportTree &t, ReturnExportServices &) { t.validates = false; }, ""},
        {"the folder dialog cancelled",
         [](ExportTree &t, ReturnExportServices &) { t.ctx.folders.LaExportFolder = t.tree.box.at("gone"); },
         "The default directory '"},  // the dialog's own warning, then Cancel
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own tree, so the damage done by one setUp cannot reach the next.
        ExportTree t;
        ASSERT_TRUE(t.started);
        // The archive of an earlier run, which a failed run must leave as it was.
        ASSERT_FALSE(t.run(kExportLea, beforeWindow()).first.empty());
        const std::string archive = t.outbox() + "/" + kLaArchive;
        const std::string before = shell::test::readBytes(archive);
        const std::string logBefore = shell::test::readBytes(t.exportLog());
        // Drops the boxes of the good run, so those read below belong to the failing one.
        t.messages();

        // 0.01 of a day is 14.4 minutes. A log row or file written by the failed run would carry
        // another time and show up in the byte comparison.
        ReturnExportServices services = t.services(beforeWindow() + 0.01);
        // Has to come before the exporter is built, which receives the services as they are at
        // that moment.
        c.setUp(t, services);
        ReturnExport e(returnExportParts(t.ctx), t.ui, t.submission, services);
        e.ExportDbfData(kExportLea);
        EXPECT_TRUE(e.laArchive().empty());
        const std::vector<std::string> shown = t.messages();
        if (!c.message.empty()) {
            // Other boxes may come first, so only the last one is compared, and only its start, as
            // the rest can vary.
            ASSERT_FALSE(shown.empty());
            EXPECT_EQ(shown.back().rfind(c.message, 0), 0u) << shown.back();
        } else {
            EXPECT_TRUE(shown.empty()) << ::testing::PrintToString(shown);
        }
        // The earlier archive has the same path as the one the failed run was to make, so equal
        // bytes show that it was neither replaced nor partly overwritten.
        EXPECT_EQ(shell::test::readBytes(archive), before);
        EXPECT_EQ(shell::test::readBytes(t.exportLog()), logBefore);
        EXPECT_EQ(filesIn(t.outbox()), std::vector<std::string>{kLaArchive});
        EXPECT_TRUE(runFolders(t).empty());
        EXPECT_EQ(t.menusConfigured, 1);  // only the earlier, completed run
    }
}

TEST(LaExport, OlderLayoutYearTableExportsIntoSameNamedFields) {
    ExportTree t;
    ASSERT_TRUE(t.started);
    // 2009's table as an older release wrote it: its own field order, no premium or verified
    // flags, and a field the current layout does not have.
    const std::string path = t.year(2009);
    // Layout and rows are kept in memory, because the table is deleted before it is built again.
    std::vector<dbf::store::FieldDef> fields;
    std::vector<std::map<std::string, dbf::Value>> rows;
    {
        // The inner block closes the cursor before the files under it are removed.
        dbf::Cursor live;
        dbf::CursorOptions o;
        o.password = kPassword;
        live.open(path, o);
        for (const auto &f : live.fields())
            if (f.name.rfind("PUPPREM", 0) != 0 && f.name != "TGT1_VERFD") fields.push_back(f);
        for (live.first(); !live.eof(); live.next()) {
            std::map<std::string, dbf::Value> row;
            for (const auto &f : fields) row[f.name] = live.field(f.name);
            rows.push_back(std::move(row));
        }
    }
    // With the order reversed, copying by position would put values into the wrong fields; only
    // copying by name can pass.
    std::reverse(fields.begin(), fields.end());
    fields.push_back({"OLD_NOTE", dbf::FieldType::Character, 10, 0, 0});
    // Removes whatever shares the table's name, not just the table, so that no companion file of
    // the old layout lies beside the new one.
    for (const auto &e : fs::directory_iterator(fs::path(path).parent_path()))
        if (core::upperAscii(e.path().stem().string()) == "2009") fs::remove(e.path());
    // The index tags come from the catalogue entry for 2011, so only the fields differ from a
    // current table and not the way it is indexed.
    dbf::Cursor::create(path, fields, core::engineTags(*core::findTableByFile("2011.dbf")), kPassword);
    for (const auto &row : rows) {
        std::map<std::string, dbf::Value> values = row;
        values["OLD_NOTE"] = text("kept back");
        settings::test::appendRow(path, values);
    }
    // Guards the test itself: with no rows the new table would be empty and the field comparison
    // would have nothing to work on.
    ASSERT_FALSE(rows.empty());

    const std::string archive = t.run(kExportLea, beforeWindow()).first;
    ASSERT_FALSE(archive.empty()) << ::testing::PrintToString(t.messages());
    const std::string out = extractArchive(archive, t.work("older"));
    const std::string file = out + "/9991234_Tarlo_Data_2009.DBF";
    // The exported file follows the 2011 layout, so OLD_NOTE has no place in it and the missing
    // fields are back.
    EXPECT_EQ(fieldNames(file, kPassword), fieldNames(t.year(2011), kPassword));
    const std::vector<Row> live = readTable(path, kPassword);
    const std::vector<Row> exported = readTable(file, kPassword);
    ASSERT_FALSE(exported.empty());
    for (const Row &r : exported) {
        const Row *from = rowOf(live, r.at("PUPIL_ID"));
        ASSERT_TRUE(from);
        // The exported values are compared with the rebuilt table, found by pupil id, because the
        // order of rows need not agree.
        for (const char *field : {"READING", "WRITING", "DATA", "SURNAME", "SCHOOL_NUM", "ASSESSED", "READ_T2"})
            EXPECT_EQ(r.at(field), from->at(field)) << field;
        // Fields the older table lacks stay blank ("?" is a blank logical as stored).
        EXPECT_EQ(r.at("PUPPREM1"), "?");
        EXPECT_EQ(r.at("TGT1_VERFD"), "?");
    }
}

TEST(LaExport, TheEarlierExportOfTheYearIsOfferedInTheCollectionWindow) {
    ExportTree t;
    ASSERT_TRUE(t.started);
    t.submission.choice = SubmissionChoice::NoEmail;
    // Inside the collection window one run makes two archives, the one for the LA and the
    // anonymised return.
    const auto [la, anon] = t.run(kExportLea, inWindow());
    ASSERT_FALSE(la.empty()) << ::testing::PrintToString(t.messages());
    ASSERT_FALSE(anon.empty());
    {
        const std::vector<std::string> shown = t.messages();
        EXPECT_NE(std::find_if(shown.begin(), shown.end(),
                               [](const std::string &m) {
                                   return m.rfind("Your export of anonymised TARLO data for analysis has been created "
                                                  "and is ready to be submitted.",
                                                  0) == 0;
                               }),
                  shown.end());
    }
    // With NoEmail the return is made but not handed over, which leaves its log row unsent for the
    // steps that follow.
    EXPECT_TRUE(t.submission.submitted.empty());
    // The LA archive under the archive password, the return made beside it without one.
    EXPECT_EQ(listArchive(la).aes, 13);
    EXPECT_EQ(listArchive(anon, "").aes, 0);
    EXPECT_EQ(listArchive(anon, "").names.size(), 12u);
    // "ANON" before "LA", with one stamp.
    std::vector<Row> log = readTable(t.exportLog(), kPassword);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].at("EXPORTTYPE"), "ANON");
    EXPECT_EQ(log[1].at("EXPORTTYPE"), "LA");
    EXPECT_EQ(log[0].at("TIMESTAMP"), log[1].at("TIMESTAMP"));
    // Both are compared again after the No, which must change neither the archive nor the log.
    const std::string laBytes = shell::test::readBytes(la), logBytes = shell::test::readBytes(t.exportLog());

    // No to the overwrite question: the instructions, then the same run's unsent return offered.
    t.ui.answer(ui::Button::No);
    // 0.1 of a day is 2.4 hours, so this run starts at 16:54. The question must still name 14:30,
    // the time of the logged export.
    EXPECT_TRUE(t.run(kExportLea, inWindow() + 0.1).first.empty());
    std::vector<std::string> shown = t.messages();
    ASSERT_EQ(shown.size(), 2u);
    // The file, time, user and computer are those of the earlier export; both ids are shown
    // through their name lists.
    EXPECT_EQ(shown[0], "An export of TARLO data for transfer to your Local Authority has already been created:\r\r"
                        "    Filename: " +
                            la + "\r    Created on: 15/06/2011 14:30:00\r    Created by: " +
                            core::listedName(t.ctx.audit.UserNameList, t.ctx.user.CurrentUserId) + "\r    Computer: " +
                            core::listedName(t.ctx.audit.ComputerNameList, t.ctx.computer.ComputerId) +
                            "\r\rAre you sure you wish to overwrite this existing export file?");
    EXPECT_EQ(shown[1].rfind("Instructions for submitting your export of TARLO data for transfer to LA", 0), 0u);
    EXPECT_NE(shown[1].find("Exported data file: '" + la + "'"), std::string::npos);
    // The return offered is the one made together with the LA archive, found again although this
    // run exports nothing.
    EXPECT_EQ(t.submission.submitted, (std::vector<std::pair<std::string, bool>>{{anon, true}}));
    EXPECT_EQ(shell::test::readBytes(la), laBytes);
    EXPECT_EQ(shell::test::readBytes(t.exportLog()), logBytes);

    // Sent this time: the row says so, and the user is thanked.
    t.submission.sends = true;
    t.ui.answer(ui::Button::No);
    t.run(kExportLea, inWindow() + 0.2);
    log = readTable(t.exportLog(), kPassword);
    // Only the row of the return changes; the LA row of the same run stays unsent, because the two
    // are tracked apart.
    EXPECT_EQ(log[0].at("SENT"), "T");
    EXPECT_EQ(log[1].at("SENT"), "F");
    EXPECT_EQ(t.submission.thanks, 1);
    t.messages();

    // A logged archive that has gone asks nothing: a new export is made.
    fs::remove(la);
    t.submission.submitted.clear();
    const std::string again = t.run(kExportLea, inWindow() + 0.3).first;
    EXPECT_EQ(again, la);
    shown = t.messages();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().find("has already been created"), std::string::npos) << shown.front();
    // The new run adds its own two rows to the two already there; old rows are neither replaced
    // nor removed.
    EXPECT_EQ(readTable(t.exportLog(), kPassword).size(), 4u);
}

TEST(LaExport, CancelInTheUnverifiedTargetsDialogKeepsTheEarlierExport) {
    ExportTree t(3);
    ASSERT_TRUE(t.started);
    // All pupils are selected, on roll and have a target above 0, so the History rows alone decide
    // which targets are unverified.
    settings::test::updateRows(t.year(2011), [](const dbf::Cursor &) { return true; },
                               {{"SELECTED", logical(true)}, {"ON_ROLL", logical(true)}, {"READ_T1", number(25)}});
    // Without a leaving date the roll repair at the start of the export has no reason to take a
    // pupil off roll, so all three stay in.
    settings::test::updateRows(t.pupils(), [](const dbf::Cursor &) { return true; },
                               {{"DOL", dbf::Value::date(dbf::Date{})}});
    {
        // The demo's own History could confirm or unconfirm a target, so it is emptied first.
        // zap() needs the table opened exclusively.
        dbf::Cursor history;
        dbf::CursorOptions o;
        o.password = kPassword;
        o.mode = dbf::OpenMode::Exclusive;
        history.open(t.history(2011), o);
        history.zap();
    }
    const std::vector<std::string> ids = pupilIds(readTable(t.year(2011), kPassword));
    ASSERT_EQ(ids.size(), 3u);
    const double stamp = core::dayNumber(2011, 2, 1, 9, 0);
    // Two pupils have only an automatic entry and the third a manual one, which makes the "2 out
    // of the 3" of the dialog.
    addHistory(t, 2011, ids[0], "READ_T1", 25, "AUD_AutoTargets", stamp);
    addHistory(t, 2011, ids[1], "READ_T1", 25, "AUD_AutoTargets", stamp);
    addHistory(t, 2011, ids[2], "READ_T1", 25, "AUD_ManualEdit", stamp);

    // The first run goes on past the dialog and leaves an archive and a log for the cancelled run
    // to be compared with.
    const std::string la = t.run(kExportLea, beforeWindow()).first;
    ASSERT_FALSE(la.empty()) << ::testing::PrintToString(t.messages());
    const std::string intro =
        "Unverified targets have been found for 2 out of the 3 pupils included in your export of TARLO data for "
        "transfer to your LA.  These unverified targets have been excluded from the export file that TARLO has "
        "created.";
    EXPECT_EQ(t.unverifiedIntros, std::vector<std::string>{intro});
    const std::string laBytes = shell::test::readBytes(la), logBytes = shell::test::readBytes(t.exportLog());
    t.messages();

    t.continueUnverified = false;
    EXPECT_TRUE(t.run(kExportLea, beforeWindow() + 0.5).first.empty());
    // The second run got as far as the dialog, so it ended by the Cancel and not by some earlier
    // stop.
    EXPECT_EQ(t.unverifiedIntros.size(), 2u);
    // Cancelling is the user's own choice, so no box follows it.
    EXPECT_TRUE(t.messages().empty());
    EXPECT_EQ(shell::test::readBytes(la), laBytes);
    EXPECT_EQ(shell::test::readBytes(t.exportLog()), logBytes);
    EXPECT_EQ(filesIn(t.outbox()), std::vector<std::string>{kLaArchive});
    EXPECT_TRUE(runFolders(t).empty());
    EXPECT_EQ(t.menusConfigured, 1);
}

TEST(ExportPreparation, HandlingDataAndRollAreRepairedBeforeTheExport) {
    ExportTree t;
    ASSERT_TRUE(t.started);
    const std::vector<Row> live2011 = readTable(t.year(2011), kPassword);
    const std::vector<std::string> chosen = pupilIds(live2011, selected);
    // One pupil for each repair, so that no change covers another.
    ASSERT_GE(chosen.size(), 3u);
    const std::string p = chosen[0], leaving = chosen[1], left = chosen[2];
    const std::string q = pupilIds(readTable(t.year(2010), kPassword)).front();
    // Any DATA other than 0 is to be set back, in the current year and in earlier ones; two values
    // in two years let the old value in the audit rows be told apart.
    setPupilFields(t.year(2011), p, {{"DATA", number(5)}});
    setPupilFields(t.year(2010), q, {{"DATA", number(3)}});
    // Leaves after today: still on roll. Left before today: no longer.
    setPupilFields(t.pupils(), leaving, {{"DOL", dbf::Value::date(dbf::Date::fromYmd(2011, 7, 20))}});
    // Contradicts the leaving date on purpose: the pupil leaves only on 20 July, so the export has
    // to put ON_ROLL back.
    setPupilFields(t.year(2011), leaving, {{"ON_ROLL", logical(false)}});
    setPupilFields(t.pupils(), left, {{"DOL", dbf::Value::date(dbf::Date::fromYmd(2011, 3, 1))}});

    const std::string archive = t.run(kExportLea, beforeWindow()).first;
    ASSERT_FALSE(archive.empty()) << ::testing::PrintToString(t.messages());

    const int systemChange = core::auditMethodId(t.ctx.audit, "AUD_SystemChange");
    // Each tuple is the year, the pupil and the value before the repair. The History of that same
    // year must hold the change, for instance from 5 to 0 in 2011.
    for (const auto &[year, pupil, old] : {std::tuple{2011, p, 5}, std::tuple{2010, q, 3}}) {
        SCOPED_TRACE(year);
        EXPECT_EQ(rowOf(readTable(t.year(year), kPassword), pupil)->at("DATA"), "0");
        // One matching row is enough; the History may hold any number of others.
        bool audited = false;
        for (const Row &h : readTable(t.history(year), kPassword))
            audited |= h.at("PUPIL_ID") == pupil && h.at("SUBJECT") == "DATA" &&
                       h.at("OLD_VALUE") == std::to_string(old) && h.at("NEW_VALUE") == "0" &&
                       h.at("METHOD_ID") == std::to_string(systemChange);
        EXPECT_TRUE(audited);
    }
    const std::vector<Row> after = readTable(t.year(2011), kPassword);
    EXPECT_EQ(rowOf(after, leaving)->at("ON_ROLL"), "T");
    // The repair works from the leaving date to the roll flag and leaves the date as it was.
    // readTable prints it as year, month and day without separators.
    EXPECT_EQ(rowOf(readTable(t.pupils(), kPassword), leaving)->at("DOL"), "20110720");
    EXPECT_EQ(rowOf(after, left)->at("ON_ROLL"), "F");
    // The exported file must show the repaired values too, which proves that the repairs come
    // before the copying.
    const std::string out = extractArchive(archive, t.work("repaired"));
    const std::vector<Row> exported = readTable(out + "/9991234_Tarlo_Data_2011.DBF", kPassword);
    ASSERT_TRUE(rowOf(exported, leaving));
    EXPECT_EQ(rowOf(exported, leaving)->at("ON_ROLL"), "T");
    EXPECT_EQ(rowOf(exported, p)->at("DATA"), "0");
}

}  // namespace
}  // namespace tarlo::exports::test
