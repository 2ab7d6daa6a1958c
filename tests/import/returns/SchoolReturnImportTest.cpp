// The LA's import of a school's data return: the school demo's own LA export imported by the LA
// demo (every pupil, identity and result checked against the archive's tables), the matching
// rules, the file choice, the return's own refusals, hostile archives (nothing of the LA's data
// changed, nothing left in the staging folder, no restore point, no log row), and a merge that
// fails part-way.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "core/audit/ImportLog.h"
#include "core/dbf/cursor/Cursor.h"
#include "import/returns/ReturnsContext.h"
#include "import/returns/SchoolReturnImport.h"
#include "tests/import/OlderLayouts.h"
#include "tests/import/returns/ReturnImportFixture.h"
#include "tests/settings/SettingsFixture.h"

namespace tarlo::imports::returns::test {
namespace {

using ui::Button;

const std::string kArchiveName = "9991234_999LLLL_TARLODATA2011.ZIP";

PupilIdentity pupil(double id, std::string upn, std::string formerUpn, std::string surname = "Smith",
                    std::string forename = "Ann", std::string sex = "F") {
    PupilIdentity p;
    p.pupilId = id;
    p.upn = std::move(upn);
    p.formerUpn = std::move(formerUpn);
    p.surname = std::move(surname);
    p.forename = std::move(forename);
    p.sex = std::move(sex);
    p.dob = dbf::Date::fromYmd(2001, 5, 4);
    return p;
}

TEST(ReturnMatching, UpnThenFormerUpnThenUpnAloneEachLaPupilOnce) {
    const std::vector<PupilIdentity> la = {
        pupil(500, "A100", "B100"),                     // UPN and former UPN
        pupil(501, "A101", "", "Jones"),                // UPN, name differs
        pupil(502, "C102", "", "Smith"),                // the return's former UPN
        pupil(503, "C103", "", "Brown"),                // the return's former UPN, name differs
        pupil(504, "A104", "Z999"),                     // same UPN, other former UPN
        pupil(505, "A105", ""),                         // wanted twice: the first in order takes it
    };
    const std::vector<PupilIdentity> school = {
        pupil(1, "A100", "B100"), pupil(2, "A101", ""), pupil(3, "A102", "C102"), pupil(4, "A103", "C103"),
        pupil(5, "A104", "B104"), pupil(6, "A105", ""), pupil(7, "A105", "X105"), pupil(8, "A106", ""),
        pupil(9, "", ""),
    };
    struct Expected {
        double laId;
        int status;
    };
    const Expected expected[] = {{500, 4}, {501, 3}, {502, 2}, {503, 1}, {504, 4}, {505, 4}, {0, 0}, {0, 0}, {0, 0}};
    const auto matched = matchReturnPupils(school, la);
    ASSERT_EQ(matched.size(), school.size());
    for (std::size_t i = 0; i < matched.size(); ++i) {
        EXPECT_EQ(matched[i].laId, expected[i].laId) << school[i].upn << "/" << school[i].formerUpn;
        EXPECT_EQ(matched[i].status, expected[i].status) << school[i].upn << "/" << school[i].formerUpn;
    }
    EXPECT_EQ(matched[1].la.surname, "Jones");  // both identities are kept for the confirmation
}

// A school's information system and the LA's tables write the same names in other cases: an
// identity differs only where the letters do, in whatever script the name is written.
TEST(ReturnMatching, IdentitiesAreComparedIgnoringCaseInEveryScript) {
    const struct {
        const char *laSurname, *laForename, *schoolSurname, *schoolForename;
        int status;
    } cases[] = {
        {"BEGOVIĆ", "Amra", "Begović", "AMRA", 4},
        {"MÜLLER", "Jürgen", "Müller", "JÜRGEN", 4},
        {"TRẦN", "Minh", "Trần", "minh", 4},
        {"WIŚNIEWSKI", "Łukasz", "Wiśniewski", "łukasz", 4},
        {"YILMAZ", "Emre", "Yılmaz", "Emre", 4},
        {"ΠΑΠΑΔΟΠΟΎΛΟΥ", "Ελένη",
         "Παπαδοπούλου", "ΕΛΈΝΗ", 4},
        {"রহমান", "Anik", "রহমান", "Anik", 4},
        // Another letter is another name.
        {"MULLER", "Jurgen", "Müller", "Jürgen", 3},
        {"TRAN", "Minh", "Trần", "Minh", 3},
    };
    for (const auto &c : cases) {
        const auto matched = matchReturnPupils({pupil(1, "A100", "", c.schoolSurname, c.schoolForename)},
                                               {pupil(500, "A100", "", c.laSurname, c.laForename)});
        ASSERT_EQ(matched.size(), 1u);
        EXPECT_EQ(matched[0].status, c.status) << c.laSurname << " / " << c.schoolSurname;
    }
}

// Which UPNs more than one pupil would hold at the LA after the merge.
TEST(ReturnMatching, UpnsTwoPupilsWouldShareAfterTheMergeAreFound) {
    struct Case {
        const char *name;
        std::vector<PupilIdentity> la, school;
        std::vector<std::string> conflicts;  // UPN: return pupils' ids / LA pupils' ids
    };
    const Case cases[] = {
        {"matched on UPN and former UPN", {pupil(500, "A1", "B1")}, {pupil(1, "A1", "B1")}, {}},
        {"matched on UPN alone, the LA's former UPN differs", {pupil(500, "A1", "Z1")}, {pupil(1, "A1", "B1")}, {}},
        {"a new pupil", {pupil(500, "A1", "")}, {pupil(1, "A2", "")}, {}},
        {"a change of UPN: the former UPN is the LA pupil's UPN", {pupil(500, "B1", "")}, {pupil(1, "A1", "B1")}, {}},
        // The school's pupil took the UPN of the LA pupil it is merged into; the LA's pupil that
        // holds that UPN already keeps it.
        {"former UPN of one LA pupil, UPN of another",
         {pupil(500, "A1", "Z1"), pupil(501, "B1", "")},
         {pupil(1, "A1", "B1")},
         {"A1: 1 / 500"}},
        {"two such pupils", {pupil(500, "A1", "Z1"), pupil(501, "B1", ""), pupil(502, "C1", "Y1"), pupil(503, "D1", "")},
         {pupil(1, "A1", "B1"), pupil(2, "C1", "D1")},
         {"A1: 1 / 500", "C1: 2 / 502"}},
        {"two return pupils with one UPN", {}, {pupil(1, "A1", ""), pupil(2, "A1", "")}, {"A1: 1 2 /"}},
        {"the LA's own duplicates are not the return's", {pupil(500, "A1", ""), pupil(501, "A1", "")},
         {pupil(1, "A2", "")}, {}},
        {"blank UPNs are never a conflict", {pupil(500, "", "")}, {pupil(1, "", ""), pupil(2, "", "")}, {}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> found;
        for (const UpnConflict &u : upnConflictsAfterMerge(matchReturnPupils(c.school, c.la), c.la)) {
            std::string line = u.upn + ":";
            for (const MatchedReturnPupil &m : u.returned) line += " " + std::to_string(static_cast<int>(m.school.pupilId));
            line += " /";
            for (const PupilIdentity &p : u.held) line += " " + std::to_string(static_cast<int>(p.pupilId));
            found.push_back(line);
        }
        EXPECT_EQ(found, c.conflicts) << c.name;
    }
}

TEST(ReturnMatching, FileMaskByLaAndYear) {
    EXPECT_EQ(schoolReturnMask("999", 2011), "999*_TARLODATA2011.zip");
    EXPECT_EQ(schoolReturnMask("123", 2010), "123*_TARLODATA.zip");
    EXPECT_EQ(schoolReturnMask("123", 2012), "123*_TARLODATA2012.zip");
    EXPECT_EQ(schoolReturnMask("LAX", 2011), "*_TARLODATA2011.zip");
}

// The school demo's LA export, made once for the tests of this file, and its unpacked tables.
class SchoolReturn {
public:
    static SchoolReturn &get() {
        static SchoolReturn r;
        return r;
    }
    std::string archive;   // the return as the school made it
    std::string unpacked;  // its tables
    std::string table(int year) const { return unpacked + "/9991234_Tarlo_Data_" + std::to_string(year) + ".DBF"; }
    std::string pupils() const { return unpacked + "/9991234_Tarlo_Data_PUPILS.DBF"; }
    // Every entry: name and unpacked file.
    std::vector<std::pair<std::string, std::string>> entries() const {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto &e : fs::directory_iterator(unpacked))
            out.emplace_back(e.path().filename().string(), e.path().string());
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    SchoolReturn() : tree(std::make_unique<exports::test::ExportTree>(12)) {
        auto &t = *tree;  // kept for the program's run: its sandbox holds the files
        const auto made = t.run(exports::kExportLea, exports::test::beforeWindow());
        archive = made.first;
        unpacked = exports::test::extractArchive(archive, t.work("unpacked"));
    }
    std::unique_ptr<exports::test::ExportTree> tree;
};

class SchoolReturnImportTest : public ::testing::Test {
protected:
    LaTree t;
    const SchoolReturn &school = SchoolReturn::get();

    // A folder of its own holding the files given (copied under their names).
    std::string folderWith(const std::string &name, const std::vector<std::string> &files) {
        const std::string folder = t.file(name);
        fs::create_directories(folder);
        for (const std::string &f : files) fs::copy_file(f, folder + "/" + fs::path(f).filename().string());
        return folder;
    }
    bool import() {
        ReturnImportServices s = t.services();
        return import(s);
    }
    bool import(const ReturnImportServices &s) {
        core::AuditMethodScope method(t.ctx.audit, core::auditMethodId(t.ctx.audit, "AUD_ImportSchool"));
        imports::returns::ImportDirDlg folders(t.ctx.dmSettings, t.ctx.folders, t.ui);
        return ImportSchoolDataReturn(returnParts(t.ctx, t.ui), t.ui, folders, s);
    }
    // The LA's pupil data and audit tables as bytes.
    std::map<std::string, std::string> liveData() {
        auto out = shell::test::snapshot(t.data("Data/PPD"));
        for (auto &[f, b] : shell::test::snapshot(t.data("Data/AUD"))) out[f] = b;
        return out;
    }
};

const std::map<std::string, std::string> *byField(const Table &rows, const std::string &field, const std::string &v) {
    for (const auto &r : rows)
        if (r.at(field) == v) return &r;
    return nullptr;
}

TEST_F(SchoolReturnImportTest, TheSchoolsOwnReturnRoundTripsIntoTheLaData) {
    const std::string folder = folderWith("in", {school.archive});
    // The LA demo holds the school's pupils already; it has never heard of three of them.
    std::set<double> forgotten;
    const Table held = t.rows("Data/PPD/Pupils.dbf");
    for (const auto &r : returnRows(school.pupils())) {
        const auto *la = byField(held, "UPN", r.at("UPN"));
        if (la && forgotten.size() < 3) forgotten.insert(std::stod(la->at("PUPIL_ID")));
    }
    ASSERT_EQ(forgotten.size(), 3u);
    t.forget(forgotten);
    const Table before = t.rows("Data/PPD/Pupils.dbf");
    const double v = t.counter();  // the new ids follow the counter's value
    const auto logBefore = t.rows("Data/AUD/ImportLog.dbf").size();
    const auto pointsBefore = t.restorePoints().size();
    t.folders = {folder};
    ASSERT_TRUE(import()) << t.all();
    EXPECT_EQ(t.folderModes, std::vector<std::string>{"ImpSchl"});
    EXPECT_EQ(t.validatedModes, std::vector<std::string>{"LeaImport"});
    EXPECT_TRUE(t.shown("The TARLO data return for DfE 9991234, Brookfield Special School has been successfully "
                        "imported."))
        << t.all();

    const Table returned = returnRows(school.pupils());
    const Table after = t.rows("Data/PPD/Pupils.dbf");
    ASSERT_FALSE(returned.empty());
    // Every return pupil is an LA pupil with that UPN and the return's identity; the new ones have
    // ids v+1 .. v+k and the counter stands after them.
    std::set<double> newIds;
    std::map<std::string, std::string> laIdOf;  // school's id -> LA id
    for (const auto &r : returned) {
        const auto *la = byField(after, "UPN", r.at("UPN"));
        ASSERT_TRUE(la) << r.at("UPN");
        for (const char *f : {"SURNAME", "FORENAME", "DOB", "SEX", "SCHOOL_NUM", "FORMER_UPN", "DOA", "DOL"})
            EXPECT_EQ(la->at(f), r.at(f)) << r.at("UPN") << " " << f;
        laIdOf[r.at("PUPIL_ID")] = la->at("PUPIL_ID");
        if (!byField(before, "UPN", r.at("UPN"))) newIds.insert(std::stod(la->at("PUPIL_ID")));
    }
    ASSERT_EQ(newIds.size(), 3u);
    EXPECT_EQ(*newIds.begin(), v + 1);
    EXPECT_EQ(*newIds.rbegin(), v + static_cast<double>(newIds.size()));
    EXPECT_EQ(t.counter(), v + static_cast<double>(newIds.size()) + 1);
    // Other schools' pupils are as they were.
    std::size_t others = 0;
    for (const auto &r : before)
        if (r.at("SCHOOL_NUM") != "9991234") {
            ++others;
            const auto *now = byField(after, "PUPIL_ID", r.at("PUPIL_ID"));
            ASSERT_TRUE(now);
            EXPECT_TRUE(*now == r) << r.at("PUPIL_ID");
        }
    EXPECT_GT(others, 0u);
    // Every year: the return's identity fields, and its non-zero results, are the LA's.
    for (int year = 2011; year >= 2006; --year) {
        const Table live = t.rows("Data/PPD/" + std::to_string(year) + ".dbf");
        for (const auto &r : returnRows(school.table(year))) {
            const auto *la = byField(live, "PUPIL_ID", laIdOf.at(r.at("PUPIL_ID")));
            ASSERT_TRUE(la) << year << " " << r.at("PUPIL_ID");
            for (const auto &[field, value] : r) {
                // A blank or 0 in the return leaves the LA's value (the next test shows it).
                if (field == "PUPIL_ID" || !la->count(field) || value.empty() || value == "0") continue;
                EXPECT_EQ(la->at(field), value) << year << " " << r.at("PUPIL_ID") << " " << field;
            }
        }
    }
    // Classes of the school this year: the distinct classes of its current-year records, the
    // return's among them.
    std::set<std::string> classes, listed;
    for (const auto &r : t.rows("Data/PPD/2011.dbf"))
        if (r.at("SCHOOL_NUM") == "9991234" && !r.at("CLASS").empty()) classes.insert(r.at("CLASS"));
    for (const auto &r : returnRows(school.table(2011)))
        if (!r.at("CLASS").empty()) EXPECT_TRUE(classes.count(r.at("CLASS"))) << r.at("CLASS");
    for (const auto &r : t.rows("Data/PPD/Classes.dbf"))
        if (r.at("SCHOOL_NUM") == "9991234" && r.at("YEAR") == "2011") {
            EXPECT_TRUE(listed.insert(r.at("CLASS")).second);
        }
    EXPECT_EQ(listed, classes);
    // One log row, one restore point, nothing left staged, and the data passes its checks.
    const Table log = t.rows("Data/AUD/ImportLog.dbf");
    ASSERT_EQ(log.size(), logBefore + 1);
    EXPECT_EQ(log.back().at("FILENAME"), kArchiveName);
    EXPECT_EQ(log.back().at("DATATYPE"), "PUP");
    EXPECT_EQ(std::stoi(log.back().at("METHOD_ID")), core::auditMethodId(t.ctx.audit, "AUD_ImportSchool"));
    EXPECT_EQ(t.restorePoints().size(), pointsBefore + 1);
    EXPECT_TRUE(t.staging().empty());
    std::string report;
    EXPECT_TRUE(core::CheckDataIntegrity(core::tableMaintenanceParts(t.ctx), t.ui,
                                         core::daAudit | core::daPupilData | core::daImport, "Post-import", report))
        << report;

    // Again: the same name and stamp are asked about; Yes gives the same data and no new pupil,
    // and the counter moves on by one.
    const Table once = t.rows("Data/PPD/Pupils.dbf");
    const Table yearOnce = t.rows("Data/PPD/2011.dbf");
    const double counterOnce = t.counter();
    t.folders = {folder};
    ASSERT_TRUE(import()) << t.all();
    EXPECT_TRUE(t.shown("A TARLO school data return file with the same name and timestamp has already been "
                        "imported.\r\rPreviously imported\r================\rFilename: " +
                        kArchiveName))
        << t.all();
    EXPECT_TRUE(t.rows("Data/PPD/Pupils.dbf") == once);
    EXPECT_TRUE(t.rows("Data/PPD/2011.dbf") == yearOnce);
    EXPECT_EQ(t.counter(), counterOnce + 1);
}

TEST_F(SchoolReturnImportTest, AZeroResultInTheReturnKeepsTheLaValueAndIdentityFieldsAreTaken) {
    const std::string folder = folderWith("in", {school.archive});
    t.folders = {folder};
    ASSERT_TRUE(import()) << t.all();
    // A pupil of the return with a blank reading result this year, and one with a result.
    const Table returned = returnRows(school.table(2011));
    const Table returnedPupils = returnRows(school.pupils());
    const auto upnOf = [&](const std::string &id) { return byField(returnedPupils, "PUPIL_ID", id)->at("UPN"); };
    const auto laId = [&](const std::string &upn) {
        return byField(t.rows("Data/PPD/Pupils.dbf"), "UPN", upn)->at("PUPIL_ID");
    };
    const std::map<std::string, std::string> *blank = nullptr, *given = nullptr;
    for (const auto &r : returned) {
        if (!blank && (r.at("WRITING").empty() || r.at("WRITING") == "0")) blank = &r;
        if (!given && !r.at("WRITING").empty() && r.at("WRITING") != "0") given = &r;
    }
    ASSERT_TRUE(given);
    const std::string givenId = laId(upnOf(given->at("PUPIL_ID")));
    settings::test::updateRows(
        t.data("Data/PPD/2011.dbf"), [&](const dbf::Cursor &c) { return c.field("PUPIL_ID").asNumber() == std::stod(givenId); },
        {{"WRITING", dbf::Value::number(99)}, {"CLASS", dbf::Value::text("Changed")}});
    std::string blankId;
    if (blank) {
        blankId = laId(upnOf(blank->at("PUPIL_ID")));
        settings::test::updateRows(
            t.data("Data/PPD/2011.dbf"),
            [&](const dbf::Cursor &c) { return c.field("PUPIL_ID").asNumber() == std::stod(blankId); },
            {{"WRITING", dbf::Value::number(7)}});
    }
    t.folders = {folder};
    ASSERT_TRUE(import()) << t.all();
    const Table live = t.rows("Data/PPD/2011.dbf");
    EXPECT_EQ(byField(live, "PUPIL_ID", givenId)->at("WRITING"), given->at("WRITING"));
    EXPECT_EQ(byField(live, "PUPIL_ID", givenId)->at("CLASS"), given->at("CLASS"));
    if (blank) {
        EXPECT_EQ(byField(live, "PUPIL_ID", blankId)->at("WRITING"), "7");
    }
}

TEST_F(SchoolReturnImportTest, APupilWhoseFormerUpnAndUpnBelongToTwoLaPupilsIsRefusedBeforeAnythingIsWritten) {
    // The return's first pupil gets as former UPN the UPN of a pupil of another school: matched
    // through it, that pupil would take the UPN the LA already holds for the school's pupil.
    const Table held = t.rows("Data/PPD/Pupils.dbf");
    const Table returned = returnRows(school.pupils());
    const std::string upn = returned.front().at("UPN");
    const auto *other = [&]() -> const std::map<std::string, std::string> * {
        for (const auto &r : held)
            if (r.at("SCHOOL_NUM") != "9991234" && !r.at("UPN").empty()) return &r;
        return nullptr;
    }();
    ASSERT_TRUE(other);
    ASSERT_TRUE(byField(held, "UPN", upn));
    const std::string pupilsCopy = t.file("conflict/" + fs::path(school.pupils()).filename().string());
    fs::create_directories(t.file("conflict"));
    fs::copy_file(school.pupils(), pupilsCopy);
    settings::test::updateRows(
        pupilsCopy, [&](const dbf::Cursor &c) { return core::rightTrimmedText(c, "UPN") == upn; },
        {{"FORMER_UPN", dbf::Value::text(other->at("UPN"))}});
    const std::string folder = t.file("in-conflict");
    fs::create_directories(folder);
    auto entries = school.entries();
    for (auto &e : entries)
        if (e.first.find("PUPILS") != std::string::npos) e.second = pupilsCopy;
    packArchive(folder + "/" + kArchiveName, entries);

    const auto data = liveData();
    const auto points = t.restorePoints();
    t.folders = {folder};
    EXPECT_FALSE(import());
    EXPECT_TRUE(t.shown("more than one pupil would hold the same UPN at the LA:\r\rUPN " + upn + ":\r")) << t.all();
    EXPECT_TRUE(t.shown(", former UPN " + other->at("UPN") + " (matched to the LA's " + other->at("UPN") + "  " +
                        other->at("SURNAME")))
        << t.all();
    EXPECT_TRUE(t.shown("No data has been changed.")) << t.all();
    EXPECT_TRUE(changedFiles(data, liveData()).empty()) << changedFiles(data, liveData()).front();
    EXPECT_EQ(t.restorePoints(), points);
    EXPECT_TRUE(t.staging().empty());
}

TEST_F(SchoolReturnImportTest, MatchesWhoseIdentityDiffersAreShownAndNoChangesNothing) {
    // The LA holds the return's first pupil under another surname.
    const Table returnedPupils = returnRows(school.pupils());
    const std::string upn = returnedPupils.front().at("UPN");
    settings::test::updateRows(
        t.data("Data/PPD/Pupils.dbf"), [&](const dbf::Cursor &c) { return core::rightTrimmedText(c, "UPN") == upn; },
        {{"SURNAME", dbf::Value::text("Otherton")}});
    const auto data = liveData();
    t.ui.byText.push_back({"match pupils held by the LA by UPN or former UPN", Button::No});
    t.folders = {t.file("in")};
    folderWith("in", {school.archive});
    EXPECT_FALSE(import());
    EXPECT_TRUE(t.shown("LA:")) << t.all();
    EXPECT_TRUE(t.shown("Otherton")) << t.all();
    EXPECT_TRUE(changedFiles(data, liveData()).empty()) << changedFiles(data, liveData()).front();
    EXPECT_TRUE(t.staging().empty());
}

TEST_F(SchoolReturnImportTest, TheFileChoice) {
    // An empty folder: the warning, then the dialog again (cancelled).
    const std::string empty = folderWith("empty", {});
    t.folders = {empty};
    EXPECT_FALSE(import());
    EXPECT_TRUE(t.shown("There are no TARLO data return files in this directory"));
    EXPECT_EQ(t.folderModes.size(), 2u);

    // Two returns: the warning and the picker over both; Cancel ends.
    const std::string two = folderWith("two", {school.archive});
    fs::copy_file(school.archive, two + "/9991001_999LLLL_TARLODATA2011.ZIP");
    shell::test::writeBytes(two + "/8881234_999LLLL_TARLODATA2011.ZIP", "another LA's");
    t.folders = {two};
    EXPECT_FALSE(import());
    EXPECT_TRUE(t.shown("There is more than one TARLO data return file in this directory - please choose the file "
                        "that you wish to import"));
    ASSERT_EQ(t.pickerItems.size(), 1u);
    EXPECT_EQ(t.pickerItems[0],
              (std::vector<std::string>{"9991001_999LLLL_TARLODATA2011.ZIP", "9991234_999LLLL_TARLODATA2011.ZIP"}));

    // A DfE number of no school of the LA.
    const std::string unknown = folderWith("unknown", {});
    fs::copy_file(school.archive, unknown + "/9990000_999LLLL_TARLODATA2011.ZIP");
    t.folders = {unknown};
    EXPECT_FALSE(import());
    EXPECT_TRUE(t.shown("The DfE number in TARLO data return file to be imported,\r\r9990000_999LLLL_TARLODATA2011.ZIP"
                        "\r\r does not match any school for this LA"));
}

// An archive repacked from the return's tables; `edit` changes the list of entries.
std::string repacked(const std::string &folder, const SchoolReturn &school,
                     const std::function<void(std::vector<std::pair<std::string, std::string>> &)> &edit,
                     const std::string &password = kArchivePassword, const std::string &comment = {}) {
    fs::create_directories(folder);
    auto entries = school.entries();
    edit(entries);
    const std::string zip = folder + "/" + kArchiveName;
    packArchive(zip, entries, password, comment);
    return zip;
}

TEST_F(SchoolReturnImportTest, TheReturnsOwnRefusals) {
    struct Case {
        const char *name;
        std::function<void(std::vector<std::pair<std::string, std::string>> &)> edit;
        const char *message;
    };
    // A current-year table without PUPPREM1, as an older version wrote it.
    const std::string older = t.file("older.dbf");
    {
        std::vector<dbf::FieldDef> fields;
        dbf::Cursor c;
        dbf::CursorOptions o;
        o.naturalOrder = true;
        o.password = shell::test::kPassword;
        c.open(school.table(2011), o);
        for (const auto &f : c.fields())
            if (f.name.rfind("PUPPREM", 0) != 0) fields.push_back(f);
        dbf::Cursor::create(older, fields);
    }
    const Case cases[] = {
        {"no-current-year",
         [](auto &e) { e.erase(std::remove_if(e.begin(), e.end(), [](auto &x) { return x.first.find("2011") != std::string::npos; }), e.end()); },
         "Whilst the name of the zip file you are trying to import for school number 9991234 is in the correct format"},
        {"older",
         [&](auto &e) {
             for (auto &x : e)
                 if (x.first.find("2011") != std::string::npos) x.second = older;
         },
         "was created using an older version of TARLO and cannot be imported into this version."},
    };
    for (const Case &c : cases) {
        const auto data = liveData();
        const std::string folder = t.file(c.name);
        repacked(folder, school, c.edit);
        t.folders = {folder};
        EXPECT_FALSE(import()) << c.name;
        EXPECT_TRUE(t.shown(c.message)) << c.name << t.all();
        EXPECT_TRUE(changedFiles(data, liveData()).empty()) << c.name << " " << changedFiles(data, liveData()).front();
        EXPECT_TRUE(t.staging().empty()) << c.name;
    }
}

TEST_F(SchoolReturnImportTest, TheReturnsTablesAreEncryptedAndAnOlderReturnOfPlainTablesImportsToo) {
    // The return as the school's export wrote it: each table under the table password inside the
    // archive's own encryption.
    for (const auto &[name, file] : school.entries()) EXPECT_TRUE(exports::test::refusedWithoutPassword(file)) << name;
    // The same tables plain under the archive's one layer, as earlier versions wrote returns.
    std::vector<std::pair<std::string, std::string>> plain;
    for (const auto &[name, file] : school.entries()) plain.emplace_back(name, plainCopy(file, t.file("plain")));
    const std::string folder = t.file("older-plain");
    fs::create_directories(folder);
    packArchive(folder + "/" + kArchiveName, plain);
    t.folders = {folder};
    ASSERT_TRUE(import()) << t.all();
    EXPECT_TRUE(t.shown("has been successfully imported")) << t.all();
    const Table held = t.rows("Data/PPD/Pupils.dbf");
    for (const auto &r : returnRows(school.pupils()))
        EXPECT_TRUE(byField(held, "UPN", r.at("UPN"))) << r.at("UPN");
}

// The import's parts are put together once, when the program's actions are registered; the
// archive password is read when an import runs: reading the data folder again (the diagnostics
// window does) may since have given the program another one, and a return locked with that one
// opens.
TEST_F(SchoolReturnImportTest, AReturnOpensWithTheArchivePasswordTheProgramHasWhenItRuns) {
    const ReturnParts registered = returnParts(t.ctx, t.ui);
    const std::string since = "Read again since the start";
    t.ctx.archivePassword = since;
    const std::string folder = t.file("read-again");
    fs::create_directories(folder);
    packArchive(folder + "/" + kArchiveName, school.entries(), since);
    t.folders = {folder};
    const ReturnImportServices s = t.services();
    core::AuditMethodScope method(t.ctx.audit, core::auditMethodId(t.ctx.audit, "AUD_ImportSchool"));
    imports::returns::ImportDirDlg folders(t.ctx.dmSettings, t.ctx.folders, t.ui);
    ASSERT_TRUE(ImportSchoolDataReturn(registered, t.ui, folders, s)) << t.all();
    EXPECT_TRUE(t.shown("has been successfully imported")) << t.all();
    const Table held = t.rows("Data/PPD/Pupils.dbf");
    for (const auto &r : returnRows(school.pupils()))
        EXPECT_TRUE(byField(held, "UPN", r.at("UPN"))) << r.at("UPN");
}

TEST_F(SchoolReturnImportTest, HostileArchivesAreRefusedWithNothingChanged) {
    // Another school's rows in the return.
    const std::string other = t.file("other-school.dbf");
    fs::copy_file(school.pupils(), other);
    {
        dbf::Cursor c;
        c.open(other, {.password = shell::test::kPassword});
        c.first();
        c.edit();
        c.setField("SCHOOL_NUM", dbf::Value::text("9991001"));
        c.post();
    }
    // The pupil table encrypted with another installation's table password.
    const std::string otherPassword = t.file("other-password.dbf");
    {
        dbf::Cursor c;
        c.open(school.pupils(), {.readOnly = true, .password = shell::test::kPassword, .naturalOrder = true});
        c.copyTo(otherPassword, "not the table password");
    }
    const std::string extra = t.file("extra.txt");
    shell::test::writeBytes(extra, "not a table");
    using Entries = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char *name;
        std::function<void(Entries &)> edit;
        std::string password = kArchivePassword;
        std::string comment;
        std::string python;  // appended by python3's zipfile (unencrypted, or a link)
        bool damage = false;
        std::string why;  // what the refusal says of the file
    };
    const auto add = [](std::string name, std::string file) {
        return [name, file](Entries &e) { e.emplace_back(name, file); };
    };
    const std::string unsafe = "' has an unsafe name (a folder, or a place outside the return)";
    const Case cases[] = {
        {.name = "parent", .edit = add("../PPD/2011.DBF", extra), .why = "the entry '../PPD/2011.DBF" + unsafe},
        {.name = "absolute", .edit = add("/tmp/x.dbf", extra), .why = "the entry '/tmp/x.dbf" + unsafe},
        {.name = "subfolder",
         .edit = add("sub/9991234_Tarlo_Data_1999.dbf", extra),
         .why = "the entry 'sub/9991234_Tarlo_Data_1999.dbf" + unsafe},
        {.name = "unknown-extra",
         .edit = add("readme.txt", extra),
         .why = "the entry 'readme.txt' is not a file of this return"},
        {.name = "duplicate",
         .edit = add("9991234_tarlo_data_2011.dbf", extra),
         .why = "the entry '9991234_tarlo_data_2011.dbf' is named twice"},
        {.name = "link",
         .edit = [](Entries &) {},
         .python = "link",
         .why = "the entry '9991234_Tarlo_Data_1999.dbf' is not a plain file of the return"},
        {.name = "unencrypted",
         .edit = [](Entries &) {},
         .python = "plain",
         .why = "the entry '9991234_Tarlo_Data_1999.dbf' is not AES-256 encrypted"},
        {.name = "comment",
         .edit = [](Entries &) {},
         .comment = "9991234DataBackup,DS_1.0",
         .why = "the archive carries a comment"},
        {.name = "wrong-password",
         .edit = [](Entries &) {},
         .password = "wrong",
         .why = "the archive is damaged, or locked with another archive password ("},
        {.name = "damaged", .edit = [](Entries &) {}, .damage = true, .why = "the archive is damaged"},
        {.name = "another-school",
         .edit =
             [&](Entries &e) {
                 for (auto &x : e)
                     if (x.first.find("PUPILS") != std::string::npos) x.second = other;
             },
         .why = "it holds pupils of another school than DfE 9991234, the school its name gives"},
        {.name = "another-table-password",
         .edit =
             [&](Entries &e) {
                 for (auto &x : e)
                     if (x.first.find("PUPILS") != std::string::npos) x.second = otherPassword;
             },
         .why = "its tables cannot be read ("},
    };
    const auto pointsBefore = t.restorePoints();
    for (const Case &c : cases) {
        const auto data = liveData();
        const std::string folder = t.file(std::string("hostile-") + c.name);
        const std::string zip = repacked(folder, school, c.edit, c.password, c.comment);
        if (!c.python.empty()) {
            const std::string script =
                "import sys,zipfile\nz=zipfile.ZipFile(sys.argv[1],'a')\ni=zipfile.ZipInfo('9991234_Tarlo_Data_1999.dbf')\n"
                "i.create_system=3\n" +
                std::string(c.python == "link" ? "i.external_attr=(0o120777<<16)\nz.writestr(i,'/etc/passwd')\n"
                                               : "i.external_attr=(0o100644<<16)\nz.writestr(i,'plain')\n") +
                "z.close()\n";
            shell::test::writeBytes(folder + "/add.py", script);
            ASSERT_EQ(std::system(("/usr/bin/python3 " + folder + "/add.py '" + zip + "'").c_str()), 0);
            fs::remove(folder + "/add.py");
        }
        if (c.damage) {
            std::string bytes = shell::test::readBytes(zip);
            bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x5A);
            shell::test::writeBytes(zip, bytes);
        }
        t.folders = {folder};
        EXPECT_FALSE(import()) << c.name;
        // The refusal says why, so that the LA can tell the school what to send again.
        EXPECT_TRUE(t.shown("The file '" + kArchiveName +
                            "' is not a TARLO data return that this installation can import: " + c.why))
            << c.name << t.all();
        EXPECT_TRUE(t.shown(".\r\rNo data has been changed.")) << c.name << t.all();
        EXPECT_TRUE(changedFiles(data, liveData()).empty()) << c.name << " " << changedFiles(data, liveData()).front();
        EXPECT_TRUE(t.staging().empty()) << c.name;
        EXPECT_EQ(t.restorePoints(), pointsBefore) << c.name;
    }
}

TEST_F(SchoolReturnImportTest, AMergeFailingPartWayPutsTheRestorePointBack) {
    const std::string folder = folderWith("in", {school.archive});
    ReturnImportServices s = t.services();
    std::map<std::string, std::string> atRestorePoint;
    const auto make = s.bulk.createRestorePoint;
    s.bulk.createRestorePoint = [&, make](std::string_view type, std::string &archive) {
        const bool made = make(type, archive);
        atRestorePoint = liveData();
        return made;
    };
    s.bulk.beforeRecord = [](int n) {
        if (n == 20) throw std::runtime_error("the disk is full");
    };
    t.folders = {folder};
    EXPECT_FALSE(import(s));
    EXPECT_TRUE(t.shown("the disk is full")) << t.all();
    EXPECT_TRUE(t.shown("The data has been restored to its state before the import.")) << t.all();
    ASSERT_FALSE(atRestorePoint.empty());
    for (const std::string &f : changedFiles(atRestorePoint, liveData()))
        EXPECT_FALSE(f.ends_with(".dbf") || f.ends_with(".DBF")) << f;
    EXPECT_FALSE(t.shown("successfully imported"));
    EXPECT_TRUE(t.staging().empty());
}

// A return made by an older version keeps its names one byte a character (SURNAME C 35) in plain
// tables: it is imported as it stands, its names whole, Greek letters included.
TEST_F(SchoolReturnImportTest, AReturnInTheOlderWidthsImportsItsNamesWhole) {
    const std::string folder = t.file("older");
    const std::string tables = folder + "/tables";
    fs::create_directories(tables);
    const std::string greek = "ΠΑΠΑΔΟΠΟΥΛΟΥ";  // 12 letters, 24 bytes: an older tree held it
    const Table returnedPupils = returnRows(school.pupils());
    const std::string firstId = returnedPupils.front().at("PUPIL_ID"), upn = returnedPupils.front().at("UPN");
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto &[name, file] : school.entries()) {
        const std::string copy = plainCopy(file, tables);
        entries.emplace_back(name, copy);
        const bool pupils = name.find("PUPILS") != std::string::npos;
        const core::TableDecl *table =
            core::findTableByFile(pupils ? "Pupils.dbf" : name.substr(name.size() - 8), core::DataModuleId::PupilData);
        if (!table || !imports::test::narrowToOlderLayout(copy, *table, {})) continue;
        EXPECT_EQ(imports::test::storedWidth(copy, "SURNAME", {}), 35) << name;
        settings::test::updateRows(
            copy, [&](const dbf::Cursor &c) { return c.field("PUPIL_ID").asNumber() == std::stod(firstId); },
            {{"SURNAME", dbf::Value::text(greek)}});
    }
    packArchive(folder + "/" + kArchiveName, entries);
    t.folders = {folder};
    ASSERT_TRUE(import()) << t.all();
    const Table after = t.rows("Data/PPD/Pupils.dbf");
    const auto *la = byField(after, "UPN", upn);
    ASSERT_TRUE(la);
    EXPECT_EQ(la->at("SURNAME"), greek);
    for (const auto &r : returnedPupils) {
        if (r.at("UPN") == upn) continue;
        const auto *p = byField(after, "UPN", r.at("UPN"));
        ASSERT_TRUE(p) << r.at("UPN");
        EXPECT_EQ(p->at("SURNAME"), r.at("SURNAME"));
        EXPECT_EQ(p->at("FORENAME"), r.at("FORENAME"));
    }
}

}  // namespace
}  // namespace tarlo::imports::returns::test
