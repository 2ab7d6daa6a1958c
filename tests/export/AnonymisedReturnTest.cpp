// The anonymised return made in the collection window: its twelve tables field by field, who is in
// which, the digests that stand for UPNs, the dates of assessment, and its hand-over.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/pupildata/AuditMethods.h"
#include "export/returns/AnonymisedReturn.h"
#include "tests/export/ExportFixture.h"
#include "tests/settings/SettingsFixture.h"

namespace tarlo::exports::test {
namespace {

using shell::test::logical;
using shell::test::number;
using shell::test::text;

const std::string kAnonArchive = "Tarlo_Data_2011_9991234.ZIP";

std::vector<std::string> anonEntries() {
    std::vector<std::string> names;
    for (int y = 2011; y >= 2004; --y) names.push_back("Tarlo_Data_" + std::to_string(y) + "_9991234.dbf");
    for (const char *name : {"Tarlo_Data_FULL_2011", "UsageInfo_2011", "ImportLog_2011", "ExportLog_2011"})
        names.push_back(std::string(name) + "_9991234.dbf");
    return names;
}

std::vector<std::string> recordIds(const std::vector<Row> &rows) {
    std::vector<std::string> ids;
    for (const Row &r : rows) ids.push_back(r.at("RECORD_ID"));
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST(AnonymisedReturn, TwelveTablesFieldByField) {
    ExportTree t;
    ASSERT_TRUE(t.started);
    // An LA archive made before the window is in the log the return copies.
    ASSERT_FALSE(t.run(kExportLea, beforeWindow()).first.empty());
    t.messages();

    const std::vector<Row> live = readTable(t.year(2011), kPassword);
    std::vector<std::string> chosen;
    for (const Row &r : live)
        if (r.at("SELECTED") == "T") chosen.push_back(r.at("PUPIL_ID"));
    ASSERT_GE(chosen.size(), 3u);
    const std::string offRoll = chosen[0];
    settings::test::updateRows(
        t.year(2011), [&](const dbf::Cursor &c) { return c.field("PUPIL_ID").asNumber() == std::stod(offRoll); },
        {{"ON_ROLL", logical(false)}});
    settings::test::updateRows(
        t.pupils(), [&](const dbf::Cursor &c) { return c.field("PUPIL_ID").asNumber() == std::stod(offRoll); },
        {{"DOL", dbf::Value::date(dbf::Date::fromYmd(2011, 3, 31))}});

    const auto [la, anon] = t.run(kExportAnon, inWindow());
    EXPECT_TRUE(la.empty());
    ASSERT_EQ(anon, t.outbox() + "/" + kAnonArchive) << ::testing::PrintToString(t.messages());
    // The receiver has no archive password: the entries are stored as they are, and each table is
    // encrypted with the table password instead.
    const Listing listing = listArchive(anon, "");
    EXPECT_EQ(listing.names, anonEntries());
    EXPECT_EQ(listing.aes, 0);

    const std::string out = extractArchive(anon, t.work("anon"), "");
    const auto path = [&](int index) { return out + "/" + anonEntries()[static_cast<std::size_t>(index)]; };
    for (int k = 0; k < 12; ++k) EXPECT_TRUE(refusedWithoutPassword(path(k))) << k;
    const std::vector<std::string> full = fieldNames(path(8), kPassword);
    EXPECT_EQ(full.size(), 502u);
    EXPECT_EQ(full[0], "RECORD_ID");
    EXPECT_EQ(full[25], "SPACER12");
    for (const char *name : {"READT2_P12", "READT2_S12", "SPACER11", "READ_P11", "SPACER04", "READ_S04"})
        EXPECT_NE(std::find(full.begin(), full.end(), name), full.end()) << name;
    for (int k = 0; k < 8; ++k) EXPECT_EQ(fieldNames(path(k), kPassword).size(), 73u) << k;
    EXPECT_EQ(fieldNames(path(0), kPassword)[21], "READINGP");
    EXPECT_EQ(fieldNames(path(9), kPassword).size(), 35u);
    EXPECT_EQ(fieldNames(path(10), kPassword), (std::vector<std::string>{"SCHOOL_NUM", "YEAR", "TIMESTAMP", "METHOD_ID"}));
    EXPECT_EQ(fieldNames(path(11), kPassword), (std::vector<std::string>{"SCHOOL_NUM", "YEAR", "EXPORTTYPE", "TIMESTAMP"}));

    // Pupils are known by the digest of their UPN only.
    const std::vector<Row> fullRows = readTable(path(8), kPassword);
    ASSERT_EQ(fullRows.size(), chosen.size());
    std::vector<std::string> digests;
    for (const Row &r : readTable(t.pupils(), kPassword))
        if (std::count(chosen.begin(), chosen.end(), r.at("PUPIL_ID"))) digests.push_back(md5Text(r.at("UPN")));
    std::sort(digests.begin(), digests.end());
    EXPECT_EQ(recordIds(fullRows), digests);
    for (const Row &r : fullRows) {
        EXPECT_EQ(r.at("RECORD_ID").size(), 32u);
        EXPECT_EQ(r.count("UPN") + r.count("SURNAME") + r.count("PUPIL_ID"), 0u);
        EXPECT_EQ(r.at("ASSESSED"), "");
    }
    // The pupil off roll: in FULL and in years 1-7, not in year 0.
    EXPECT_EQ(readTable(path(0), kPassword).size(), chosen.size() - 1);
    for (int k = 1; k < 8; ++k) EXPECT_EQ(readTable(path(k), kPassword).size(), chosen.size()) << k;
    // Assessed today in the current year before 31 July, on 31 July in earlier years.
    EXPECT_EQ(readTable(path(0), kPassword).front().at("ASSESSED"), "20110615");
    EXPECT_EQ(readTable(path(3), kPassword).front().at("ASSESSED"), "20080731");

    // A level and its score side by side: the year file's and FULL's agree with the live table.
    const std::string someone = chosen[2];
    const Row *liveRow = nullptr;
    for (const Row &r : live)
        if (r.at("PUPIL_ID") == someone) liveRow = &r;
    ASSERT_TRUE(liveRow);
    const int code = std::stoi(liveRow->at("READING").empty() ? "0" : liveRow->at("READING"));
    const std::string name = core::LevelNameOfCode(t.ctx.lookups.Levels, code);
    bool seen = false;
    for (const Row &r : readTable(path(0), kPassword))
        if (r.at("READINGP") == name) seen = true;
    EXPECT_TRUE(seen) << name;

    // The usage file counts the current year; the log copies hold what was there before.
    const std::vector<Row> usage = readTable(path(9), kPassword);
    ASSERT_EQ(usage.size(), 1u);
    EXPECT_EQ(usage[0].at("SCHOOL_NUM"), "9991234");
    EXPECT_EQ(usage[0].at("ALL_COUNT"), std::to_string(live.size()));
    EXPECT_EQ(usage[0].at("SELECTED"), std::to_string(chosen.size()));
    const std::vector<Row> exportsCopy = readTable(path(11), kPassword);
    ASSERT_EQ(exportsCopy.size(), 1u);
    EXPECT_EQ(exportsCopy[0].at("EXPORTTYPE"), "LA");
    EXPECT_EQ(exportsCopy[0].at("TIMESTAMP"), "20/04/2011 10:15:00");
    EXPECT_EQ(readTable(t.exportLog(), kPassword).size(), 2u);

    // Handed to the e-mail submission without asking first; not sent, so the row stays unsent.
    EXPECT_EQ(t.submission.submitted, (std::vector<std::pair<std::string, bool>>{{anon, false}}));
    EXPECT_EQ(readTable(t.exportLog(), kPassword).back().at("SENT"), "F");
}

TEST(AnonymisedReturn, SentReturnIsMarkedAndOutsideTheWindowNothingIsMade) {
    ExportTree t;
    ASSERT_TRUE(t.started);
    t.submission.sends = true;
    const std::string anon = t.run(kExportAnon, inWindow()).second;
    ASSERT_FALSE(anon.empty()) << ::testing::PrintToString(t.messages());
    std::vector<Row> log = readTable(t.exportLog(), kPassword);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].at("EXPORTTYPE"), "ANON");
    EXPECT_EQ(log[0].at("SENT"), "T");
    EXPECT_EQ(t.submission.thanks, 1);
    t.messages();

    // A second return once the first was sent asks first; No ends the run.
    t.ui.answer(ui::Button::No);
    EXPECT_TRUE(t.run(kExportAnon, inWindow() + 0.1).second.empty());
    const std::vector<std::string> asked = t.messages();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].rfind("An export of anonymised TARLO data has already been submitted for analysis:", 0), 0u);
    EXPECT_NE(asked[0].find("    Submitted on: 15/06/2011 14:30:00"), std::string::npos);

    // Before KSARA_DATE the anonymised mode refuses with a message and makes nothing.
    const std::string before = shell::test::readBytes(anon);
    EXPECT_TRUE(t.run(kExportAnon, beforeWindow()).second.empty());
    const std::vector<std::string> refused = t.messages();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused[0].find("can only be created"), std::string::npos);
    EXPECT_EQ(shell::test::readBytes(anon), before);
    EXPECT_EQ(readTable(t.exportLog(), kPassword).size(), 1u);
    EXPECT_EQ(t.submission.choices, 1);
}

TEST(AnonymisedReturn, CancelInTheMailChoiceEndsBeforeAnythingChanges) {
    ExportTree t;
    ASSERT_TRUE(t.started);
    t.submission.choice = SubmissionChoice::Cancel;
    const auto before = shell::test::snapshot(t.data("Data/PPD"));
    EXPECT_TRUE(t.run(kExportLea, inWindow()).first.empty());
    EXPECT_TRUE(t.messages().empty());
    EXPECT_EQ(shell::test::snapshot(t.data("Data/PPD")), before);
    EXPECT_TRUE(filesIn(t.outbox()).empty());
}

// An empty UPN never passes the integrity check; were one to reach the return, it would be known by
// the digest of the empty text.
TEST(AnonymisedReturn, Md5OfTheUpnText) {
    EXPECT_EQ(md5Text(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(md5Text("A123456789012"), md5Text("A123456789012"));
    EXPECT_EQ(md5Text("abc"), "900150983CD24FB0D6963F7D28E17F72");
}

}  // namespace
}  // namespace tarlo::exports::test
