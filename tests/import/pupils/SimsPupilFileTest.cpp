// The SIMS .net pupil reader: the export found through SIMS.INI or a folder the user picks, NC years
// and SEN statuses as staged, a pupil's need rows folded into one staged pupil, the ethnicity
// warning; export files written here in the layout of the shipped SimsData.xtr.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "TarloTestPaths.h"
#include "core/base/CursorReading.h"
#include "core/conversions/EffectiveYear.h"
#include "import/pupils/SimsPupilFile.h"
#include "tests/import/pupils/PupilImportFixture.h"
#include "tools/tarlo-mkdemo/ImportFiles.h"

namespace tarlo::imports::pupils::test {
namespace {

// Pins the two conversions by themselves. A plain number gets a Y and two digits, so "7" gives
// "Y07", and "R" is kept, while "0", "15A" and an empty year give "N/A".
TEST(SimsPupilFile, NcYearsAndSenStatuses) {
    const std::pair<const char *, const char *> years[] = {{"7", "Y07"}, {"11", "Y11"}, {"0", "N/A"},
                                                           {"15A", "N/A"}, {"R", "R"},   {"", "N/A"}};
    for (const auto &[in, out] : years) EXPECT_EQ(simsNcYear(in), out) << in;
    // "School Action" is the start of "School Action Plus" yet they give A and P, so matching on
    // the beginning alone would mix them up. An empty status and "No Special Educational Need"
    // both give an empty code.
    const std::pair<const char *, const char *> statuses[] = {
        {"School Action Plus", "P"}, {"No Special Educational Need", ""}, {"Statement", "S"},
        {"Education, Health and Care Plan", "E"}, {"SEN Support", "K"}, {"School Action", "A"}, {"", ""}};
    for (const auto &[in, out] : statuses) EXPECT_EQ(simsSenStatus(in), out) << in;
}

// Steps through no INI file, one in the config folder, then one in both, where the program folder
// wins. Each step builds on the files left by the one before.
TEST(SimsPupilFile, TheSimsFolderComesFromSimsIniBesideTheProgramOrInTheUsersFolder) {
    const std::string root = ::testing::TempDir() + "/sims-ini";
    // An INI file left by an earlier run would break the first expectation, that no folder is
    // found.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root + "/program");
    std::filesystem::create_directories(root + "/config");
    EXPECT_EQ(simsDotNetFolder(root + "/program", root + "/config"), "");
    shell::test::writeBytes(root + "/config/SIMS.INI", "[Setup]\r\nSIMSDotNetDirectory=/srv/sims\r\n");
    EXPECT_EQ(simsDotNetFolder(root + "/program", root + "/config"), "/srv/sims");
    // Section and key are in lower case and the value is quoted: the reader must ignore case and
    // strip the quotes.
    shell::test::writeBytes(root + "/program/SIMS.INI", "[setup]\r\nsimsdotnetdirectory=\"/opt/sims\"\r\n");
    EXPECT_EQ(simsDotNetFolder(root + "/program", root + "/config"), "/opt/sims");
}

// A known folder without the file ends with a message; an unknown folder first asks, and only an
// OK leads to the folder picker.
TEST(SimsPupilFile, AFolderWithoutTheFileIsToldAndNoFolderAsksThenOffersTheDialog) {
    ScriptedUserInterface ui;
    const std::string folder = ::testing::TempDir() + "/sims-empty";
    std::filesystem::create_directories(folder);
    // The picker passed is empty, so this case has to end with the message alone. The help topic
    // given here must come back on that message.
    EXPECT_FALSE(locateSimsExport(ui, folder, "2011", 4110, {}));
    ASSERT_EQ(ui.messages().size(), 1u);
    // rfind with position 0 matches only at the very start of the text, so a result of 0 means
    // "begins with"; the same form is used further down.
    EXPECT_EQ(ui.messages()[0].text.rfind("The file 'TARLO Pupil Data 2011.xml' cannot be found in the directory '" +
                                              folder + "'.",
                                          0),
              0u);
    EXPECT_EQ(ui.messages()[0].helpContext, 4110);

    int asked = 0;
    // Cancel must end the search before the picker is called, which the counter shows by staying
    // at 0.
    ui.answer(ui::Button::Cancel);
    EXPECT_FALSE(locateSimsExport(ui, "", "2011", 4120, [&] {
        ++asked;
        return std::optional<std::string>("/media/usb");
    }));
    EXPECT_EQ(asked, 0);
    ui.answer(ui::Button::Ok);
    // The picked folder is joined with the file name built from the year. Nothing in this test
    // puts a file there, so the path is expected back without one having been created.
    EXPECT_EQ(locateSimsExport(ui, "", "2011", 4120, [&] {
                  ++asked;
                  return std::optional<std::string>("/media/usb");
              }),
              std::optional<std::string>("/media/usb/TARLO Pupil Data 2011.xml"));
    EXPECT_EQ(asked, 1);
    EXPECT_NE(ui.lastMessage().text.find("cannot be accessed"), std::string::npos);
}

// The tests fill this by position: upn, surname, ncYear, sen, ranking, need, then ethnicity. A new
// field put among them would shift the values without a compile error, so add fields at the end.
struct SimsRow {
    std::string upn, surname, ncYear, sen, ranking, need, ethnicity = "WBRI", left;
    // gender holds the whole element, not just its value, so that a test can change the case of
    // the tag.
    std::string tongue = "ENG", gender = "<Gender>F</Gender>";
};

// Writes one Record per row, so a pupil with several needs appears as several records that differ
// in ranking and need. Values go in unescaped, so a row must not hold & or <.
std::string simsXml(const std::vector<SimsRow> &rows) {
    std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<SuperStarReport>";
    for (const SimsRow &r : rows)
        s += "<Record><Surname>" + r.surname + "</Surname><ChosenName>Ann</ChosenName><DateOfBirth>2001-01-15T00:00:00"
             "</DateOfBirth>" + r.gender + "<AdmissionNumber>001</AdmissionNumber><AdmissionDate>2006-09-01T00:00:00"
             "</AdmissionDate><LeavingDate>" + r.left + "</LeavingDate><UPN>" + r.upn + "</UPN><RegGroup>5B</RegGroup>"
             "<NcYearActual>" + r.ncYear + "</NcYearActual><free_meal>T</free_meal><LEA_Care>F</LEA_Care>"
             "<EthnicityCode>" + r.ethnicity + "</EthnicityCode><TongueCode>" + r.tongue + "</TongueCode><SENStatus>" + r.sen +
             "</SENStatus><ranking>" + r.ranking + "</ranking><need_type_code>" + r.need + "</need_type_code></Record>";
    return s + "</SuperStarReport>\n";
}

class SimsReadTest : public ::testing::Test {
protected:
    PupilImportTree t;
    SimsReadTest() { t.ui.answerByText = true; }

    // Runs the reader on the given text and returns the staged rows. No value means the reader
    // stopped with ImportCancelled; an empty list would mean it finished and staged nobody.
    std::optional<std::vector<std::map<std::string, std::string>>> read(const std::string &xml) {
        // The name is fixed because the parse error message quotes it; a second call in the same
        // test overwrites the file.
        const std::string path = t.file("TARLO Pupil Data 2011.xml");
        shell::test::writeBytes(path, xml);
        core::TableComponent &interim = t.ctx.dmImport.taInterim;
        // Exclusive use is set before opening because emptying the table with zap needs it. The
        // zap lets one test call read repeatedly without rows from the call before.
        interim.setExclusive(true);
        interim.open();
        interim.zap();
        SimsPupilReading r;
        r.interim = &interim;
        r.mappingFolder = std::string(TARLO_SOURCE_DIR) + "/data/mappings";
        r.schoolNumber = t.ctx.installation.SchoolNumber;
        r.currentYear = "2011";
        r.ncYears = &t.ctx.lookups.NcYears;
        r.ncYearComboItems = &t.ctx.lookups.NcYearComboItems;
        // The code set is handed in directly and not worked out from currentYear, so the 2015
        // codes apply although the year is 2011.
        r.needCodes = &core::NeedCodesFrom2015;
        r.legacyNeedCodeMap = &t.ctx.lookups.LegacyNeedCodeMap;
        r.today = dbf::Date::fromYmd(2011, 3, 1);
        SimsPupilImporter reader(t.ui, std::move(r), PupilImportMode::Extract);
        ImportRunState run(t.tree.tempFolder(), 64);
        run.path = path;
        bool stopped = false;
        // Only a cancelled import is caught, so any other exception fails the test. The table is
        // still read and closed after a cancel, leaving it ready for the next call.
        try {
            reader.read(run);
        } catch (const ImportCancelled &) {
            stopped = true;
        }
        std::vector<std::map<std::string, std::string>> rows;
        interim.setOrder("");
        for (bool on = interim.first(); on; on = interim.next()) {
            std::map<std::string, std::string> row;
            for (const char *f : {"UPN", "SURNAME", "NC_YEAR", "SEN_STATUS", "PLASCNEED1", "PLASCNEED2", "PLASCNEED3",
                                  "CLASS", "ETHNICITY", "SEX", "FIRST_LANG"})
                row[f] = core::rightTrimmedText(interim, f);
            row["FSM"] = core::logicalField(interim, "FSM") ? "T" : "F";
            rows.push_back(std::move(row));
        }
        interim.close();
        // Undoes the setting made before opening, once the table is closed.
        interim.setExclusive(false);
        if (stopped) return std::nullopt;
        return rows;
    }
};

// Smith's ranks arrive as 2, 1, 3, 4, so the expected order SEMH, ASD, MLD shows that needs go by
// rank and not by position in the file. Jones has neither rank nor need and must still be staged.
TEST_F(SimsReadTest, ThreeNeedRowsMakeOnePupilWithItsNeedsByRank) {
    const auto rows = read(simsXml({{"A123456789012", "Smith", "7", "School Action Plus", "2", "ASD"},
                                    {"A123456789012", "Smith", "7", "School Action Plus", "1", "EBD"},
                                    {"A123456789012", "Smith", "7", "School Action Plus", "3", "MLD"},
                                    {"A123456789012", "Smith", "7", "School Action Plus", "4", "HI"},
                                    {"B123456789012", "Jones", "15A", "SEN Support", "", ""}}));
    ASSERT_TRUE(rows) << t.ui.lastMessage().text;
    ASSERT_EQ(rows->size(), 2u);
    std::map<std::string, std::map<std::string, std::string>> by;
    // Keyed by surname so the order of the staged rows does not matter. Names are staged in
    // capitals, hence "SMITH" for the "Smith" in the file.
    for (const auto &r : *rows) by[r.at("SURNAME")] = r;
    const auto &smith = by.at("SMITH");
    EXPECT_EQ(smith.at("NC_YEAR"), "Y07");
    EXPECT_EQ(smith.at("SEN_STATUS"), "P");
    EXPECT_EQ(smith.at("CLASS"), "5B");
    EXPECT_EQ(smith.at("FSM"), "T");
    // The need codes of a year after 2014: the old EBD arrives as SEMH; the fourth need is ignored.
    EXPECT_EQ((std::vector<std::string>{smith.at("PLASCNEED1"), smith.at("PLASCNEED2"), smith.at("PLASCNEED3")}),
              (std::vector<std::string>{"SEMH", "ASD", "MLD"}));
    EXPECT_EQ(by.at("JONES").at("NC_YEAR"), "N/A");
    EXPECT_EQ(by.at("JONES").at("SEN_STATUS"), "K");
}

// The gender element in any letter case; an extended language code staged whole (the pupil update
// stores its main code).
TEST_F(SimsReadTest, GenderInAnyCaseAndExtendedLanguageCodes) {
    SimsRow upper{"A123456789012", "Smith", "7", "SEN Support", "", ""};
    upper.gender = "<GENDER>M</GENDER>";
    upper.tongue = "ARAA";
    SimsRow lower{"B123456789012", "Jones", "7", "SEN Support", "", ""};
    lower.gender = "<gender>F</gender>";
    lower.tongue = "AKAF";
    const auto rows = read(simsXml({upper, lower}));
    ASSERT_TRUE(rows) << t.ui.lastMessage().text;
    ASSERT_EQ(rows->size(), 2u);
    std::map<std::string, std::pair<std::string, std::string>> by;
    for (const auto &r : *rows) by[r.at("SURNAME")] = {r.at("SEX"), r.at("FIRST_LANG")};
    EXPECT_EQ(by.at("SMITH"), (std::pair<std::string, std::string>{"M", "ARAA"}));
    EXPECT_EQ(by.at("JONES"), (std::pair<std::string, std::string>{"F", "AKAF"}));
}

// The seventh value empties the ethnicity of the only row, so the file holds none at all. The
// answer is queued first because read runs to its end before returning.
TEST_F(SimsReadTest, NoEthnicityWarnsAndCancelEnds) {
    t.ui.answer(ui::Button::Cancel);  // the warning's OK/Cancel
    const auto rows = read(simsXml({{"A123456789012", "Smith", "7", "", "", "", ""}}));
    EXPECT_FALSE(rows);
    EXPECT_EQ(t.ui.lastMessage().text.rfind("No ethnicity data found in SIMS .net export file", 0), 0u);
}

// The text breaks off inside open elements. The refusal is expected to name the file without its
// folder.
TEST_F(SimsReadTest, AFileThatIsNotXmlIsRefusedWithNothingStaged) {
    const auto rows = read("<SuperStarReport><Record><UPN>A1");
    EXPECT_FALSE(rows);
    EXPECT_EQ(t.ui.lastMessage().text.rfind("Unable to parse file 'TARLO Pupil Data 2011.xml', process aborted.", 0),
              0u);
}

// Feeds the generator's hostile_ files through read, which rewrites each under the normal export
// name, so a refusal comes from the content and not from the name.
TEST_F(SimsReadTest, HostileFilesOfTheDemoGeneratorAreRefusedWithNothingStaged) {
    const std::string files = t.file("import");
    mkdemo::writeImportFiles(t.tree.options, files);
    int refused = 0;
    for (const auto &entry : std::filesystem::directory_iterator(files)) {
        const std::string name = entry.path().filename().string();
        // Passes over folders, other demo files and files above 1 MiB (1,048,576 bytes). The size
        // is asked for last, so only for a regular file.
        if (!name.starts_with("hostile_") || !entry.is_regular_file() || entry.file_size() > 1024 * 1024) continue;
        SCOPED_TRACE(name);
        // Binary mode hands the bytes on unchanged, with no line-end conversion.
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        t.ui.answer(ui::Button::Cancel);  // should a file read at all lack ethnicity
        const auto rows = read(bytes);
        EXPECT_FALSE(rows);
        ++refused;
    }
    // Guards against an empty pass: if the generator wrote no such files, or under another prefix,
    // the loop would check nothing and still succeed.
    EXPECT_GE(refused, 6);
}

}  // namespace
}  // namespace tarlo::imports::pupils::test
