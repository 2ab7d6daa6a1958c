// UPN matching of the school pupil import over the School demo tree's own pupils: the status of
// every kind of match, the refusal of a refresh that leaves a pupil of the year unmatched, the
// confirmation dialog's sections, and the NC year checks of the summary.

#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/conversions/NcYears.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableComponent.h"
#include "import/pupils/PupilUpnMatching.h"
#include "tests/import/pupils/PupilImportFixture.h"
#include "validation/UpnMatching.h"

namespace tarlo::imports::pupils::test {
namespace {

using Row = std::map<std::string, std::string>;

struct RecordingMatchServices : validation::MatchServices {
    void previewMatchReport(std::string_view) override {}
    bool confirmMatches(validation::MatchUpnConfirmation &d) override {
        dialogs.push_back(d.meIntro);
        captions.push_back(d.chkConfirmCaption);
        return confirms;
    }
    bool confirms = false;
    std::vector<std::string> dialogs, captions;
};

class PupilUpnMatchingTest : public ::testing::Test {
protected:
    PupilImportTree t;
    RecordingMatchServices confirm;
    std::vector<std::string> previews;
    std::vector<MatchUpnShown> shown;  // what each matching report was handed
    PupilMatchServices services{[this](std::string_view r, std::string_view p) {
                                    previews.push_back(std::string(r) + " " + std::string(p));
                                },
                                [this](std::string_view r, const MatchUpnShown &s) {
                                    previews.push_back(std::string(r) + " " + s.mode);
                                    shown.push_back(s);
                                },
                                &confirm};

    // The pupils of the current year's table with their Pupils.dbf details, by PUPIL_ID.
    std::vector<Row> yearPupils() {
        std::map<std::string, Row> byId;
        for (const Row &p : t.rows("Data/PPD/Pupils.dbf")) byId[p.at("PUPIL_ID")] = p;
        std::vector<Row> out;
        for (const Row &y : t.rows("Data/PPD/2011.dbf")) {
            Row p = byId.at(y.at("PUPIL_ID"));
            p["YEAR_GRP"] = y.at("YEAR_GRP");
            out.push_back(p);
        }
        return out;
    }
    // A staged record copied from a pupil's details.
    static Row staged(const Row &p) {
        return {{"UPN", p.at("UPN")},       {"FORMER_UPN", p.at("FORMER_UPN")}, {"SURNAME", p.at("SURNAME")},
                {"FORENAME", p.at("FORENAME")}, {"SEX", p.at("SEX")},           {"DOB", p.at("DOB")},
                {"DOA", "20050901"}};
    }
    void stage(const std::vector<Row> &rows) {
        core::TableComponent &interim = t.ctx.dmImport.taInterim;
        ASSERT_TRUE(prepareInterim(t.ctx.dmImport, t.ui));
        for (const Row &r : rows) {
            interim.append();
            interim.setField("STATUS", dbf::Value::number(0));
            for (const auto &[f, v] : r) {
                const dbf::FieldType type = interim.fields()[static_cast<std::size_t>(interim.fieldIndex(f))].type;
                if (type == dbf::FieldType::Date)
                    interim.setField(f, dbf::Value::date(dbf::Date::fromDtos(v)));
                else if (type == dbf::FieldType::Numeric || type == dbf::FieldType::Float)
                    interim.setField(f, dbf::Value::number(std::stod(v)));
                else if (type == dbf::FieldType::Logical)
                    interim.setField(f, dbf::Value::logical(v == "T"));
                else
                    interim.setField(f, dbf::Value::text(v));
            }
            interim.post();
        }
    }
    std::vector<Row> stagedRows() {
        t.ctx.dmImport.taInterim.close();
        return t.rows("Data/IMP/INTERIM.DBF");
    }
    bool verify(PupilImportMode mode) {
        PupilImportRun run{&csvPupilSource(), mode, dbf::Date::fromYmd(2011, 3, 1)};
        MatchMarks marks;
        const bool ok = VerifyUpnMatching(pupilImportParts(t.ctx), t.ui, services, run, marks);
        return ok;
    }
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const auto &m : t.ui.messages()) out.push_back(m.text);
        return out;
    }
    static bool has(const std::string &s, const std::string &part) { return s.find(part) != std::string::npos; }
};

TEST_F(PupilUpnMatchingTest, EveryKindOfMatchGetsItsStatus) {
    const std::vector<Row> year = yearPupils();
    ASSERT_GE(year.size(), 7u);
    std::set<std::string> inYear;
    for (const Row &p : year) inYear.insert(p.at("PUPIL_ID"));
    const Row *notInYear = nullptr;
    const std::vector<Row> all = t.rows("Data/PPD/Pupils.dbf");
    for (const Row &p : all)
        if (!inYear.count(p.at("PUPIL_ID")) && !p.at("UPN").empty()) notInYear = &p;
    ASSERT_NE(notInYear, nullptr) << "the demo tree has no pupil outside the current year";

    struct Case {
        std::string name;
        Row row;
        int status;
        std::string pupilId;  // the pupil matched; empty: none
    };
    Row other = staged(year[1]);
    other["FORENAME"] = "Quentin";
    Row lower = staged(year[2]);
    lower["SURNAME"] = dbf::lowerAscii(lower["SURNAME"]);
    lower["FORENAME"] = dbf::upperAscii(lower["FORENAME"]);
    Row former = staged(year[3]);
    former["FORMER_UPN"] = former["UPN"];
    former["UPN"] = "Z999999999991";
    Row formerOtherDob = staged(year[4]);
    formerOtherDob["FORMER_UPN"] = formerOtherDob["UPN"];
    formerOtherDob["UPN"] = "Z999999999992";
    formerOtherDob["DOB"] = "19990101";
    Row fresh = staged(year[0]);
    fresh["UPN"] = "Z999999999993";
    fresh["FORMER_UPN"] = "";
    // The same UPN twice: the first in FORMER_UPN + UPN order takes the pupil.
    Row twiceFirst = staged(year[5]);
    twiceFirst["FORMER_UPN"] = "";
    Row twiceSecond = staged(year[5]);
    twiceSecond["FORMER_UPN"] = "Z999999999994";
    const Case cases[] = {
        {"identical", staged(year[0]), 5, year[0].at("PUPIL_ID")},
        {"other forename", other, 4, year[1].at("PUPIL_ID")},
        {"case only", lower, 5, year[2].at("PUPIL_ID")},
        {"former UPN", former, 3, year[3].at("PUPIL_ID")},
        {"former UPN, other DOB", formerOtherDob, 2, year[4].at("PUPIL_ID")},
        {"not in the year", staged(*notInYear), 1, notInYear->at("PUPIL_ID")},
        {"new", fresh, 0, ""},
        {"twice, second", twiceSecond, 0, ""},
        {"twice, first", twiceFirst, 5, year[5].at("PUPIL_ID")},
    };
    std::vector<Row> rows;
    for (const Case &c : cases) rows.push_back(c.row);
    stage(rows);
    core::TableComponent &pupils = t.ctx.dmPupilData.taPupils;
    core::TableComponent &current = t.ctx.dmPupilData.taMinus0Edit;
    {
        // A matching before this one marked every other pupil: the marks of those it does not
        // take again must go.
        core::OpenedTable opened(pupils);
        pupils.setOrder("");
        for (bool on = pupils.first(); on; on = pupils.next())
            if (pupils.recno() % 2 == 0) {
                pupils.edit();
                core::CursorRecord(pupils).set(fields::Pupils::TO_PRINT, true);
                pupils.post();
            }
    }
    const std::vector<Row> pupilsBefore = t.rows("Data/PPD/Pupils.dbf"), yearBefore = t.rows("Data/PPD/2011.dbf");
    MatchMarks marks;
    {
        pupils.open();
        current.open();
        marks = matchStagedPupils(t.ui, t.ctx.dmImport.taInterim, pupils, current);
        pupils.close();
        current.close();
    }
    // The matching only reads the pupil tables; its marks are written with the import.
    EXPECT_TRUE(t.rows("Data/PPD/Pupils.dbf") == pupilsBefore);
    EXPECT_TRUE(t.rows("Data/PPD/2011.dbf") == yearBefore);
    {
        pupils.open();
        current.open();
        writeMatchMarks(pupils, current, marks);
        pupils.close();
        current.close();
    }
    const std::vector<Row> out = stagedRows();
    ASSERT_EQ(out.size(), rows.size() + year.size() - 6);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(out[i].at("STATUS"), std::to_string(cases[i].status)) << cases[i].name;
        EXPECT_EQ(out[i].at("PUPIL_ID"), cases[i].pupilId) << cases[i].name;  // blank while unmatched
        EXPECT_EQ(out[i].at("PROCESSED") == "T", cases[i].status > 0) << cases[i].name;
    }
    EXPECT_EQ(out[0].at("TARLO_SNM"), year[0].at("SURNAME"));
    EXPECT_EQ(out[3].at("TARLO_UPN"), year[3].at("UPN"));
    // Every other pupil of the year: a record of its own with status -1.
    std::set<std::string> added;
    for (std::size_t i = std::size(cases); i < out.size(); ++i) {
        EXPECT_EQ(out[i].at("STATUS"), "-1");
        EXPECT_TRUE(out[i].at("UPN").empty());
        added.insert(out[i].at("PUPIL_ID"));
    }
    EXPECT_EQ(added.size(), year.size() - 6);
    // Every pupil taken is marked, and only those; so is every row of the year (each was taken).
    std::set<std::string> taken, marked;
    for (const Row &r : out)
        if (!r.at("PUPIL_ID").empty()) taken.insert(r.at("PUPIL_ID"));
    for (const Row &p : t.rows("Data/PPD/Pupils.dbf"))
        if (p.at("TO_PRINT") == "T") marked.insert(p.at("PUPIL_ID"));
    EXPECT_EQ(marked, taken);
    EXPECT_EQ(marked.size(), year.size() + 1);
    for (const Row &y : t.rows("Data/PPD/2011.dbf")) EXPECT_EQ(y.at("TO_PRINT"), "T") << y.at("PUPIL_ID");
}

// The LA's rules (the school number is compared, no record for an unmatched pupil of the year) over
// the cases a file brings. Two cases tell the order the passes take records and pupils in: staged
// pupils go in FORMER_UPN + UPN order and pupils in UPN + FORMER_UPN order, whatever order their
// records were written in, so each pair below is written against its order.
TEST_F(PupilUpnMatchingTest, TheLasMatchingDecidesEachCaseByItsOrdersAndDetails) {
    const std::vector<Row> year = yearPupils();
    ASSERT_GE(year.size(), 9u);
    const std::string kLast = "Z999999999994";  // a former UPN after any held
    for (const Row &p : year) ASSERT_LT(p.at("FORMER_UPN"), kLast);

    // Pupils.dbf: year[6] deleted; year[7] and year[8] given one UPN, the one with the lower record
    // number a former UPN, so that the other comes first in UPN + FORMER_UPN order.
    core::TableComponent &pupils = t.ctx.dmPupilData.taPupils;
    const std::string sharedUpn = year[7].at("UPN");
    std::string firstOfShared;  // the PUPIL_ID that comes first in UPN + FORMER_UPN order
    {
        core::OpenedTable opened(pupils);
        pupils.setOrder("");
        std::vector<std::uint32_t> shared;
        for (bool on = pupils.first(); on; on = pupils.next()) {
            const std::string id = core::fieldText(pupils, "PUPIL_ID");
            if (id == year[7].at("PUPIL_ID") || id == year[8].at("PUPIL_ID")) shared.push_back(pupils.recno());
        }
        ASSERT_EQ(shared.size(), 2u);
        pupils.goTo(shared[0]);
        pupils.edit();
        core::CursorRecord(pupils).set(fields::Pupils::FORMER_UPN, kLast);
        core::CursorRecord(pupils).set(fields::Pupils::UPN, sharedUpn);
        pupils.post();
        pupils.goTo(shared[1]);
        firstOfShared = core::fieldText(pupils, "PUPIL_ID");
        pupils.edit();
        core::CursorRecord(pupils).set(fields::Pupils::FORMER_UPN, "");
        core::CursorRecord(pupils).set(fields::Pupils::UPN, sharedUpn);
        pupils.post();
        ASSERT_TRUE(pupils.locate("PUPIL_ID", dbf::Value::number(std::stod(year[6].at("PUPIL_ID")))));
        pupils.deleteRecord();
    }
    const auto withSchool = [](const Row &p) {
        Row r = staged(p);
        r["SCHOOL_NUM"] = p.at("SCHOOL_NUM");
        return r;
    };
    const auto of = [](const Row &p) { return p.at("PUPIL_ID"); };
    struct Case {
        std::string name;
        Row row;
        int status;
        std::string pupilId;  // empty: none
    };
    Row otherSchool = withSchool(year[1]);
    otherSchool["SCHOOL_NUM"] = "9990001";
    Row surname = withSchool(year[2]);
    surname["SURNAME"] += "-JONES";
    // year[3]'s UPN twice: the record written second comes first in FORMER_UPN + UPN order.
    Row twiceWrittenFirst = withSchool(year[3]);
    twiceWrittenFirst["FORMER_UPN"] = kLast;
    const Row twiceWrittenSecond = withSchool(year[3]);
    Row blank = withSchool(year[4]);
    blank["UPN"] = "";
    blank["FORMER_UPN"] = "";
    Row lowerCase = withSchool(year[4]);
    lowerCase["UPN"] = dbf::lowerAscii(lowerCase["UPN"]);
    Row leadingBlank = withSchool(year[4]);
    leadingBlank["UPN"] = " " + leadingBlank["UPN"].substr(0, 12);
    // Matched by an earlier run: left as it is, and its pupil is free for this run's records.
    Row earlier = withSchool(year[5]);
    earlier["PROCESSED"] = "T";
    earlier["STATUS"] = "5";
    earlier["PUPIL_ID"] = "4242";
    Row shared = withSchool(year[8]);
    shared["UPN"] = sharedUpn;
    shared["FORMER_UPN"] = "";
    const Row sharedPupil = firstOfShared == of(year[8]) ? year[8] : year[7];
    shared["SURNAME"] = sharedPupil.at("SURNAME");
    shared["FORENAME"] = sharedPupil.at("FORENAME");
    shared["SEX"] = sharedPupil.at("SEX");
    shared["DOB"] = sharedPupil.at("DOB");
    shared["SCHOOL_NUM"] = sharedPupil.at("SCHOOL_NUM");
    const Case cases[] = {
        {"identical", withSchool(year[0]), 5, of(year[0])},
        {"in another school", otherSchool, 4, of(year[1])},
        {"changed surname", surname, 4, of(year[2])},
        {"UPN twice, written first", twiceWrittenFirst, 0, ""},
        {"UPN twice, written second", twiceWrittenSecond, 5, of(year[3])},
        {"blank UPN", blank, 0, ""},
        {"lower-case UPN", lowerCase, 0, ""},
        {"blank before the UPN", leadingBlank, 0, ""},
        {"UPN of a deleted pupil", withSchool(year[6]), 0, ""},
        {"already matched", earlier, 5, "4242"},
        {"matched again", withSchool(year[5]), 5, of(year[5])},
        {"a UPN two pupils hold", shared, 5, firstOfShared},
    };
    std::vector<Row> rows;
    for (const Case &c : cases) rows.push_back(c.row);
    stage(rows);
    core::TableComponent &current = t.ctx.dmPupilData.taMinus0Edit;
    pupils.open();
    current.open();
    matchStagedPupils(t.ui, t.ctx.dmImport.taInterim, pupils, current,
                      MatchRules{.schoolNumber = true, .unmatchedYearRows = false});
    pupils.close();
    current.close();
    const std::vector<Row> out = stagedRows();
    ASSERT_EQ(out.size(), rows.size());
    std::map<std::string, std::string> schoolOf;
    for (const Row &p : t.rows("Data/PPD/Pupils.dbf")) schoolOf[p.at("PUPIL_ID")] = p.at("SCHOOL_NUM");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        EXPECT_EQ(out[i].at("STATUS"), std::to_string(c.status)) << c.name;
        EXPECT_EQ(out[i].at("PUPIL_ID"), c.pupilId) << c.name;
        EXPECT_EQ(out[i].at("PROCESSED") == "T", c.status > 0) << c.name;
        if (c.name != "already matched")
            EXPECT_EQ(out[i].at("TARLO_SCHL"), c.pupilId.empty() ? "" : schoolOf.at(c.pupilId)) << c.name;
        EXPECT_EQ(out[i].at("UPN"), core::trimmed(c.row.at("UPN"))) << c.name;  // the rows read trimmed
    }
}

TEST_F(PupilUpnMatchingTest, ARefreshLeavingAPupilOfTheYearUnmatchedIsRefusedAfterTheReport) {
    const std::vector<Row> year = yearPupils();
    stage({staged(year[0])});
    const auto withoutMarks = [this](const std::string &table) {
        auto rows = t.rows(table);
        for (Row &r : rows) r.erase("TO_PRINT");
        return rows;
    };
    const auto pupilsBefore = withoutMarks("Data/PPD/Pupils.dbf");
    const auto yearBefore = withoutMarks("Data/PPD/2011.dbf");
    EXPECT_FALSE(verify(PupilImportMode::Refresh));
    const auto m = texts();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_TRUE(has(m[0], "Whilst 1 out of 1 eligible pupils in the data exported from your CSV file can be exactly "
                          "matched against pupil records in TARLO, there are pupil records in TARLO that cannot be "
                          "definitively matched"))
        << m[0];
    EXPECT_TRUE(has(m[1], "discrepancies between the UPNs in your CSV file and TARLO")) << m[1];
    EXPECT_TRUE(has(m[2], "The import of pupil data from your CSV file cannot proceed because")) << m[2];
    EXPECT_EQ(t.ui.messages()[2].kind, ui::MessageKind::Error);
    EXPECT_EQ(t.ui.messages()[2].helpContext, 4128);
    EXPECT_EQ(previews, std::vector<std::string>{"MatchUpnReport Refresh"});
    EXPECT_TRUE(confirm.dialogs.empty());
    EXPECT_EQ(withoutMarks("Data/PPD/Pupils.dbf"), pupilsBefore);
    EXPECT_EQ(withoutMarks("Data/PPD/2011.dbf"), yearBefore);
    // The tables are closed and shared again.
    EXPECT_FALSE(t.ctx.dmPupilData.taPupils.isOpen());
    EXPECT_FALSE(t.ctx.dmPupilData.taMinus0Edit.exclusive());
}

// A pupil whose former UPN is one pupil's UPN and whose own UPN is another's (one outside the
// year, which the UPN passes in the year step over) would be matched through the former UPN and
// leave both pupils with one UPN: refused before any report or question, naming the three.
TEST_F(PupilUpnMatchingTest, AMatchLeavingTwoPupilsWithOneUpnIsRefusedNamingThem) {
    const std::vector<Row> year = yearPupils();
    std::set<std::string> inYear;
    for (const Row &p : year) inYear.insert(p.at("PUPIL_ID"));
    std::optional<Row> outside;
    for (const Row &p : t.rows("Data/PPD/Pupils.dbf"))
        if (!inYear.count(p.at("PUPIL_ID")) && !p.at("UPN").empty()) outside = p;
    ASSERT_TRUE(outside) << "the demo tree has no pupil outside the current year";
    std::vector<Row> rows;
    Row renumbered = staged(year[0]);
    renumbered["FORMER_UPN"] = year[0].at("UPN");
    renumbered["UPN"] = outside->at("UPN");
    rows.push_back(renumbered);
    for (std::size_t i = 1; i < year.size(); ++i) rows.push_back(staged(year[i]));
    stage(rows);
    const auto pupilsBefore = t.rows("Data/PPD/Pupils.dbf");
    {
        EXPECT_FALSE(verify(PupilImportMode::Refresh));
        const auto m = texts();
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(t.ui.messages()[0].kind, ui::MessageKind::Error);
        EXPECT_TRUE(has(m[0], "cannot proceed, because the pupils would be matched so that two pupils in TARLO would "
                              "hold one UPN"))
            << m[0];
        EXPECT_TRUE(has(m[0], "UPN " + outside->at("UPN") + ":")) << m[0];
        EXPECT_TRUE(has(m[0], year[0].at("SURNAME") + ", " + year[0].at("FORENAME") + " in your CSV file (former UPN " +
                                  year[0].at("UPN") + ")"))
            << m[0];
        EXPECT_TRUE(has(m[0], "(UPN " + year[0].at("UPN") + ") in TARLO, who would take this UPN")) << m[0];
        EXPECT_TRUE(has(m[0], outside->at("SURNAME") + ", " + outside->at("FORENAME") + " in TARLO, who keeps this UPN"))
            << m[0];
        EXPECT_TRUE(has(m[0], "No data has been changed.")) << m[0];
        EXPECT_TRUE(previews.empty());
        EXPECT_TRUE(confirm.dialogs.empty());
    }
    // Nothing of the pupils changed but the marks of the matching.
    auto pupilsAfter = t.rows("Data/PPD/Pupils.dbf");
    ASSERT_EQ(pupilsAfter.size(), pupilsBefore.size());
    for (std::size_t i = 0; i < pupilsAfter.size(); ++i) {
        EXPECT_EQ(pupilsAfter[i].at("UPN"), pupilsBefore[i].at("UPN"));
        EXPECT_EQ(pupilsAfter[i].at("SURNAME"), pupilsBefore[i].at("SURNAME"));
    }
}

// Who would hold a UPN twice once the staged pupils are written as matched, over staged records
// as a matching leaves them: only a UPN that a matched pupil takes (its staged UPN differs from its
// own in more than case) is listed, with every holder of it in any case, the staged ones in record
// order before the pupils of TARLO that no staged pupil is matched to.
TEST_F(PupilUpnMatchingTest, TheUpnsTwoPupilsWouldHoldAreListedWithEveryHolder) {
    const std::vector<Row> year = yearPupils();
    ASSERT_GE(year.size(), 6u);
    const auto upn = [&](int i) { return year[static_cast<std::size_t>(i)].at("UPN"); };
    // A staged record matched to pupil `to` (status 4) or new (to < 0), bringing `stagedUpn`.
    const auto matched = [&](int to, const std::string &stagedUpn, const std::string &surname) {
        Row r{{"UPN", stagedUpn}, {"SURNAME", surname}, {"FORENAME", "Staged"}, {"DOA", "20050901"}};
        if (to >= 0) {
            const Row &p = year[static_cast<std::size_t>(to)];
            r.insert({{"STATUS", "4"}, {"PUPIL_ID", p.at("PUPIL_ID")}, {"TARLO_UPN", p.at("UPN")},
                      {"TARLO_SNM", p.at("SURNAME")}, {"TARLO_FNM", p.at("FORENAME")}, {"PROCESSED", "T"}});
        }
        return r;
    };
    const std::string s = "your CSV file";
    const auto takes = [&](int to, const std::string &stagedUpn, const std::string &surname) {
        const Row &p = year[static_cast<std::size_t>(to)];
        return "\r        " + surname + ", Staged in " + s + ", matched to " + p.at("SURNAME") + ", " +
               p.at("FORENAME") + " (UPN " + p.at("UPN") + ") in TARLO, who would take this UPN";
    };
    const auto keeps = [&](int i) {
        const Row &p = year[static_cast<std::size_t>(i)];
        return "\r        " + p.at("SURNAME") + ", " + p.at("FORENAME") + " in TARLO, who keeps this UPN";
    };
    const auto alsoStaged = [&](const std::string &surname) { return "\r        " + surname + ", Staged in " + s; };
    Row unmatchedOfYear = matched(4, upn(3), "Yearonly");
    unmatchedOfYear["STATUS"] = "-1";
    unmatchedOfYear["PROCESSED"] = "F";
    struct Case {
        std::string name;
        std::vector<Row> staged;
        std::string lowerPupilUpn;  // a pupil of TARLO whose UPN is held in lower case
        std::string listed;         // the lines after the first; empty: no conflict
    };
    const Case cases[] = {
        {"each keeps its own UPN", {matched(0, upn(0), "Aa"), matched(1, upn(1), "Bb")}, "", ""},
        {"a UPN differing only in case, a new pupil bringing it too",
         {matched(0, dbf::lowerAscii(upn(0)), "Aa"), matched(-1, upn(0), "Newer")},
         "",
         ""},
        {"two matched pupils swap UPNs", {matched(0, upn(1), "Aa"), matched(1, upn(0), "Bb")}, "", ""},
        {"a pupil unmatched keeps the UPN taken",
         {matched(0, upn(1), "Aa")},
         "",
         "\r    UPN " + upn(1) + ":" + takes(0, upn(1), "Aa") + keeps(1)},
        {"it is held in lower case",
         {matched(0, upn(2), "Aa")},
         upn(2),
         "\r    UPN " + upn(2) + ":" + takes(0, upn(2), "Aa") + keeps(2)},
        {"a new pupil and an unmatched one hold it too, and a pupil of the year left out does not",
         {matched(-1, upn(3), "Newer"), matched(0, dbf::lowerAscii(upn(3)), "Aa"), unmatchedOfYear},
         "",
         "\r    UPN " + upn(3) + ":" + alsoStaged("Newer") + takes(0, upn(3), "Aa") + keeps(3)},
        {"two UPNs taken, each listed once",
         {matched(5, upn(1), "Ff"), matched(0, upn(3), "Aa"), matched(3, upn(3), "Dd")},
         "",
         // In the order of the UPNs; pupil 3 is matched, so only its staged record holds its UPN.
         (upn(1) < upn(3) ? "\r    UPN " + upn(1) + ":" + takes(5, upn(1), "Ff") + keeps(1) + "\r    UPN " + upn(3) +
                                ":" + takes(0, upn(3), "Aa") + alsoStaged("Dd")
                          : "\r    UPN " + upn(3) + ":" + takes(0, upn(3), "Aa") + alsoStaged("Dd") + "\r    UPN " +
                                upn(1) + ":" + takes(5, upn(1), "Ff") + keeps(1))},
    };
    core::TableComponent &pupils = t.ctx.dmPupilData.taPupils;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.lowerPupilUpn.empty()) {
            core::OpenedTable opened(pupils);
            ASSERT_TRUE(pupils.locate("UPN", dbf::Value::text(c.lowerPupilUpn)));
            pupils.edit();
            core::CursorRecord(pupils).set(fields::Pupils::UPN, dbf::lowerAscii(c.lowerPupilUpn));
            pupils.post();
        }
        stage(c.staged);
        pupils.open();
        const std::string refusal = upnConflictsAfterMatching(t.ctx.dmImport.taInterim, pupils, s);
        pupils.close();
        if (c.listed.empty()) {
            EXPECT_EQ(refusal, "");
            continue;
        }
        const std::string head = "The import of pupil data from " + s +
                                 " cannot proceed, because the pupils would be matched so that two pupils in TARLO "
                                 "would hold one UPN:\r";
        ASSERT_TRUE(refusal.starts_with(head)) << refusal;
        const std::size_t end = refusal.find("\r\rNo data has been changed.");
        ASSERT_NE(end, std::string::npos) << refusal;
        EXPECT_EQ(refusal.substr(head.size(), end - head.size()), c.listed);
    }
}

TEST_F(PupilUpnMatchingTest, NewAndDifferingPupilsAskThroughTheDialogNamingTheirSections) {
    std::vector<Row> rows;
    const std::vector<Row> year = yearPupils();
    for (const Row &p : year) rows.push_back(staged(p));
    rows[0]["FORENAME"] = "Quentin";  // section 6
    Row fresh = staged(year[1]);
    fresh["UPN"] = "Z999999999993";
    fresh["FORMER_UPN"] = "";
    rows.push_back(fresh);  // section 2
    stage(rows);
    EXPECT_FALSE(verify(PupilImportMode::Refresh));
    ASSERT_EQ(confirm.dialogs.size(), 1u);
    const std::string &intro = confirm.dialogs[0];
    EXPECT_TRUE(has(intro, "Sections of the UPN Matching Report:\r\tSection 2\r\tSection 6\r\r")) << intro;
    EXPECT_FALSE(has(intro, "Section 1"));
    EXPECT_EQ(confirm.captions[0], "I wish to update pupil data in TARLO based on the UPN matches previously displayed, "
                                   "which I confirm are correct");
    EXPECT_EQ(previews, std::vector<std::string>{"MatchUpnReport Refresh"});
}

// The report is handed the pupils the matching shows, as the matching found them, in the order of
// its sections; the report reads nothing back from the staging table.
TEST_F(PupilUpnMatchingTest, TheReportIsHandedEveryPupilTheMatchingShowsWithWhatWasFound) {
    std::vector<Row> rows;
    const std::vector<Row> year = yearPupils();
    for (const Row &p : year) rows.push_back(staged(p));
    rows[0]["FORENAME"] = "Quentin";  // matched by UPN, a detail differing: status 4
    Row fresh = staged(year[1]);
    fresh["UPN"] = "Z999999999993";
    fresh["FORMER_UPN"] = "";
    rows.push_back(fresh);  // nobody holds it: status 0
    stage(rows);
    EXPECT_FALSE(verify(PupilImportMode::Refresh));
    ASSERT_EQ(shown.size(), 1u);
    const MatchUpnShown &handed = shown[0];
    EXPECT_EQ(handed.mode, "Refresh");
    EXPECT_EQ(handed.sourceText, "your CSV file");
    // One row a staged pupil, each with the status the test expects of it, lowest status first.
    std::multiset<std::pair<int, std::string>> expected, got;
    expected.insert({0, fresh.at("UPN")});
    expected.insert({4, year[0].at("UPN")});
    for (std::size_t i = 1; i < year.size(); ++i) expected.insert({5, year[i].at("UPN")});
    int last = -2;
    for (const MatchedPupil &p : handed.pupils) {
        got.insert({p.status, p.upn});
        EXPECT_LE(last, p.status) << p.upn;
        last = p.status;
    }
    EXPECT_EQ(got, expected);
    // What the matching found of each: the file's details beside those held.
    for (const MatchedPupil &p : handed.pupils) {
        if (p.status == 0) {
            EXPECT_EQ(p.surname, fresh.at("SURNAME"));
            EXPECT_TRUE(p.tarloUpn.empty()) << "a pupil nobody holds has no TARLO details";
        } else if (p.status == 4) {
            EXPECT_EQ(p.forename, "Quentin");
            EXPECT_EQ(p.tarloForename, year[0].at("FORENAME"));
            EXPECT_EQ(p.tarloUpn, year[0].at("UPN"));
            EXPECT_EQ(p.tarloSurname, year[0].at("SURNAME"));
            EXPECT_EQ(p.dob, dbf::Date::fromDtos(year[0].at("DOB")));
            EXPECT_EQ(p.tarloDob, p.dob);
        } else {
            EXPECT_EQ(p.tarloUpn, p.upn);
            EXPECT_EQ(p.tarloForename, p.forename);
        }
    }
}

TEST_F(PupilUpnMatchingTest, AllExactShowsNoWarningReportOrDialog) {
    std::vector<Row> rows;
    for (const Row &p : yearPupils()) rows.push_back(staged(p));
    stage(rows);
    for (int i = 0; i < 6; ++i) t.ui.answer(ui::Button::Yes);  // as many as the NC year checks ask
    EXPECT_TRUE(verify(PupilImportMode::Refresh));
    EXPECT_EQ(previews, std::vector<std::string>{"BasicRep CSVData"});
    EXPECT_TRUE(confirm.dialogs.empty());
    const auto m = texts();
    ASSERT_GE(m.size(), 3u);
    EXPECT_TRUE(has(m[0], "A report showing the data exported from your CSV file that will be imported into TARLO"));
    EXPECT_EQ(m[1], "Do you wish to proceed with using the data just displayed to refresh the pupil data held in TARLO?");
    EXPECT_TRUE(has(m.back(), "Are you certain that the pupil data exported from your CSV file relates to the "
                              "academic year 2010/2011"));
    for (const auto &x : t.ui.messages()) EXPECT_NE(x.kind, ui::MessageKind::Error);
}

// The staged NC years against the year groups held, pupil by pupil over pupils of several year
// groups: each staged pupil of the year is held, and differs when its NC year is not its year
// group's; a pupil outside the year and one without an NC year are not held.
TEST_F(PupilUpnMatchingTest, EachHeldPupilsNcYearIsComparedWithItsOwnYearGroup) {
    const std::vector<Row> year = yearPupils();
    const core::NcYearTable &ncYears = t.ctx.lookups.NcYears;
    std::set<std::string> groups;
    std::vector<Row> rows;
    int differing = 0;
    for (std::size_t i = 0; i < year.size(); ++i) {
        const std::string own = core::YearGroupToNcYear(ncYears, core::trimmed(year[i].at("YEAR_GRP")));
        ASSERT_FALSE(own.empty()) << year[i].at("YEAR_GRP");
        groups.insert(own);
        Row r = staged(year[i]);
        r["PUPIL_ID"] = year[i].at("PUPIL_ID");
        // Every third pupil brings another NC year than its year group's.
        const bool differs = i % 3 == 1;
        r["NC_YEAR"] = differs ? (own == "Y13" ? "Y12" : "Y13") : own;
        differing += differs;
        rows.push_back(r);
    }
    ASSERT_GE(groups.size(), 3u) << "the demo year holds too few year groups";
    Row outside = staged(year[0]);
    outside["PUPIL_ID"] = "99999998";
    outside["NC_YEAR"] = "Y05";
    rows.push_back(outside);
    Row without = staged(year[1]);
    without["PUPIL_ID"] = year[1].at("PUPIL_ID");
    rows.push_back(without);
    stage(rows);
    core::TableComponent &current = t.ctx.dmPupilData.taMinus0Edit;
    current.open();
    const NcYearCounts c =
        countNcYears(t.ctx.lookups, t.ctx.years.EffectiveYear, t.ctx.dmImport.taInterim, current, true);
    current.close();
    EXPECT_EQ(c.staged, static_cast<int>(year.size()) + 1);
    EXPECT_EQ(c.held, static_cast<int>(year.size()));
    EXPECT_EQ(c.differing, differing);
}

TEST_F(PupilUpnMatchingTest, NcYearsAheadOfMostPupilsAgesAddToTheSummary) {
    // Ten pupils born in January 2001 (Y05 in 2010/2011): the file says Y04 for some.
    for (const int lower : {5, 6}) {
        std::vector<Row> rows;
        for (int i = 0; i < 10; ++i)
            rows.push_back({{"UPN", "Z99999999990" + std::to_string(i)},
                            {"SURNAME", "Kid"},
                            {"FORENAME", "No" + std::to_string(i)},
                            {"SEX", "F"},
                            {"DOB", "20010115"},
                            {"DOA", "20050901"},
                            {"NC_YEAR", i < lower ? "Y04" : "Y05"}});
        stage(rows);
        previews.clear();
        const std::size_t before = t.ui.messages().size();
        for (int i = 0; i < (lower == 6 ? 3 : 2); ++i) t.ui.answer(ui::Button::Yes);
        EXPECT_TRUE(verify(PupilImportMode::Extract));
        const std::string summary = t.ui.messages().at(before).text;
        EXPECT_EQ(has(summary, "'NC Year taught in' value recorded in your CSV file is higher than the Chronological"),
                  lower == 6)
            << lower << summary;
        // The second thoughts ask about the years only when the summary did.
        EXPECT_EQ(t.ui.messages().size() - before, lower == 6 ? 4u : 3u);
    }
}

}  // namespace
}  // namespace tarlo::imports::pupils::test
