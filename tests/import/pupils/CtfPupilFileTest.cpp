// The CTF pupil reader: the file named for the school, the version, the school history, the needs
// by rank, leaving dates around today; files written here from the CTF layout (both <Sex> and
// <Gender>) and the demo generator's, read through the shipped mapping files into INTERIM.DBF of
// the School demo tree.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "TarloTestPaths.h"
#include "core/base/CursorReading.h"
#include "core/catalogue/TableFields.h"
#include "core/modules/TableAccess.h"
#include "import/pupils/CtfPupilFile.h"
#include "tests/import/pupils/PupilImportFixture.h"
#include "tools/tarlo-mkdemo/ImportFiles.h"

namespace tarlo::imports::pupils::test {
namespace {

const dbf::Date kToday = dbf::Date::fromYmd(2011, 3, 1);

TEST(CtfPupilFile, TheFileNameBeginsWithTheSchoolsDfeNumber) {
    struct Case {
        const char *name;
        bool ok;
    };
    for (const Case &c : {Case{"/in/1234567_CTF_1234567_001.xml", true}, Case{"/in/1234567.xml", true},
                          Case{"/in/123456.xml", false}, Case{"/in/1234568_CTF_1234567_001.xml", false},
                          Case{"/1234567/x.xml", false}})
        EXPECT_EQ(ctfFileNamedForSchool(c.name, "1234567"), c.ok) << c.name;
}

TEST(CtfPupilFile, VersionsThatAreNotMajorDotMinorAreRefused) {
    EXPECT_EQ(ctfVersionFault("13.0", "f.xml"), "");
    EXPECT_EQ(ctfVersionFault("12.1", "f.xml"), "");
    for (const char *bad : {"13", ".5", "abc.1", "0.9"})
        EXPECT_EQ(ctfVersionFault(bad, "f.xml"),
                  "CtfVersion (" + std::string(bad) +
                      ") from file 'f.xml' not in expected format, process aborted.\r\rPlease verify the integrity of "
                      "this file before attempting to import data again")
            << bad;
    EXPECT_EQ(ctfVersionFault("", "f.xml").substr(0, 44), "Cannot read CtfVersion from file 'f.xml', pr");
}

TEST(CtfPupilFile, SchoolHistoryWordingsByVersion) {
    EXPECT_EQ(ctfSchoolHistoryFault(3, 3, "12.1", "f.xml"), "");
    EXPECT_EQ(ctfSchoolHistoryFault(0, 3, "19.0", "f.xml").substr(0, 46), "No school history found in the file 'f.xml'.\r\r");
    EXPECT_NE(ctfSchoolHistoryFault(2, 3, "12.1", "f.xml").find("prior to Version 13.0"), std::string::npos);
    EXPECT_NE(ctfSchoolHistoryFault(2, 3, "13.0", "f.xml").find("Changes to the CTF specification introduced at "
                                                                 "Version 13.0"),
              std::string::npos);
}

TEST(CtfPupilFile, NeedsByRankTheMostRecentFirstLegacyCodesMapped) {
    const std::vector<std::string> codes = {"PMLD", "SLD", "MLD", "ASD", "HI", "MSI", "OTH",
                                            "PD",   "SEMH", "SLCN", "SPLD", "VI", "NSA"};
    const std::vector<std::string> legacy = {"BESD=SEMH", "DYSL=SPLD"};
    EXPECT_EQ(ctfCensusNeeds({{"1", "BESD", "2010-09-01", ""},
                              {"1", "ASD", "2009-09-01", ""},
                              {"2", "ASD", "2010-09-01", ""},
                              {"3", "SLD", "2010-09-01", ""}},
                             codes, legacy),
              (std::vector<std::string>{"SEMH", "ASD", "SLD"}));
    // An unknown type uses up its rank; within a rank the open end wins.
    EXPECT_EQ(ctfCensusNeeds({{"1", "XYZ", "2010-09-01", ""},
                              {"1", "MLD", "2010-09-01", ""},
                              {"2", "HI", "2010-09-01", "2011-07-01"},
                              {"2", "VI", "2010-09-01", ""}},
                             codes, legacy),
              (std::vector<std::string>{"VI"}));
}

// A pupil of the fixture file: this school's history unless `history` is false.
struct CtfPupil {
    std::string upn, surname;
    bool history = true;
    std::string leaving;
    std::string gender = "F";
    std::string needs;  // <SENneed> elements
};

std::string ctfXml(const std::string &version, const std::vector<CtfPupil> &pupils, bool sexElement = false) {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CTfile><Header><CTFversion>" + version +
                    "</CTFversion><SourceSchool><LEA>999</LEA><Estab>1234</Estab></SourceSchool></Header>"
                    "<CTFpupilData>";
    const std::string g = sexElement ? "Sex" : "Gender";
    for (const CtfPupil &p : pupils) {
        s += "<Pupil><UPN>" + p.upn + "</UPN><Surname>" + p.surname + "</Surname><Forename>Ann</Forename>"
             "<DOB>2001-01-15</DOB><" + g + ">" + p.gender + "</" + g + "><BasicDetails><NCyearActual>5</NCyearActual>"
             "<Ethnicity>WBRI</Ethnicity><Languages><Type><LanguageType>F</LanguageType><Language>ENG</Language>"
             "</Type></Languages><InCare>false</InCare></BasicDetails>"
             "<SENhistory><SEN><StartDate>2009-09-01</StartDate><SENprovision>S</SENprovision><SENneeds>" +
             (p.needs.empty() ? "<SENneed><SENtypeRank>1</SENtypeRank><SENtype>MLD</SENtype></SENneed>" : p.needs) +
             "</SENneeds></SEN></SENhistory>"
             "<Unmapped><Anything>at all</Anything></Unmapped>";
        if (p.history)
            s += "<SchoolHistory><School><LEA>999</LEA><Estab>1234</Estab><EntryDate>2006-09-01</EntryDate>" +
                 (p.leaving.empty() ? std::string() : "<LeavingDate>" + p.leaving + "</LeavingDate>") +
                 "</School></SchoolHistory>";
        s += "</Pupil>";
    }
    return s + "</CTFpupilData></CTfile>\n";
}

class CtfReadTest : public ::testing::Test {
protected:
    PupilImportTree t;
    std::vector<std::string> validated;

    CtfReadTest() { t.ui.answerByText = true; }

    CtfPupilReading reading() {
        CtfPupilReading r;
        r.interim = &t.ctx.dmImport.taInterim;
        r.mappingFolder = std::string(TARLO_SOURCE_DIR) + "/data/mappings";
        r.schoolNumber = t.ctx.installation.SchoolNumber;
        r.currentYear = "2011";
        r.ncYears = &t.ctx.lookups.NcYears;
        r.ncYearComboItems = &t.ctx.lookups.NcYearComboItems;
        r.needCodes = &t.ctx.lookups.NeedCodes;
        r.legacyNeedCodeMap = &t.ctx.lookups.LegacyNeedCodeMap;
        r.validatePupils = [this](validation::ValidationDataSet &d) {
            for (bool on = d.first(); on; on = d.next()) validated.push_back(d.text("GENDER"));
            return true;
        };
        r.today = kToday;
        return r;
    }

    // Reads the file in "Extract" mode; the staged rows, or nothing when the reader stopped.
    std::optional<std::vector<std::map<std::string, std::string>>> read(const std::string &name,
                                                                        const std::string &xml) {
        const std::string path = t.file(name);
        shell::test::writeBytes(path, xml);
        return readFile(path);
    }
    std::optional<std::vector<std::map<std::string, std::string>>> readFile(const std::string &path) {
        core::TableComponent &interim = t.ctx.dmImport.taInterim;
        interim.setExclusive(true);
        interim.open();
        interim.zap();
        CtfPupilImporter reader(t.ui, reading(), PupilImportMode::Extract);
        ImportRunState run(t.tree.tempFolder(), 64);
        run.path = path;
        bool stopped = false;
        try {
            reader.read(run);
        } catch (const ImportCancelled &) {
            stopped = true;
        }
        std::vector<std::map<std::string, std::string>> rows;
        interim.setOrder("");
        for (bool on = interim.first(); on; on = interim.next()) {
            std::map<std::string, std::string> r;
            for (const char *f : {"UPN", "SURNAME", "SEX", "NC_YEAR", "SEN_STATUS", "PLASCNEED1", "PLASCNEED2",
                                  "PLASCNEED3", "SCHOOL_NUM"})
                r[f] = core::rightTrimmedText(interim, f);
            for (const char *f : {"DOA", "DOL"}) {
                const dbf::Date d = interim.field(f).asDate();
                r[f] = d.isBlank() ? "" : d.toDtos();
            }
            rows.push_back(std::move(r));
        }
        interim.close();
        interim.setExclusive(false);
        if (stopped) return std::nullopt;
        return rows;
    }
    std::string lastText() { return t.ui.messages().empty() ? "" : t.ui.messages().back().text; }
};

TEST_F(CtfReadTest, TheDemoFilesOfEitherVersionStageEveryPupil) {
    const std::string files = t.file("import");
    mkdemo::writeImportFiles(t.tree.options, files);
    const std::string school = t.ctx.installation.SchoolNumber;
    for (const std::string name : {school + "_CTF12_pupils.xml", school + "_CTF19_pupils.xml"}) {
        validated.clear();
        const auto rows = readFile(files + "/" + name);
        ASSERT_TRUE(rows) << name << ": " << lastText();
        EXPECT_EQ(rows->size(), 40u) << name;
        EXPECT_EQ(validated.size(), 40u);
        for (const auto &r : *rows) {
            EXPECT_TRUE(r.at("SEX") == "M" || r.at("SEX") == "F") << name;  // <Sex> and <Gender> alike
            EXPECT_EQ(r.at("SCHOOL_NUM"), school);
            EXPECT_FALSE(r.at("DOA").empty());
        }
    }
}

TEST_F(CtfReadTest, AFileNotNamedForTheSchoolEndsSilentlyAfterItsMessage) {
    EXPECT_FALSE(read("123456.xml", ctfXml("19.0", {{"A123456789012", "SMITH"}})));
    EXPECT_EQ(lastText(), "DfE number in file name does not match that of the school to which this system is "
                          "registered - import or refresh aborted");
}

TEST_F(CtfReadTest, VersionAndSchoolHistoryRefusals) {
    const std::string s = t.ctx.installation.SchoolNumber;
    struct Case {
        std::string version;
        std::vector<CtfPupil> pupils;
        const char *message;  // the start of the refusal; null when the file is staged
    };
    const std::vector<Case> cases = {
        // A surname wider than the staging table is the file's fault, said before anything is staged.
        {"19.0", {{"A123456789012", "SMITH"}, {"B123456789012", std::string(36, 'J')}},
         "The SURNAME value 'JJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJ' of the pupil JJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJ, "},
        {"13", {{"A123456789012", "SMITH"}}, "CtfVersion (13) from file '"},
        {".5", {{"A123456789012", "SMITH"}}, "CtfVersion (.5) from file '"},
        {"abc.1", {{"A123456789012", "SMITH"}}, "CtfVersion (abc.1) from file '"},
        {"", {{"A123456789012", "SMITH"}}, "Cannot read CtfVersion from file '"},
        {"19.0", {{"A123456789012", "SMITH", false}}, "No school history found in the file '"},
        {"12.1", {{"A123456789012", "SMITH"}, {"B123456789012", "JONES", false}}, "Incomplete school history"},
        {"12.1", {{"A123456789012", "SMITH"}, {"B123456789012", "JONES"}}, nullptr},
    };
    for (const Case &c : cases) {
        std::optional<std::vector<std::map<std::string, std::string>>> rows;
        try {
            rows = read(s + "_CTF.xml", ctfXml(c.version, c.pupils, c.version == "12.1"));
        } catch (const ImportError &e) {
            // The runner shows the refusal; nothing was staged.
            t.ui.inform(ui::MessageKind::Error, e.what());
            EXPECT_TRUE(t.ctx.dmImport.taInterim.isEmpty());
            t.ctx.dmImport.taInterim.close();
            t.ctx.dmImport.taInterim.setExclusive(false);
        }
        if (!c.message) {
            ASSERT_TRUE(rows) << lastText();
            EXPECT_EQ(rows->size(), 2u);
            continue;
        }
        EXPECT_FALSE(rows) << c.version;
        EXPECT_EQ(lastText().rfind(c.message, 0), 0u) << c.version << ": " << lastText();
    }
    EXPECT_NE(lastText().find("prior to Version 13.0"), std::string::npos);  // the 12.1 wording, before the pass
}

TEST_F(CtfReadTest, LeavingDatesAroundTodayAndNeedsByRank) {
    const std::string s = t.ctx.installation.SchoolNumber;
    const std::string needs = "<SENneed><SENtypeRank>1</SENtypeRank><SENtype>BESD</SENtype></SENneed>"
                              "<SENneed><SENtypeRank>1</SENtypeRank><SENtype>ASD</SENtype></SENneed>"
                              "<SENneed><SENtypeRank>2</SENtypeRank><SENtype>ASD</SENtype></SENneed>"
                              "<SENneed><SENtypeRank>3</SENtypeRank><SENtype>SLD</SENtype></SENneed>";
    const auto rows = read(s + "_CTF.xml", ctfXml("19.0", {{"A123456789012", "TOMORROW", true, "2011-03-02", "F", needs},
                                                           {"B123456789012", "YESTERDAY", true, "2011-02-28"}}));
    ASSERT_TRUE(rows) << lastText();
    ASSERT_EQ(rows->size(), 2u);
    std::map<std::string, std::map<std::string, std::string>> by;
    for (const auto &r : *rows) by[r.at("SURNAME")] = r;
    EXPECT_EQ(by.at("TOMORROW").at("DOL"), "");
    EXPECT_EQ(by.at("TOMORROW").at("NC_YEAR"), "Y05");
    EXPECT_EQ(by.at("YESTERDAY").at("DOL"), "20110228");
    EXPECT_EQ(by.at("YESTERDAY").at("NC_YEAR"), "");
    // The demo tree's year is 2011: the need codes are the ones before 2015, which have BESD.
    const auto &n = by.at("TOMORROW");
    EXPECT_EQ(n.at("PLASCNEED2"), "ASD");
    EXPECT_EQ(n.at("PLASCNEED3"), "SLD");
    EXPECT_EQ(n.at("SEN_STATUS"), "S");
}

// Every hostile file of the demo generator, named for the school so that the parser meets it, is
// refused quickly with a message, and nothing is staged.
TEST_F(CtfReadTest, HostileFilesAreRefusedAndNothingIsStaged) {
    const std::string files = t.file("import");
    mkdemo::writeImportFiles(t.tree.options, files);
    const std::string school = t.ctx.installation.SchoolNumber;
    int refused = 0;
    for (const auto &entry : std::filesystem::directory_iterator(files)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("hostile_")) continue;
        SCOPED_TRACE(name);
        const std::string path = files + "/" + school + "_" + name;
        std::filesystem::copy_file(entry.path(), path);
        const std::size_t messages = t.ui.messages().size();
        const auto started = std::chrono::steady_clock::now();
        const auto rows = readFile(path);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        EXPECT_FALSE(rows);
        EXPECT_GT(t.ui.messages().size(), messages);
        ++refused;
        core::TableComponent &interim = t.ctx.dmImport.taInterim;
        core::OpenedTable open(interim);
        EXPECT_FALSE(open->first());
    }
    EXPECT_GE(refused, 8);
}

}  // namespace
}  // namespace tarlo::imports::pupils::test
