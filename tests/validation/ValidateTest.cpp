// Validation by mode over demo trees and records held in memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/ImportRun.h"
#include "core/base/CursorReading.h"
#include "core/modules/CatalogueSchema.h"
#include "core/modules/TableAccess.h"
#include "tests/validation/ValidationFixture.h"
#include "validation/ValidationChecks.h"

namespace tarlo::validation::test {
namespace {

// Looks for the whole line, so a text that merely contains it does not count.
bool hasLine(const ShownList &s, const std::string &line) {
    return std::find(s.lines.begin(), s.lines.end(), line) != s.lines.end();
}

// A CSV pupil record that passes every check of "PreInterimData".
Record csvPupil(std::string upn, std::string surname = "Smith") {
    // The former UPN may be blank, and the birth date is text with the day first. Tests spoil one
    // field of this record, or repeat its UPN, to provoke a single line.
    return {{"UPN", t(std::move(upn))}, {"SURNAME", t(std::move(surname))}, {"FORENAME", t("Ann")},
            {"GENDER", t("F")},         {"DOB", t("01/02/2003")},           {"FORMERUPN", t("")}};
}

// A pupil record of a year table in memory: needs set, results blank.
Record yearPupil(std::string surname) {
    // UPN, SEX and DOB are left out; a test whose mode checks them has to add them. The missing
    // results are what brings up the "incomplete assessments" information line.
    return {{"SURNAME", t(std::move(surname))},
            {"FORENAME", t("Ann")},
            {"YEAR_GRP", dbf::Value::number(5)},
            {"OTHERNEED1", t("None")},
            {"OTHERNEED2", t("None")}};
}

// Comparing the two sets catches both a mode without a row and a row that belongs to no mode.
// Afterwards the switches of every mode must be readable.
TEST(ValidationMatrix, ShipsOneRowPerModeAndNothingElse) {
    ValidationTree tree;
    core::OpenedTable matrix(tree.ctx.dmLookup.taImportValidationMatrix);
    std::set<std::string> rows;
    for (matrix->first(); !matrix->eof(); matrix->next()) rows.insert(core::fieldText(*matrix, "ROUTINE"));
    const std::set<std::string> modes(kValidationModes.begin(), kValidationModes.end());
    EXPECT_EQ(rows, modes);
    for (std::string_view mode : kValidationModes) EXPECT_TRUE(readValidationSwitches(*matrix, mode)) << mode;
    // Both staging tables have a UPN tag, so their duplicate check runs.
    EXPECT_TRUE((*readValidationSwitches(*matrix, "ImportPivats"))("DUP_UPN"));
    EXPECT_TRUE((*readValidationSwitches(*matrix, "ImportBareOnline"))("DUP_UPN"));
}

TEST(ValidatePupilData, ModeWithoutMatrixRowStopsWithTheReindexMessage) {
    ValidationTree tree;
    {
        core::OpenedTable matrix(tree.ctx.dmLookup.taImportValidationMatrix);
        // The seek looks in the order that is set, so ROUTINE has to be chosen before looking for
        // "Report".
        matrix->setOrder("ROUTINE");
        ASSERT_TRUE(matrix->seek(dbf::Value::text("Report")));
        matrix->deleteRecord();
    }
    // This record has no surname and would give an error line. That no list is shown proves that
    // validation stopped before the checks.
    RecordListDataSet ds("taMinus0", {yearPupil("")});
    EXPECT_FALSE(tree.validate(ds, "Report"));
    EXPECT_EQ(
        tree.ui.lastMessage().text,
        "Validation of your data was not possible; please run the menu option 'File | Reindex TARLO database files' "
        "and then try again.");
    EXPECT_EQ(tree.ui.lastMessage().kind, ui::MessageKind::Error);
    EXPECT_TRUE(tree.view.shown.empty());
    // Stopping early must not leave the lookup tables open.
    EXPECT_FALSE(tree.ctx.dmLookup.taImportValidationMatrix.isOpen());
    EXPECT_FALSE(tree.ctx.dmLookup.taSchools.isOpen());
}

// Five records lack a forename, yet the list holds one forename line: a failed check is reported
// once, not per record.
TEST(ValidatePupilData, EachFailedCheckGivesOneLineInTheOrderOfTheChecks) {
    ValidationTree tree;
    // Every record lacks a forename and one lacks a surname; no results anywhere.
    std::vector<Record> records;
    // Just the fourth record (i == 3) lacks a surname. Its line still comes first, although the
    // forename fault already occurs in the first record, so the order is that of the checks and
    // not of the records.
    for (int i = 0; i < 5; ++i) {
        Record r = yearPupil(i == 3 ? "" : "Pupil");
        r["FORENAME"] = t("");
        records.push_back(r);
    }
    RecordListDataSet ds("taMinus0", records);
    // With both kinds of target switched off, no line about targets can join the three expected.
    tree.ctx.targets.ExportTargets1 = false;
    tree.ctx.targets.ExportTargets2 = false;
    // The answer must be waiting before validate is called, because the list is shown and answered
    // inside it.
    tree.view.answer(ui::Button::Ok);
    // "Report" never blocks.
    EXPECT_TRUE(tree.validate(ds, "Report", {}, nullptr, {.filterText = "for Class 4B", .groupBySex = true}));
    ASSERT_EQ(tree.view.shown.size(), 1u);
    const ShownList &s = tree.view.shown[0];
    EXPECT_EQ(s.lines, (std::vector<std::string>{"ERROR - Records with no surname found",
                                                 "ERROR - Records with no forename found",
                                                 "INFO - Records found with incomplete assessments for 2011"}));
    // Two of the lines are errors, but in this mode the list still leaves the choice to the user.
    EXPECT_FALSE(s.blocking);
    EXPECT_EQ(s.selected, 0);
    // The error reports name and group the pupils as the report being prepared does.
    EXPECT_EQ(tree.list.reportGroup.filterText, "for Class 4B");
    EXPECT_TRUE(tree.list.reportGroup.groupBySex);
}

// Two things decide the outcome: whether an error is among the lines, and whether the mode lets an
// error block. Where it does not block, the result is simply the user's answer.
TEST(ValidatePupilData, InformationLetsTheUserChooseAndAnErrorBlocksExceptInReportAndFullExport) {
    struct Case {
        const char *mode;
        bool withError;
        ui::Button answer;
        bool result;
        bool blocking;
    };
    // The third row is the blocking one: Ok is waiting as the answer, yet the result is false.
    // Report and ExportFull take the same faulty record and still follow the answer, Ok giving
    // true and Cancel false.
    const Case cases[] = {
        {"ExportEoksAM7", false, ui::Button::Ok, true, false},
        {"ExportEoksAM7", false, ui::Button::Cancel, false, false},
        {"ExportEoksAM7", true, ui::Button::Ok, false, true},
        {"Report", true, ui::Button::Ok, true, false},
        {"ExportFull", true, ui::Button::Ok, true, false},
        {"ExportFull", true, ui::Button::Cancel, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.withError ? " with an error" : " information only"));
        // A new tree for every case keeps the count of shown lists at one.
        ValidationTree tree;
        // A blank surname is the error; with a surname there remains the information that results
        // are missing.
        Record r = yearPupil(c.withError ? "" : "Pupil");
        // These three fields are valid, so that the surname stays the one possible error.
        r["UPN"] = t("A123456789012");
        r["SEX"] = t("F");
        r["DOB"] = t("01/02/2003");
        RecordListDataSet ds("taMinus0", {r});
        tree.view.answer(c.answer);
        EXPECT_EQ(tree.validate(ds, c.mode), c.result);
        ASSERT_EQ(tree.view.shown.size(), 1u);
        EXPECT_EQ(tree.view.shown[0].blocking, c.blocking);
        EXPECT_EQ(tree.view.shown[0].layout.closeVisible, c.blocking);
        EXPECT_EQ(tree.view.shown[0].layout.okVisible, !c.blocking);
        // A report is neither import nor export and has an empty direction.
        EXPECT_EQ(tree.view.shown[0].direction, std::string(c.mode) == "Report" ? "" : "export");
    }
}

// The import run supplies the name of the PIVATS layout, the text of the error line and the fields
// to check. The same record is validated with the run and then without it.
TEST(ValidatePupilData, ThePivatsCheckAndTheListTakeTheFileLayoutFromTheImportRun) {
    ValidationTree tree;
    const Record pupil = {{"SURNAME", t("Smith")},
                          {"FORENAME", t("Ann")},
                          {"UPN", t("A123456789012")},
                          {"ASSESSED", t("01/02/2011")},
                          {"OUTCOME1", t("not an outcome")}};
    core::ImportRun run;
    run.source.PivatsVariantName = "PIVATS 5";
    run.source.PivatsErrorLine = "ERROR - Records with invalid PIVATS 5 outcomes found";
    // OUTCOME1 is checked because it is named here. Its text "not an outcome" then raises the line
    // given above.
    run.source.PivatsScoreFields = {"OUTCOME1"};
    RecordListDataSet ds("taInterimPivats", {pupil});
    tree.view.answer(ui::Button::Cancel);
    EXPECT_FALSE(tree.validate(ds, "ImportPivats", {}, &run));
    ASSERT_EQ(tree.view.shown.size(), 1u);
    EXPECT_EQ(tree.view.shown[0].lines, std::vector<std::string>{run.source.PivatsErrorLine});
    EXPECT_EQ(tree.view.shown[0].description, "PIVATS 5 data ");
    // The line opens the PIVATS import's own report of its staging table.
    tree.list.ShowErrorCategoryReport("Preview", 0);
    ASSERT_EQ(tree.reports.scores.size(), 1u);
    EXPECT_EQ(tree.reports.scores[0].formClass, "TfmPivatsReport");

    // Outside an import nothing names a PIVATS layout, so no score check runs.
    ValidationTree plain;
    // The record is unchanged and still carries the bad outcome; the missing run is the sole
    // difference.
    RecordListDataSet again("taInterimPivats", {pupil});
    EXPECT_TRUE(plain.validate(again, "ImportPivats"));
    EXPECT_TRUE(plain.view.shown.empty());
}

// Calls the rules directly, one record at a time, without matrix, list or user. Each block is a
// small table of inputs with the answer expected, and the text streamed after the check names the
// row that failed.
TEST(ValidationChecks, SingleRecordRules) {
    ValidationTree tree;
    const core::LookupLists &lists = tree.ctx.lookups;
    auto one = [](Record r, std::string name = "taMinus0") {
        return RecordListDataSet(std::move(name), {std::move(r)});
    };
    // Puts the record into a data set and moves to it before calling the rule, because a rule
    // reads the current record and does not move itself.
    auto check = [&](Record r, const std::function<bool(RecordListDataSet &)> &rule) {
        RecordListDataSet ds = one(std::move(r));
        ds.first();
        return rule(ds);
    };

    struct YearGroup {
        double value;
        bool valid;
    };
    // Both ends of the range belong to it: -2 and 14 pass, -3 and 15 are the first values refused.
    for (const YearGroup &c : {YearGroup{-3, false}, {-2, true}, {14, true}, {15, false}})
        EXPECT_EQ(check({{"YEAR_GRP", dbf::Value::number(c.value)}}, [](auto &ds) { return IsValidYearGroup(ds); }),
                  c.valid)
            << c.value;

    // An LA pupil file may leave other needs blank (not given); what it gives must be known.
    struct Needs {
        const char *first, *second, *mode;
        bool valid;
    };
    // "None" may stand twice, a real need may not, in either mode. The modes part over blanks: ASD
    // with a blank second need fails for InterimData and passes for ImportCSVLaModule, and so do
    // two blanks. XYZ is no known need, so it fails even where a blank would pass.
    for (const Needs &c : {Needs{"None", "None", "InterimData", true},
                           {"ASD", "ASD", "InterimData", false},
                           {"ASD", "", "InterimData", false},
                           {"", "", "InterimData", false},
                           {"ASD", "HI", "InterimData", true},
                           {"", "", "ImportCSVLaModule", true},
                           {"ASD", "", "ImportCSVLaModule", true},
                           {"", "HI", "ImportCSVLaModule", true},
                           {"XYZ", "", "ImportCSVLaModule", false},
                           {"", "XYZ", "ImportCSVLaModule", false},
                           {"ASD", "ASD", "ImportCSVLaModule", false},
                           {"ASD", "HI", "ImportCSVLaModule", true}})
        EXPECT_EQ(check({{"OTHERNEED1", t(c.first)}, {"OTHERNEED2", t(c.second)}},
                        [&](auto &ds) { return AreValidOtherNeeds(ds, tree.ctx.aspects, c.mode); }),
                  c.valid)
            << c.first << "," << c.second << " " << c.mode;

    // Letter case does not matter and a blank status is accepted, while a code outside the list is
    // refused.
    for (const char *sen : {"k", "K", ""})
        EXPECT_TRUE(check({{"SEN_STATUS", t(sen)}}, [&](auto &ds) { return IsValidSenStatus(ds, lists); })) << sen;
    EXPECT_FALSE(check({{"SEN_STATUS", t("X")}}, [&](auto &ds) { return IsValidSenStatus(ds, lists); }));

    // AKAF is a full code of the main code AKA: an import's file may give it, the suite's tables not.
    struct Language {
        const char *code, *mode;
        bool valid;
    };
    // ARAA passes and ARAX fails in the same mode, so a full code is looked up as a whole and not
    // judged by its first three letters. A blank language passes for ExportLea.
    for (const Language &c : {Language{"AKAF", "InterimData", true},
                              {"ARAA", "PreInterimData", true},
                              {"ARAX", "PreInterimData", false},
                              {"AKAF", "ExportLea", false},
                              {"AKA", "ExportLea", true},
                              {"", "ExportLea", true}})
        EXPECT_EQ(check({{"FIRST_LANG", t(c.code)}}, [&](auto &ds) { return IsValidFirstLanguage(ds, lists, c.mode); }),
                  c.valid)
            << c.code << " in " << c.mode;

    // READING is a FULL aspect; P9 (12) belongs to the PSD scale only.
    const CheckLists both{lists, tree.ctx.aspects};
    struct Result {
        const char *reading;
        bool valid;
    };
    // A blank result is accepted, so that missing results are left to the information line and are
    // not an error here.
    for (const Result &c : {Result{"12", false}, {"0", true}, {"", true}, {"1", true}})
        EXPECT_EQ(check({{"READING", t(c.reading)}},
                        [&](auto &ds) { return AreResultsValid(ds, both, ResultKind::Results); }),
                  c.valid)
            << c.reading;
    // The same code passes on scale 1 and fails on scale 0: a code can be judged only together
    // with its scale.
    EXPECT_TRUE(IsValidCodeForScale(lists, "12", 1));
    EXPECT_FALSE(IsValidCodeForScale(lists, "12", 0));

    // On roll: admitted and not left.
    struct Roll {
        const char *dol, *ncYear;
        bool valid;
    };
    // A pupil on roll must have a year and one who has left must have none. With a blank leaving
    // date "Y07" passes and a blank year fails; with 31/07/2010 it is the other way round.
    for (const Roll &c :
         {Roll{"", "Y07", true}, {"", "", false}, {"31/07/2010", "Y07", false}, {"31/07/2010", "", true}})
        EXPECT_EQ(check({{"ADMISSIONDATE", t("01/09/2005")}, {"LEAVINGDATE", t(c.dol)}, {"NCYEARACTUAL", t(c.ncYear)}},
                        [&](auto &) {
                            // The rule is run on a data set named taSimsData, so the record is
                            // built again here under that name and moved to its first row.
                            RecordListDataSet sims("taSimsData", {{{"ADMISSIONDATE", t("01/09/2005")},
                                                                   {"LEAVINGDATE", t(c.dol)},
                                                                   {"NCYEARACTUAL", t(c.ncYear)}}});
                            sims.first();
                            return IsValidMisNcYear(sims, lists);
                        }),
                  c.valid)
            << c.dol << " " << c.ncYear;

    struct Census {
        const char *n1, *n2, *n3;
        bool valid;
    };
    // Blank places are skipped when looking for repeats, so three blanks pass, while one code in
    // two places fails whichever two neighbours they are. An unknown code fails by itself.
    for (const Census &c : {Census{"ASD", "", "", true},
                            {"ASD", "ASD", "", false},
                            {"", "MLD", "MLD", false},
                            {"XYZ", "", "", false},
                            {"", "", "", true}})
        EXPECT_EQ(check({{"PLASCNEED1", t(c.n1)}, {"PLASCNEED2", t(c.n2)}, {"PLASCNEED3", t(c.n3)}},
                        [&](auto &ds) { return AreValidCensusNeeds(ds, lists); }),
                  c.valid);
}

// At an LA each record must name one of its schools by a seven-character DfE number; records of
// one school meet the same answer however many there are and whatever came between them.
TEST(ValidatePupilData, EveryRecordNamesOneOfTheLasSchools) {
    ValidationTree tree;
    // Switches the tree to an LA's installation before anything is validated.
    tree.ctx.installation.LaModule = true;
    std::set<std::string> schools;
    {
        core::OpenedTable table(tree.ctx.dmLookup.taSchools);
        for (bool on = table->first(); on && !table->eof(); on = table->next())
            schools.insert(core::trimmedText(*table, "SCHOOL_NUM"));
    }
    ASSERT_FALSE(schools.empty());
    // The least and the greatest number in the table. If there were one school, both would be the
    // same and the cases below would still hold.
    const std::string known = *schools.begin();
    const std::string other = *schools.rbegin();
    // A number no school bears: starting at 9999999, the last digit is lowered until it is free,
    // 9999998 next and so on.
    std::string unknown = "9999999";
    while (schools.count(unknown)) unknown[6] = static_cast<char>(unknown[6] - 1);
    // Repeats and returns are mixed on purpose. An answer kept from the record before must not be
    // given for another number: in known, unknown, known the middle one has to be caught, and in
    // unknown, unknown, known the last one must not hide the first two. Numbers of six and eight
    // characters and a blank one are wrong as well.
    const std::vector<std::vector<std::string>> cases = {
        {known},
        {known, other, known, known},
        {unknown},
        {known, unknown, known},
        {unknown, unknown, known},
        {known, known.substr(0, 6)},
        {known, "", other},
        {known, known + "0"},
    };
    const std::string line = "ERROR - Records with invalid DfE number found";
    for (const auto &numbers : cases) {
        std::string shown;
        bool anyWrong = false;
        std::vector<Record> records;
        for (const std::string &n : numbers) {
            // The last digit counts the records, A123456789010, A123456789011 and so on, so that
            // no duplicate UPN disturbs the list.
            Record r = csvPupil("A12345678901" + std::to_string(records.size() % 10));
            r["SCHOOL_NUM"] = t(n);
            records.push_back(r);
            // The expected answer is worked out from the school table itself: one number missing
            // there is enough for the line.
            anyWrong = anyWrong || !schools.count(n);
            // The quotes make a blank number visible in the failure text.
            shown += "'" + n + "' ";
        }
        SCOPED_TRACE(shown);
        // One tree serves all cases, so the lists shown earlier are dropped; otherwise back()
        // could return the list of the case before.
        tree.view.shown.clear();
        tree.view.answer(ui::Button::Cancel);
        RecordListDataSet ds("taInterim", records);
        tree.validate(ds, "ImportCSVLaModule");
        // No list at all counts as the line not being there, and the first condition keeps back()
        // from an empty vector. Other lines in the list do not matter to this test.
        const bool listed = !tree.view.shown.empty() && hasLine(tree.view.shown.back(), line);
        EXPECT_EQ(listed, anyWrong);
    }
}

// Whether a repeated UPN is an error, and of which kind, depends on the data set. In the CSV pupil
// file a repeat is a duplicate, in B Squared results the same UPN with two birth dates is a
// mismatch, and in SIMS data two equal records pass.
TEST(ValidatePupilData, DuplicateUpnsByKindOfDataSet) {
    struct Case {
        const char *name;
        const char *mode;
        std::vector<Record> records;
        bool expectLine;
        const char *kind;
    };
    // The same UPN as the plain record, with a birth date one day later.
    Record differentDob = csvPupil("A123456789012");
    differentDob["DOB"] = t("02/02/2003");
    Record sims = {{"UPN", t("A123456789012")},
                   {"SURNAME", t("Smith")},
                   {"CHOSENNAME", t("Ann")},
                   {"GENDER", t("F")},
                   {"DATEOFBIRTH", t("01/02/2003")}};
    // Twenty other pupils, B123456789010 to B123456789029, lie between the two equal UPNs, so
    // comparing neighbours in file order would miss the pair.
    std::vector<Record> farApart = {csvPupil("A123456789012")};
    for (int i = 0; i < 20; ++i) farApart.push_back(csvPupil("B1234567890" + std::to_string(10 + i)));
    farApart.push_back(csvPupil("A123456789012"));
    // In the first case the two UPNs differ in the case of their first letter and must still count
    // as equal.
    const Case cases[] = {
        {"taInterimCSV",
         "PreInterimData",
         {csvPupil("a123456789012"), csvPupil("A123456789012")},
         true,
         "DuplicateUPN"},
        {"taSimsData", "PreInterimData", {sims, sims}, false, ""},
        {"taInterimBSquared", "ImportBSquared", {csvPupil("A123456789012"), differentDob}, true, "MismatchedUPN"},
        {"taInterimCSV", "PreInterimData", farApart, true, "DuplicateUPN"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ValidationTree tree;
        std::vector<Record> records = c.records;
        for (Record &r : records) {
            // The assessment date, and SEX for B Squared, which is copied from GENDER, are filled
            // in so that the duplicate line is the only one to appear.
            r["ASSESSED"] = t("01/07/2011");
            if (std::string(c.name) == "taInterimBSquared") r["SEX"] = r["GENDER"];
        }
        RecordListDataSet ds(c.name, records);
        const bool ok = tree.validate(ds, c.mode);
        if (!c.expectLine) {
            EXPECT_TRUE(ok);
            EXPECT_TRUE(tree.view.shown.empty());
            continue;
        }
        EXPECT_FALSE(ok);
        ASSERT_EQ(tree.view.shown.size(), 1u);
        EXPECT_EQ(tree.view.shown[0].lines,
                  std::vector<std::string>{"ERROR - Records with duplicate unique pupil number found"});
        // Both kinds show the same line, so this field is what tells the reports apart.
        EXPECT_EQ(tree.list.duplicateUpnKind, c.kind);
    }
}

// Runs the duplicate check over a real staging table standing in another order. The check has to
// see equal UPNs together and then leave the table as it found it.
TEST(ValidatePupilData, StagingTableInUpnOrderAndBackAfterwards) {
    ValidationTree tree;
    core::TableComponent &staging = tree.ctx.dmImport.taInterimBSquared;
    core::OpenedTable opened(staging);
    auto add = [&](const char *upn, const char *dob) {
        staging.append();
        staging.setField("UPN", t(upn));
        staging.setField("SURNAME", t("Smith"));
        staging.setField("FORENAME", t("Ann"));
        staging.setField("SEX", t("F"));
        staging.setField("DOB", dbf::Value::date(core::parseUkDate(dob)));
        staging.setField("ASSESSED", dbf::Value::date(core::parseUkDate("01/07/2011")));
        staging.post();
    };
    // Another UPN is stored between the two equal ones, and their birth dates differ, which makes
    // the pair a mismatch and not a plain duplicate.
    add("A123456789012", "01/02/2003");
    add("C123456789012", "01/02/2003");
    add("A123456789012", "02/02/2003");
    // Set before validation; this is the order that must be back at the end.
    staging.setOrder("NAME");
    TableDataSet ds(staging);
    EXPECT_FALSE(tree.validate(ds, "ImportBSquared"));
    ASSERT_EQ(tree.view.shown.size(), 1u);
    EXPECT_TRUE(hasLine(tree.view.shown[0], "ERROR - Records with duplicate unique pupil number found"));
    EXPECT_EQ(tree.list.duplicateUpnKind, kMismatchedUpn);
    EXPECT_EQ(staging.order(), "NAME");
}

// ImportCTF is run over a year table, which has no index on UPN. The duplicate check is then left
// out with a message, and the remaining checks still have to do their work.
TEST(ValidatePupilData, TableWithoutUpnTagWarnsAndRunsTheOtherChecks) {
    ValidationTree tree;
    core::OpenedTable pupils(tree.ctx.dmPupilData.taPupils);
    core::OpenedTable year(tree.ctx.dmPupilData.taMinus0);
    year->first();
    year->edit();
    // Gives the other checks a fault to find, so the line below proves that they ran.
    year->setField("SURNAME", t(""));
    year->post();
    TableDataSet ds(*year);
    EXPECT_FALSE(tree.validate(ds, "ImportCTF"));
    const auto messages = tree.ui.messages();
    ASSERT_FALSE(messages.empty());
    // This is the first message, given ahead of any other.
    EXPECT_EQ(messages[0].text, "Validation of Duplicate UPNs cannot be carried out because no index on UPN is "
                                "available for the dataset taMinus0.\r\rAll other validation will proceed as normal.");
    ASSERT_EQ(tree.view.shown.size(), 1u);
    EXPECT_EQ(tree.view.shown[0].lines, std::vector<std::string>{"ERROR - Records with no surname found"});
}

// One table component opened on one file, then on another of another layout, as the PIVATS
// staging table is: the data set reads each file by its own layout, whether the reopened table
// is read at once or by a new walk.
TEST(TableDataSet, ReadsEachFileItsTableIsOpenedOnByThatFilesLayout) {
    ValidationTree tree;
    core::TableComponent &staging = tree.ctx.dmImport.taInterimPivats;
    // The first file comes round again as the third, so the data set must change its layout going
    // back as well as going forward.
    const char *const files[] = {"InterimPIVATS.dbf", "InterimPivats5.dbf", "InterimPIVATS.dbf"};
    // A field of the first layout that the second lacks.
    const auto hasField = [](const core::TableDecl &decl, const std::string &name) {
        for (const dbf::FieldDef &f : core::engineFields(decl))
            if (f.name == name) return true;
        return false;
    };
    const core::TableDecl &first = *core::findTableByFile(files[0]);
    const core::TableDecl &second = *core::findTableByFile(files[1]);
    // If both files had one declaration, the checks below would prove nothing.
    ASSERT_NE(&first, &second);
    std::string onlyFirst;
    // The field is picked from the declarations and not named here, so the test keeps its sense
    // when a layout changes.
    for (const dbf::FieldDef &f : core::engineFields(first))
        if (onlyFirst.empty() && !hasField(second, f.name)) onlyFirst = f.name;
    ASSERT_FALSE(onlyFirst.empty());

    // Made once, before any file is open, and used for all three. Whatever it remembers of one
    // layout must not be applied to the next file.
    TableDataSet ds(staging);
    int run = 0;
    for (const char *file : files) {
        SCOPED_TRACE(file);
        ++run;
        staging.setFileName(file);
        const core::TableDecl &decl = *core::findTableByFile(file);
        // The file is made anew, so the one record appended below is the record that first()
        // finds.
        std::filesystem::remove(staging.filePath());
        dbf::Cursor::create(staging.filePath(), core::engineFields(decl), core::engineTags(decl), staging.password());
        // Closes the table at the end of the pass, so that the next file name is set on a closed
        // table.
        core::OpenedTable opened(staging);
        // Every pass writes its own values, AD1 with 01/01/2011, then AD2 with 01/02/2011, then
        // AD3 with 01/03/2011. A value read from the wrong place or left from the file before is
        // noticed.
        const std::string adno = "AD" + std::to_string(run), assessed = "01/0" + std::to_string(run) + "/2011";
        staging.append();
        staging.setField("UPN", t("A123456789012"));
        staging.setField("ADNO", t(adno));
        staging.setField("ASSESSED", t(assessed));
        staging.post();
        staging.first();  // not through the data set: the same walk goes on
        EXPECT_EQ(ds.text("ADNO"), adno);
        EXPECT_EQ(ds.text("ASSESSED"), assessed);
        // Compares just the leading characters, so padding after the raw value does no harm.
        EXPECT_EQ(ds.value("ADNO").asText().substr(0, adno.size()), adno);
        // Declarations are compared by address: the field exists on the first and third pass and
        // is missing on the second.
        EXPECT_EQ(ds.hasField(onlyFirst), &decl == &first);
        // Now the walk is begun through the data set, and the answers have to be the same.
        ASSERT_TRUE(ds.first());
        EXPECT_EQ(ds.text("ADNO"), adno);
        EXPECT_EQ(ds.text("ASSESSED"), assessed);
        EXPECT_EQ(ds.hasField(onlyFirst), &decl == &first);
        // A field the layout lacks reads as empty text.
        if (&decl == &second) EXPECT_EQ(ds.text(onlyFirst), "");
    }
}

// Each name reads its own field however the names are asked: in turn, skipped, repeated, in
// another letter case, or naming no field, record after record.
TEST(TableDataSet, NamesAskedInAnyOrderReadTheirOwnFields) {
    ValidationTree tree;
    core::OpenedTable year(tree.ctx.dmPupilData.taMinus0);
    // "surname" repeats SURNAME in small letters and NO_SUCH names no field, so both cases turn up
    // among the ordinary names.
    const std::vector<std::string> names = {"SURNAME", "FORENAME", "UPN",      "DOB",  "YEAR_GRP",
                                            "NO_SUCH", "surname",  "NC_YEAR", "SEX", "PUPIL_ID"};
    TableDataSet ds(*year);
    std::size_t records = 0;
    // Every record gets a different sequence of names, so a lookup that expects the names in the
    // order of the previous record is caught.
    for (bool on = ds.first(); on; on = ds.next(), ++records) {
        const std::size_t n = names.size();
        std::vector<std::string> asked;
        // Leaves out one name and starts the round one place later after every three records. For
        // record 4 the round starts at FORENAME and the name skipped is k = 4, which is NO_SUCH.
        for (std::size_t k = 0; k < n; ++k)
            if (k != records % n) asked.push_back(names[(k + records / 3) % n]);
        // Asks for one name a second time; for record 4 that is asked[4], "surname".
        asked.push_back(asked[records % asked.size()]);
        for (const std::string &name : asked) {
            // A new data set has no earlier names to go by and stands on the same record of the
            // shared table, so its answer is the measure for ds.
            TableDataSet fresh(*year);
            ASSERT_EQ(ds.text(name), fresh.text(name)) << name << " of record " << records;
        }
    }
    // Makes sure the demo table has enough records for the skipping and shifting above to take
    // effect.
    EXPECT_GT(records, 5u);
}

// Keeps the pupil table and the newest year table of the demo tree open for the whole test. Tests
// put a fault into a year file, call validate and look at the lines of the last list shown.
class DemoYears : public ::testing::Test {
protected:
    void SetUp() override {
        // The tables open when they are constructed, so they are built here, once the tree exists.
        pupils.emplace(tree.ctx.dmPupilData.taPupils);
        year.emplace(tree.ctx.dmPupilData.taMinus0);
    }
    // A code in a field of the first record of a year table.
    void setCode(int yearNumber, const char *field, int code) {
        // Writes to the file by its path, so any year can be changed and not just the one held
        // open.
        const std::string path = tree.data("Data/PPD/" + std::to_string(yearNumber) + ".dbf");
        shell::test::setFields(path, {{field, dbf::Value::number(code)}});
    }
    bool validate(std::string_view mode, const core::ImportRun *run = nullptr) {
        TableDataSet ds(**year);
        // Cancel is the answer left waiting, so a false result tells that a list was shown,
        // whether or not it blocked.
        tree.view.answer(ui::Button::Cancel);
        return tree.validate(ds, mode, {}, run);
    }
    std::vector<std::string> lines() const {
        // If validation showed no list there are no lines, and back() is not called.
        return tree.view.shown.empty() ? std::vector<std::string>{} : tree.view.shown.back().lines;
    }
    bool has(const std::string &line) const {
        const auto l = lines();
        return std::find(l.begin(), l.end(), line) != l.end();
    }

    ValidationTree tree;
    // Declared after tree, so they are destroyed and closed before it.
    std::optional<core::OpenedTable> pupils, year;
};

TEST_F(DemoYears, SchoolDemoHasNoErrorForReports) {
    // An empty table would pass the next check without testing anything.
    ASSERT_GT((*year)->recordCount(), 0u);
    validate("Report");
    // Information lines are allowed; what must not occur is a line that begins with ERROR.
    for (const std::string &line : lines()) EXPECT_NE(line.rfind("ERROR", 0), 0u) << line;
    // The same run finds a fault put into the demo: the silence above comes from records checked.
    (*year)->first();
    (*year)->edit();
    (*year)->setField("SURNAME", t(""));
    (*year)->post();
    // Drops the first list, so that the line sought can come only from the second run.
    tree.view.shown.clear();
    validate("Report");
    EXPECT_TRUE(has("ERROR - Records with no surname found"));
}

TEST_F(DemoYears, HistoricResultsOfSelectedYearsOnly) {
    // Code 12 is not valid for READING. It is put into the 2009 file while taMinus0 is validated,
    // so the line appears only if earlier years are checked too.
    setCode(2009, "READING", 12);
    // A group report's choices left from an earlier validation do not group this one's reports.
    tree.list.reportGroup = {.filterText = "for Class 4B", .groupBySex = true, .groupField = "CLASS"};
    // Without an import run no years have been chosen, and 2009 is checked with the others.
    EXPECT_FALSE(validate("ExportLea"));
    EXPECT_TRUE(has("ERROR - Records found with invalid assessment results for 2009"));
    EXPECT_EQ(tree.list.reportGroup.filterText, "for validation of all pupils");
    EXPECT_FALSE(tree.list.reportGroup.groupBySex);
    EXPECT_EQ(tree.list.reportGroup.groupField, "");

    core::ImportRun run;
    // Places 0 and 1 stand for 2011 and 2010, so 2009 is not among the chosen years and its fault
    // must go unreported.
    run.AnyYearSelectedForImport = true;
    run.YearsSelectedForImport[0] = true;
    run.YearsSelectedForImport[1] = true;
    tree.view.shown.clear();
    validate("ExportLea", &run);
    EXPECT_FALSE(has("ERROR - Records found with invalid assessment results for 2009"));
}

TEST_F(DemoYears, TargetLinesOnlyWhileTargetsAreExported) {
    // The same unfit code goes into a current-year target and a year-ahead one, so that each flag
    // has a line of its own to show or hold back.
    setCode(2011, "READ_T1", 12);
    setCode(2011, "READ_T2", 12);
    // The files stay as they are for both passes; the two flags alone decide whether the lines
    // appear.
    for (const bool exported : {false, true}) {
        SCOPED_TRACE(exported);
        tree.ctx.targets.ExportTargets1 = exported;
        tree.ctx.targets.ExportTargets2 = exported;
        tree.view.shown.clear();
        validate("ExportLea");
        EXPECT_EQ(has("ERROR - Records found with invalid current-year targets for 2011"), exported);
        EXPECT_EQ(has("ERROR - Records found with invalid year-ahead targets for 2011"), exported);
    }
}

}  // namespace
}  // namespace tarlo::validation::test
