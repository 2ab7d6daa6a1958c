// The school pupil import from a CSV file, whole, over the School demo tree and the demo
// generator's files: a refresh of the whole year, new pupils numbered in name order, a write that
// fails part-way putting its restore point back, the update and repeat-import questions.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "core/maintenance/StandardBulkWriteSteps.h"
#include "core/modules/TableAccess.h"
#include "core/pupildata/AuditMethods.h"
#include "import/pupils/PupilImport.h"
#include "import/pupils/PupilUpnMatching.h"
#include "import/pupils/StagedPupilUpdate.h"
#include "shell/mainform/MainFormLogic.h"
#include "tests/import/pupils/PupilImportFixture.h"
#include "tools/tarlo-mkdemo/ImportFiles.h"
#include "validation/UpnMatching.h"

namespace tarlo::imports::pupils::test {
namespace {

using Row = std::map<std::string, std::string>;
// The last day of the summer term: every pupil of the demo's year has been admitted by then.
const double kToday = core::dayNumber(2011, 8, 14, 10, 0);

struct Confirming : validation::MatchServices {
    void previewMatchReport(std::string_view) override {}
    bool confirmMatches(validation::MatchUpnConfirmation &) override {
        ++shown;
        return true;
    }
    int shown = 0;
};

class PupilImportTest : public ::testing::Test {
protected:
    PupilImportTree t;
    Confirming confirm;
    std::vector<std::string> previews;
    std::string files = t.file("import");
    int lastUpdateDays = 1;  // LASTUPDATE that many days before today

    PupilImportTest() {
        mkdemo::writeImportFiles(t.tree.options, files);
        t.ui.answerByText = true;
        t.ui.byText = {{"Do you wish to view or print", ui::Button::No},
                       {"Do you wish to review which of your pupils", ui::Button::No}};
    }

    PupilImportServices services() {
        PupilImportServices s;
        s.confirmExclusiveUse = [] { return true; };
        s.updateCheckDue = [this](dbf::Date last, dbf::Date today) {
            return shell::updateCheckDue(t.ctx.settings, last, today);
        };
        s.pupilDataState = [this] {
            core::TdmPupilData &pd = t.ctx.dmPupilData;
            const auto rows = [](core::TableComponent &c) {
                core::OpenedTable o(c);
                return o->first();
            };
            if (!rows(pd.taPupils)) return 2;
            if (rows(pd.taMinus0)) return 0;
            return rows(pd.taMinus(1)) ? 1 : 3;
        };
        s.clock = [] { return kToday; };
        s.validate = [this](validation::ValidationDataSet &d, std::string_view mode, const core::ImportRun *run) {
            return t.validate(d, mode, run);
        };
        s.bulk = core::standardBulkWriteSteps(core::liveFileParts(t.ctx), t.ui, {});
        s.previewReport = [this](std::string_view r, std::string_view p) {
            previews.push_back(std::string(r) + " " + std::string(p));
        };
        s.previewMatchReport = [this](std::string_view r, const MatchUpnShown &shown) {
            previews.push_back(std::string(r) + " " + shown.mode);
        };
        s.confirmMatches = &confirm;
        return s;
    }
    bool import(const std::string &csv, const PupilImportServices &s) {
        t.ui.file = csv;
        core::AuditMethodScope method(t.ctx.audit, core::auditMethodId(t.ctx.audit, "AUD_PupilsCSV"));
        return ImportPupilData(pupilImportParts(t.ctx), t.ui, "CSVData", s);
    }
    bool import(const std::string &csv) { return import(csv, services()); }
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const auto &m : t.ui.messages()) out.push_back(m.text);
        return out;
    }
    bool shown(const std::string &part) {
        for (const auto &m : texts())
            if (m.find(part) != std::string::npos) return true;
        return false;
    }
    static std::string read(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(PupilImportTest, ARefreshOfTheWholeYearChangesTwoSurnamesAndLogsItOnce) {
    const auto logBefore = t.rows("Data/AUD/ImportLog.dbf").size();
    ASSERT_TRUE(import(files + "/pupils_refresh.csv")) << (texts().empty() ? "" : texts().back());
    EXPECT_EQ(t.ui.lastMessage().text,
              "Your refresh of pupil data in TARLO from your CSV file has been successfully completed.");
    int pupils = 0, year = 0;
    for (const Row &r : t.rows("Data/PPD/Pupils.dbf")) pupils += r.at("SURNAME").ends_with("-SMITH");
    for (const Row &r : t.rows("Data/PPD/2011.dbf")) year += r.at("SURNAME").ends_with("-SMITH");
    EXPECT_EQ(pupils, 2);
    EXPECT_EQ(year, 2);
    const auto log = t.rows("Data/AUD/ImportLog.dbf");
    ASSERT_EQ(log.size(), logBefore + 1);
    EXPECT_EQ(log.back().at("DATATYPE"), "PUP");
    EXPECT_EQ(log.back().at("METHOD_ID"), std::to_string(core::auditMethodId(t.ctx.audit, "AUD_PupilsCSV")));
    // A school without an information system is told where its data came from.
    EXPECT_TRUE(shown("Pupil data successfully updated from your CSV file - do you wish to view or print a Basic "
                      "Data report listing some or all of the updated data copied from your CSV file?"));
    EXPECT_FALSE(shown("school MIS")) << "nothing speaks of an information system the school has not used";
    // Two differing surnames: section 6 of the report, no dialog.
    EXPECT_EQ(previews, (std::vector<std::string>{"MatchUpnReport Refresh", "BasicRep CSVData"}));
    EXPECT_EQ(confirm.shown, 0);
    // Every table the import held is closed and shared again.
    EXPECT_FALSE(t.ctx.dmImport.taInterim.isOpen());
    EXPECT_FALSE(t.ctx.dmPupilData.taPupils.exclusive());
}

// The import makes its staging table anew before it reads it: left damaged by an earlier run, it
// neither stops the refresh (the check before leaves it out) nor changes what it does.
TEST_F(PupilImportTest, ADamagedStagingTableNeitherStopsNorChangesARefresh) {
    const std::string interim = t.data("Data/IMP/INTERIM.DBF");
    ASSERT_TRUE(std::filesystem::exists(interim));
    shell::test::writeBytes(interim, std::string(std::filesystem::file_size(interim), 'Z'));
    ASSERT_TRUE(import(files + "/pupils_refresh.csv")) << (texts().empty() ? "" : texts().back());
    EXPECT_EQ(t.ui.lastMessage().text,
              "Your refresh of pupil data in TARLO from your CSV file has been successfully completed.");
    EXPECT_FALSE(shown("found faults"));
    int pupils = 0;
    for (const Row &r : t.rows("Data/PPD/Pupils.dbf")) pupils += r.at("SURNAME").ends_with("-SMITH");
    EXPECT_EQ(pupils, 2);
    EXPECT_FALSE(t.rows("Data/IMP/INTERIM.DBF").empty());
}

TEST_F(PupilImportTest, NewPupilsTakeNumbersInNameOrderAndTheCounterEndsAboveThem) {
    shell::test::setFields(t.data("Data/PPD/PupilCounter.dbf"), {{"NXTPUPILID", dbf::Value::number(100000)}});
    std::string csv = read(files + "/pupils_refresh.csv");
    // The first pupil has left since (a new class in the file is not taken for a leaver).
    const std::size_t first = csv.find("\r\n") + 2, end = csv.find("\r\n", first);
    std::vector<std::string> cells;
    for (std::size_t at = first; at <= end;) {
        const std::size_t comma = std::min(csv.find(',', at), end);
        cells.push_back(csv.substr(at, comma - at));
        at = comma + 1;
    }
    ASSERT_EQ(cells.size(), 19u);
    const std::string leaverUpn = cells[0];
    cells[8] = "2011-02-01";
    cells[15] = "ZZ";
    std::string line;
    for (const std::string &c : cells) line += (line.empty() ? "" : ",") + c;
    csv.replace(first, end - first, line);
    // New pupils: the needs give the degree of learning difficulty first, then the other needs.
    const std::pair<const char *, const char *> fresh[] = {
        {"Zulu", "N,1A,ASD,HI,VI"}, {"Alpha", "K,1A,MLD,,"}, {"Mike", "S,7Q,ASD,PMLD,HI"}};
    int n = 0;
    for (const auto &[name, rest] : fresh)
        csv += "Z99999999999" + std::to_string(n++) + ",," + name + ",Kid,,F,2005-10-04,2010-09-01,,1,0,0,WBRI,ENG," +
               rest + "\r\n";
    shell::test::writeBytes(t.file("new.csv"), csv);
    const auto &classes = t.ctx.lookups.SchoolClasses;
    ASSERT_EQ(std::find(classes.begin(), classes.end(), "7Q"), classes.end());
    ASSERT_TRUE(import(t.file("new.csv"))) << texts().back();
    // The filter lists of the pupil list, the group reports and the graphs know the new class.
    EXPECT_NE(std::find(classes.begin(), classes.end(), "7Q"), classes.end());
    EXPECT_TRUE(shown("cannot be exactly matched against records in TARLO"));
    std::map<std::string, std::string> ids;
    for (const Row &r : t.rows("Data/PPD/Pupils.dbf"))
        if (r.at("FORENAME") == "Kid") ids[r.at("SURNAME")] = r.at("PUPIL_ID");
    EXPECT_EQ(ids, (std::map<std::string, std::string>{{"ALPHA", "100001"}, {"MIKE", "100002"}, {"ZULU", "100003"}}));
    EXPECT_EQ(t.rows("Data/PPD/PupilCounter.dbf").at(0).at("NXTPUPILID"), "100004");
    // A Y01 pupil of a mainstream school with SEN support: selected, on roll, and rows in the
    // earlier years down to reception-minus-two.
    std::map<std::string, Row> year;
    for (const Row &r : t.rows("Data/PPD/2011.dbf")) year[r.at("PUPIL_ID")] = r;
    const Row &alpha = year.at("100001");
    EXPECT_EQ(alpha.at("ON_ROLL"), "T");
    EXPECT_EQ(alpha.at("CLASS"), "1A");
    EXPECT_EQ(alpha.at("YEAR_GRP"), "1");
    EXPECT_EQ(alpha.at("LEARN_DIFF"), "MLD");
    EXPECT_EQ(alpha.at("OTHERNEED1"), "None");
    const Row &mike = year.at("100002"), &zulu = year.at("100003");
    EXPECT_EQ((std::vector<std::string>{mike.at("LEARN_DIFF"), mike.at("OTHERNEED1"), mike.at("OTHERNEED2")}),
              (std::vector<std::string>{"PMLD", "ASD", "HI"}));
    EXPECT_EQ((std::vector<std::string>{zulu.at("OTHERNEED1"), zulu.at("OTHERNEED2")}),
              (std::vector<std::string>{"ASD", "HI"}));  // a third other need is dropped
    // A special school selects every new pupil, whatever the SEN status.
    EXPECT_EQ(zulu.at("SELECTED"), "T");
    // The pupil who left: the date in Pupils.dbf, off roll, the class kept.
    std::string leaverId, leaverDol;
    for (const Row &p : t.rows("Data/PPD/Pupils.dbf"))
        if (p.at("UPN") == leaverUpn) leaverId = p.at("PUPIL_ID"), leaverDol = p.at("DOL");
    EXPECT_EQ(leaverDol, "20110201");
    EXPECT_EQ(year.at(leaverId).at("ON_ROLL"), "F");
    EXPECT_NE(year.at(leaverId).at("CLASS"), "ZZ");
    int earlier = 0;
    for (int y = 2008; y <= 2010; ++y)
        for (const Row &r : t.rows("Data/PPD/" + std::to_string(y) + ".dbf")) earlier += r.at("PUPIL_ID") == "100001";
    EXPECT_EQ(earlier, 3);
    for (const Row &r : t.rows("Data/PPD/2007.dbf")) EXPECT_NE(r.at("PUPIL_ID"), "100001");
}

TEST_F(PupilImportTest, AWriteFailingPartWayPutsTheRestorePointBack) {
    PupilImportServices s = services();
    std::map<std::string, std::string> atRestorePoint;
    const auto make = s.bulk.createRestorePoint;
    s.bulk.createRestorePoint = [&, make](std::string_view type, std::string &archive) {
        const bool made = make(type, archive);
        for (const char *area : {"Data/PPD", "Data/AUD"})
            for (const auto &[f, bytes] : shell::test::snapshot(t.data(area))) atRestorePoint[f] = bytes;
        return made;
    };
    s.bulk.beforeRecord = [](int n) {
        if (n == 10) throw std::runtime_error("the disk is full");
    };
    EXPECT_FALSE(import(files + "/pupils_refresh.csv", s));
    ASSERT_FALSE(atRestorePoint.empty());
    std::map<std::string, std::string> after;
    for (const char *area : {"Data/PPD", "Data/AUD"})
        for (const auto &[f, bytes] : shell::test::snapshot(t.data(area))) after[f] = bytes;
    EXPECT_EQ(after, atRestorePoint);
    EXPECT_TRUE(shown("the disk is full"));
    EXPECT_FALSE(shown("has been successfully completed"));
}

TEST_F(PupilImportTest, AnUpdateCheckIsOfferedAfterSixDaysOnlyWhenChecksAreOn) {
    struct Case {
        int daysAgo;
        bool autoUpdate, asked;
    } cases[] = {{6, true, false}, {7, true, true}, {30, false, false}};
    for (const Case &c : cases) {
        shell::test::setFields(t.data("Data/SET/LocalSettings.dbf"),
                               {{"LASTUPDATE", dbf::Value::date(core::dateOfDayNumber(kToday - c.daysAgo))}});
        t.ctx.settings.AutoUpdate = c.autoUpdate;
        const std::size_t before = t.ui.messages().size();
        // "No" to the check and to going on: the import ends before anything is read.
        t.ui.byText = {{"check for updates is due", ui::Button::No}, {"You selected not to check", ui::Button::No},
                       {"You are about to refresh", ui::Button::No}};
        EXPECT_FALSE(import(files + "/pupils_refresh.csv"));
        const auto all = t.ui.messages();
        const bool asked = all.size() > before && all[before].text.find("check for updates is due") != std::string::npos;
        EXPECT_EQ(asked, c.asked) << c.daysAgo;
        if (asked) {
            EXPECT_EQ(all[before].helpContext, 5260);
        }
    }
}

TEST_F(PupilImportTest, TheSameFileAgainAsksAndANoEndsSilentlyWithTheLockReleased) {
    // The file's date and time, local, as the questions and the import log show it.
    std::tm made{};
    made.tm_year = 2011 - 1900;
    made.tm_mon = 7;
    made.tm_mday = 12;
    made.tm_hour = 16;
    made.tm_min = 5;
    made.tm_sec = 9;
    made.tm_isdst = -1;
    const timespec times[2] = {{std::mktime(&made), 0}, {std::mktime(&made), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (files + "/pupils_refresh.csv").c_str(), times, 0), 0);
    ASSERT_TRUE(import(files + "/pupils_refresh.csv"));
    bool asked = false;
    for (const auto &m : t.ui.messages())
        asked |= m.text.find("The timestamp of this file is:\r          12/08/2011 16:05:09") != std::string::npos;
    EXPECT_TRUE(asked);
    const auto logged = t.rows("Data/AUD/ImportLog.dbf");
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back().at("FILE_STAMP"), "12/08/2011 16:05:09");
    const std::size_t before = t.ui.messages().size();
    t.ui.byText = {{"with the same name and timestamp has already been imported", ui::Button::No}};
    EXPECT_FALSE(import(files + "/pupils_refresh.csv"));
    const auto all = t.ui.messages();
    ASSERT_EQ(all.size(), before + 1);
    EXPECT_NE(all.back().text.find("\r\rPreviously imported\r================\rFilename: pupils_refresh.csv\r"
                                   "Timestamp: 12/08/2011 16:05:09"),
              std::string::npos)
        << all.back().text;
    EXPECT_EQ(all.back().helpContext, 4106);
    // The lock is free again: the next import runs.
    t.ui.byText = {{"with the same name and timestamp", ui::Button::Yes},
                   {"Do you wish to view or print", ui::Button::No},
                   {"Do you wish to review which", ui::Button::No}};
    EXPECT_TRUE(import(files + "/pupils_refresh.csv"));
}


TEST_F(PupilImportTest, ARollForwardCarriesLastYearAndDatesItsLeavers) {
    // An empty 2011 with last year's pupils: the roll forward.
    {
        dbf::Cursor year;
        dbf::CursorOptions o;
        o.password = t.ctx.tablePassword();
        o.mode = dbf::OpenMode::Exclusive;
        year.open(t.data("Data/PPD/2011.dbf"), o);
        year.zap();
    }
    std::set<std::string> inFile;
    {
        std::ifstream in(files + "/pupils_refresh.csv");
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) inFile.insert(line.substr(0, line.find(',')));
    }
    std::map<std::string, std::string> upnOf;
    for (const Row &p : t.rows("Data/PPD/Pupils.dbf")) upnOf[p.at("PUPIL_ID")] = p.at("UPN");
    const std::string stem = t.ctx.aspects.AspectTargetPrefixes.at(0);
    const std::string result = t.ctx.aspects.AspectResultFields.at(0);
    // Three pupils who stay: a verified year-ahead target, one set by hand, one generated.
    const auto last = t.rows("Data/PPD/2010.dbf");
    std::vector<std::string> staying, leaving;
    std::vector<std::uint32_t> recnos;
    for (std::size_t i = 0; i < last.size(); ++i) {
        const std::string id = last[i].at("PUPIL_ID");
        if (inFile.count(upnOf[id]) && staying.size() < 3) {
            staying.push_back(id);
            recnos.push_back(static_cast<std::uint32_t>(i + 1));
        } else if (!inFile.count(upnOf[id])) {
            leaving.push_back(id);
        }
    }
    ASSERT_EQ(staying.size(), 3u);
    ASSERT_FALSE(leaving.empty());
    for (int k = 0; k < 3; ++k)
        shell::test::setFields(t.data("Data/PPD/2010.dbf"),
                               {{"TGT2_VERFD", dbf::Value::logical(k == 0)},
                                {stem + "_T2", dbf::Value::number(20 + k)},
                                {result, dbf::Value::number(10 + k)}},
                               recnos[static_cast<std::size_t>(k)]);
    const std::string history = t.data("Data/AUD/History_2010.dbf");
    {
        // Only the rows below speak for these pupils' year-ahead targets (any row of another method
        // than the generation carries a target).
        dbf::Cursor h;
        dbf::CursorOptions o;
        o.password = t.ctx.tablePassword();
        h.open(history, o);
        std::vector<std::uint32_t> rows;
        for (bool on = h.first(); on; on = h.next()) {
            std::string subject = h.field("SUBJECT").asText();
            subject.erase(subject.find_last_not_of(' ') + 1);
            if (subject == stem + "_T2") rows.push_back(h.recno());
        }
        for (const std::uint32_t row : rows) {
            h.goTo(row);
            h.deleteRecord();
        }
    }
    for (int k = 1; k < 3; ++k) {
        dbf::Cursor h;
        dbf::CursorOptions o;
        o.password = t.ctx.tablePassword();
        h.open(history, o);
        h.append();
        h.setField("PUPIL_ID", dbf::Value::number(std::stod(staying[static_cast<std::size_t>(k)])));
        h.setField("SUBJECT", dbf::Value::text(stem + "_T2"));
        h.setField("TIMESTAMP", dbf::Value::number(core::dayNumber(2010, 6, 1)));
        h.setField("METHOD_ID", dbf::Value::number(
                                    core::auditMethodId(t.ctx.audit, k == 1 ? "AUD_ManualEdit" : "AUD_AutoTargets")));
        h.post();
    }

    ASSERT_TRUE(import(files + "/pupils_refresh.csv")) << texts().back();
    EXPECT_TRUE(shown("is now rolled forward to the new academic year and all features in TARLO 2011 are now enabled."));
    std::map<std::string, Row> now;
    for (const Row &r : t.rows("Data/PPD/2011.dbf")) now[r.at("PUPIL_ID")] = r;
    for (int k = 0; k < 3; ++k) {
        const Row &r = now.at(staying[static_cast<std::size_t>(k)]);
        EXPECT_EQ(r.at(result), std::to_string(10 + k)) << k;
        // Verified, or set by hand: carried; generated and unverified: not.
        EXPECT_EQ(r.at(stem + "_T1"), k < 2 ? std::to_string(20 + k) : std::string()) << k;
    }
    std::map<std::string, std::string> left;
    for (const Row &p : t.rows("Data/PPD/Pupils.dbf")) left[p.at("PUPIL_ID")] = p.at("DOL");
    for (const std::string &id : leaving) EXPECT_EQ(left.at(id), "20100731") << id;
    // Carried values are audited as the roll forward.
    int rolled = 0;
    for (const Row &h : t.rows("Data/AUD/History_2011.dbf"))
        rolled += h.at("METHOD_ID") == std::to_string(core::auditMethodId(t.ctx.audit, "AUD_RollForward"));
    EXPECT_GT(rolled, 0);
}

TEST_F(PupilImportTest, HostileFilesAreRefusedBeforeAnyPupilTableChanges) {
    const auto before = shell::test::snapshot(t.data("Data/PPD"));
    int tried = 0;
    for (const auto &entry : std::filesystem::directory_iterator(files)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("hostile_") || !name.ends_with(".csv")) continue;
        ++tried;
        const std::size_t shown = t.ui.messages().size();
        EXPECT_FALSE(import(entry.path().string())) << name;
        const auto all = t.ui.messages();
        ASSERT_GT(all.size(), shown) << name;
        EXPECT_EQ(all.back().kind, ui::MessageKind::Error) << name << ": " << all.back().text;
        const auto after = shell::test::snapshot(t.data("Data/PPD"));
        std::vector<std::string> changed;
        // The integrity check before the import may rebuild the indexes; the tables stay as they were.
        for (const auto &[file, bytes] : after)
            if (file.ends_with(".dbf") && (!before.count(file) || before.at(file) != bytes)) changed.push_back(file);
        EXPECT_TRUE(changed.empty()) << name << ": " << ::testing::PrintToString(changed);
    }
    EXPECT_GE(tried, 4);
}

TEST_F(PupilImportTest, TheQuestionBeforeTheImportOpensTheGuidanceOnNo) {
    int shownGuidance = 0;
    const std::string note = "Transferring basic pupil data for schools with no MIS";
    t.ui.byText = {{"Please confirm that you have prepared your CSV file", ui::Button::No}};
    EXPECT_FALSE(confirmPreparedPupilFile(t.ui, "CSVData", "10/11", note, [&] { ++shownGuidance; }));
    const auto all = t.ui.messages();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].text, "Please confirm that you have prepared your CSV file for the academic year 10/11 in accordance "
                           "with the instructions given in the document '" + note +
                               "' and that all pupils in your CSV file have Unique Pupil Numbers.");
    EXPECT_EQ(all[0].helpContext, 4120);
    EXPECT_EQ(all[1].text, "The guidance note '" + note + "' will now be displayed.\r\rPlease ensure you prepare your "
                           "CSV file for the academic year 10/11 in accordance with the instructions in this document "
                           "prior to attempting to import pupil data into Tarlo again.");
    EXPECT_EQ(shownGuidance, 1);
    t.ui.byText.clear();
    EXPECT_TRUE(confirmPreparedPupilFile(t.ui, "CSVData", "10/11", note, [&] { ++shownGuidance; }));
    EXPECT_EQ(shownGuidance, 1);
}

TEST_F(PupilImportTest, AVirtualSchoolsFileCarriesItsNeedsAndProvision) {
    t.ctx.settings.IsVirtualSchool = true;
    CsvPupil p = onRoll("Z99999999990" + std::string("1"), "Virtue", "Vera");
    p["PLASCNEED1"] = "ASD";
    p["LEARNDIFF"] = "SLD";
    p["OTHERNEED2"] = "VI";
    p["PROVISION"] = "special SCHOOL";  // letter case aside, the one provision of a special school
    const std::string csv = t.writeCsv({p}, csvPupilColumns(true), "virtual.csv");
    PupilImportServices s = services();
    s.pupilDataState = [] { return 2; };  // creating the pupil list
    ASSERT_TRUE(import(csv, s)) << texts().back();
    EXPECT_EQ(t.ui.lastMessage().text,
              "Your import of pupil data into TARLO from your CSV file has been successfuly completed.\r\rAll features "
              "in TARLO 2011 are now enabled.");
    std::string id;
    for (const Row &r : t.rows("Data/PPD/Pupils.dbf"))
        if (r.at("SURNAME") == "VIRTUE") id = r.at("PUPIL_ID");
    ASSERT_FALSE(id.empty());
    for (const Row &r : t.rows("Data/PPD/2011.dbf"))
        if (r.at("PUPIL_ID") == id) {
            EXPECT_EQ(r.at("PROVISION"), "special SCHOOL");
            EXPECT_EQ(r.at("LEARN_DIFF"), "SLD");
            EXPECT_EQ(r.at("OTHERNEED1"), "ASD");
            EXPECT_EQ(r.at("OTHERNEED2"), "VI");
        }
    // The mainstream school's header is refused at a virtual school.
    t.ui.file = t.writeCsv({p}, csvPupilColumns(false), "mainstream.csv");
    EXPECT_FALSE(ImportPupilData(pupilImportParts(t.ctx), t.ui, "CSVData", s));
    EXPECT_NE(t.ui.lastMessage().text.find("\tFound: 19\r\tExpected: 23"), std::string::npos);
}

// The earlier years' rows an update finds by pupil number: every visible row of a real year table
// by its own number, none for a number it lacks, and many rows written after the read (the lookup
// grows past its first size) each found with its names, the rows read before still found as they were.
TEST(EarlierYearRows, EveryRowIsFoundByItsPupilNumberBeforeAndAfterManyAreAdded) {
    PupilImportTree t;
    core::TableComponent &year = t.ctx.dmPupilData.taMinus(1);
    core::OpenedTable opened(year);
    struct Held {
        std::uint32_t recno;
        std::string surname, forename;
    };
    std::map<double, Held> held;  // the first visible row of each number, in record order
    year.setOrder("");
    for (bool on = year.first(); on; on = year.next())
        held.try_emplace(year.field("PUPIL_ID").asNumber(),
                         Held{year.recno(), core::trimmedText(year, "SURNAME"), core::trimmedText(year, "FORENAME")});
    ASSERT_GE(held.size(), 10u);
    EarlierYearRows rows;
    const auto expectFound = [&](double id, const Held &h) {
        const auto f = rows.find(year, 1, id);
        ASSERT_TRUE(f) << id;
        EXPECT_EQ(f->recno, h.recno) << id;
        EXPECT_EQ(f->surname, h.surname) << id;
        EXPECT_EQ(f->forename, h.forename) << id;
    };
    for (const auto &[id, h] : held) expectFound(id, h);
    for (const double absent : {0.0, 99999998.0, held.rbegin()->first + 1})
        EXPECT_FALSE(rows.find(year, 1, absent)) << absent;

    // Ten times as many rows as the table held, with numbers of up to eight digits.
    std::map<double, Held> added;
    for (std::uint32_t k = 0; k < 10 * held.size(); ++k) {
        const double id = 10000000.0 + k * 7919.0;
        if (held.count(id)) continue;
        added[id] = Held{100000 + k, "ADDED" + std::to_string(k), "No" + std::to_string(k)};
        rows.written(1, id, added[id].recno, added[id].surname, added[id].forename);
    }
    // A row written again over an added one takes its new names; one at another record does not.
    const double again = added.begin()->first;
    added[again].surname = "AGAIN";
    rows.written(1, again, added[again].recno, "AGAIN", added[again].forename);
    rows.written(1, again, 1, "ELSEWHERE", "X");
    for (const auto &[id, h] : added) expectFound(id, h);
    for (const auto &[id, h] : held) expectFound(id, h);
}

}  // namespace
}  // namespace tarlo::imports::pupils::test
