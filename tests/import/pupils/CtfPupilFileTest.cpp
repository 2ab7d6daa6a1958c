// The CTF pupil reader: the file named for the school, the version, the school history, the needs
// by rank, leaving dates around today; files written here from the CTF layout (both <Sex> and
// <Gender>) and the demo generator's, read through the shipped mapping files into INTERIM.DBF of
// the School demo tree.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <QString>

#include "TarloTestPaths.h"
#include "core/base/CursorReading.h"
#include "core/catalogue/TableFields.h"
#include "core/modules/TableAccess.h"
#include "import/pupils/CtfPupilFile.h"
#include "tests/import/pupils/PupilImportFixture.h"
#include "tools/tarlo-mkdemo/ImportFiles.h"

namespace tarlo::imports::pupils::test {
namespace {

// The day handed to the reader as today, so that the files' leaving dates can be fixed text:
// 2011-02-28 is past and 2011-03-02 still to come, whenever the tests run.
const dbf::Date kToday = dbf::Date::fromYmd(2011, 3, 1);

// Only the last part of the path counts, and the number must stand at its very start.
// "/1234567/x.xml" fails though its folder bears the number, and "1234568_CTF_1234567_001.xml"
// fails though the number comes later in the name.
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

// An accepted version gives an empty string, any other the whole text to show. "13" lacks the
// minor part and ".5" the major; "0.9" has both and is still refused, so a major part of 0 does
// not count as a version.
TEST(CtfPupilFile, VersionsThatAreNotMajorDotMinorAreRefused) {
    EXPECT_EQ(ctfVersionFault("13.0", "f.xml"), "");
    EXPECT_EQ(ctfVersionFault("12.1", "f.xml"), "");
    for (const char *bad : {"13", ".5", "abc.1", "0.9"})
        EXPECT_EQ(ctfVersionFault(bad, "f.xml"),
                  "CtfVersion (" + std::string(bad) +
                      ") from file 'f.xml' not in expected format, process aborted.\r\rPlease verify the integrity of "
                      "this file before attempting to import data again")
            << bad;
    // A blank version has a wording of its own, apart from the one for a version in the wrong
    // form. Only the first 44 characters are compared, which is why the expected text stops inside
    // a word.
    EXPECT_EQ(ctfVersionFault("", "f.xml").substr(0, 44), "Cannot read CtfVersion from file 'f.xml', pr");
}

// The first number is the pupils found with a school history, the second all the pupils of the
// file. 3 of 3 is no fault, 0 of 3 is "none found", and 2 of 3 is an incomplete history, whose
// explanation changes from version 13.0 on.
TEST(CtfPupilFile, SchoolHistoryWordingsByVersion) {
    EXPECT_EQ(ctfSchoolHistoryFault(3, 3, "12.1", "f.xml"), "");
    EXPECT_EQ(ctfSchoolHistoryFault(0, 3, "19.0", "f.xml").substr(0, 46), "No school history found in the file 'f.xml'.\r\r");
    EXPECT_NE(ctfSchoolHistoryFault(2, 3, "12.1", "f.xml").find("prior to Version 13.0"), std::string::npos);
    EXPECT_NE(ctfSchoolHistoryFault(2, 3, "13.0", "f.xml").find("Changes to the CTF specification introduced at "
                                                                 "Version 13.0"),
              std::string::npos);
}

// Each need is given as rank, type, start and end, and each rank yields at most one code. At rank
// 1 BESD from 2010 beats ASD from 2009 and is then mapped to SEMH. In the second list XYZ keeps
// MLD out of rank 1 and leaves no blank in the result, so VI of rank 2 comes first.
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
    // When empty, the <LeavingDate> element is left out altogether, not written blank.
    std::string leaving;
    std::string gender = "F";
    // When empty, ctfXml writes a single MLD need of rank 1 in its place.
    std::string needs;  // <SENneed> elements
};

// Builds a whole CTF as text. The values go in as they are, with no escaping, so `needs` can carry
// elements and an empty version gives an empty <CTFversion>. Whatever is not a field of CtfPupil
// is the same for each pupil: born 2001-01-15, in year 5, entered on 2006-09-01.
std::string ctfXml(const std::string &version, const std::vector<CtfPupil> &pupils, bool sexElement = false) {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CTfile><Header><CTFversion>" + version +
                    "</CTFversion><SourceSchool><LEA>999</LEA><Estab>1234</Estab></SourceSchool></Header>"
                    "<CTFpupilData>";
    // The same value goes under either element name, so that one set of pupils can be read in both
    // forms.
    const std::string g = sexElement ? "Sex" : "Gender";
    for (const CtfPupil &p : pupils) {
        // Each pupil also carries an <Unmapped> element, so every file built here that is staged
        // shows that the reader passes over elements it has no use for.
        s += "<Pupil><UPN>" + p.upn + "</UPN><Surname>" + p.surname + "</Surname><Forename>Ann</Forename>"
             "<DOB>2001-01-15</DOB><" + g + ">" + p.gender + "</" + g + "><BasicDetails><NCyearActual>5</NCyearActual>"
             "<Ethnicity>WBRI</Ethnicity><Languages><Type><LanguageType>F</LanguageType><Language>ENG</Language>"
             "</Type></Languages><InCare>false</InCare></BasicDetails>"
             "<SENhistory><SEN><StartDate>2009-09-01</StartDate><SENprovision>S</SENprovision><SENneeds>" +
             (p.needs.empty() ? "<SENneed><SENtypeRank>1</SENtypeRank><SENtype>MLD</SENtype></SENneed>" : p.needs) +
             "</SENneeds></SEN></SENhistory>"
             "<Unmapped><Anything>at all</Anything></Unmapped>";
        // A pupil without this block counts as having no school history, which is what the refusal
        // cases rely on.
        if (p.history)
            s += "<SchoolHistory><School><LEA>999</LEA><Estab>1234</Estab><EntryDate>2006-09-01</EntryDate>" +
                 (p.leaving.empty() ? std::string() : "<LeavingDate>" + p.leaving + "</LeavingDate>") +
                 "</School></SchoolHistory>";
        s += "</Pupil>";
    }
    return s + "</CTFpupilData></CTfile>\n";
}

// Gives each test a demo tree of its own. read() writes the text to a file of the tree, and
// readFile() runs the reader over it and copies INTERIM.DBF out as maps of text, so that a test
// compares plain strings after the table is closed again.
class CtfReadTest : public ::testing::Test {
protected:
    PupilImportTree t;
    // The GENDER of each row handed to the validation, in the order of the walk. It goes on
    // growing over several reads of one test unless the test clears it.
    std::vector<std::string> validated;

    CtfReadTest() { t.ui.answerByText = true; }

    // The result points into t.ctx and its validation callback holds this fixture, so it must not
    // outlive the test. The mapping folder is the one in the source tree, so a change to the
    // shipped mapping files shows up in these tests.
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
        // Takes the place of the real validation: it walks all the rows, notes what it was given
        // and answers true, so a refusal seen in these tests comes from the reader itself.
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
    // Returns the staged rows, or nothing when the reader stopped after its own message. Only
    // ImportCancelled is caught: an ImportError passes straight through and leaves INTERIM.DBF
    // open and exclusive, so a test that expects one must close the table and take the exclusive
    // mark off itself.
    std::optional<std::vector<std::map<std::string, std::string>>> readFile(const std::string &path) {
        core::TableComponent &interim = t.ctx.dmImport.taInterim;
        interim.setExclusive(true);
        interim.open();
        // Empties the table, so that the rows found below are this file's alone even when a test
        // reads several files in turn.
        interim.zap();
        CtfPupilImporter reader(t.ui, reading(), PupilImportMode::Extract);
        ImportRunState run(t.tree.tempFolder(), 64);
        run.path = path;
        bool stopped = false;
        try {
            // As the runner does: the file's checks, then its reading.
            reader.check(run);
            reader.read(run);
        } catch (const ImportCancelled &) {
            // The reader has already shown its message by now, so the stop is only noted and the
            // table is still closed in the ordinary way below.
            stopped = true;
        }
        std::vector<std::map<std::string, std::string>> rows;
        interim.setOrder("");
        for (bool on = interim.first(); on; on = interim.next()) {
            std::map<std::string, std::string> r;
            for (const char *f : {"UPN", "SURNAME", "SEX", "NC_YEAR", "SEN_STATUS", "PLASCNEED1", "PLASCNEED2",
                                  "PLASCNEED3", "SCHOOL_NUM", "FIRST_LANG"})
                r[f] = core::rightTrimmedText(interim, f);
            r["IN_CARE"] = interim.field("IN_CARE").asLogical() ? "T" : "F";
            // Dates are turned into year, month and day without separators, 28 February 2011
            // becoming "20110228", and a blank date into an empty string.
            for (const char *f : {"DOA", "DOL"}) {
                const dbf::Date d = interim.field(f).asDate();
                r[f] = d.isBlank() ? "" : d.toDtos();
            }
            rows.push_back(std::move(r));
        }
        interim.close();
        interim.setExclusive(false);
        // Nothing is kept apart from an empty list: the first means that the reader stopped, the
        // second that it finished without staging a row.
        if (stopped) return std::nullopt;
        return rows;
    }
    // Empty when no message was shown, so it can be used in a failure's explanation without a
    // check first.
    std::string lastText() { return t.ui.messages().empty() ? "" : t.ui.messages().back().text; }
};

// The generated names begin with the school number, so they pass the file name check. One file is
// of version 12 and the other of version 19, and both must stage 40 pupils, each seen by the
// validation and each with this school's number and an admission date.
TEST_F(CtfReadTest, TheDemoFilesOfEitherVersionStageEveryPupil) {
    const std::string files = t.file("import");
    mkdemo::writeImportFiles(t.tree.options, files);
    const std::string school = t.ctx.installation.SchoolNumber;
    for (const std::string name : {school + "_CTF12_pupils.xml", school + "_CTF19_pupils.xml"}) {
        // Both files are read in one test, so without this the count after the second would be 80.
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
    // The content is a sound file of version 19.0, so the name, a digit short of the school's
    // number, is the only ground for refusal. No exception reaches the test: the reader shows the
    // message and ends with ImportCancelled.
    EXPECT_FALSE(read("123456.xml", ctfXml("19.0", {{"A123456789012", "SMITH"}})));
    EXPECT_EQ(lastText(), "DfE number in file name does not match that of the school to which this system is "
                          "registered - import or refresh aborted");
    EXPECT_EQ(t.ui.lastMessage().helpContext, 100);  // the main window's topic
}

// The CTF reader and the CSV reader have separate topics for the same mode: Extract is 4123 here
// and 4103 there. RollForward has none for a CTF, which is given as 0.
TEST(CtfPupilFile, HelpTopicsOfTheModes) {
    EXPECT_EQ(ctfModeHelpContext(PupilImportMode::Extract), 4123);
    EXPECT_EQ(ctfModeHelpContext(PupilImportMode::Refresh), 4126);
    EXPECT_EQ(ctfModeHelpContext(PupilImportMode::RollForward), 0);
    // The CSV reader keeps its own.
    EXPECT_EQ(modeHelpContext(PupilImportMode::Extract), 4103);
}

TEST_F(CtfReadTest, VersionAndSchoolHistoryRefusals) {
    const std::string s = t.ctx.installation.SchoolNumber;
    struct Case {
        std::string version;
        std::vector<CtfPupil> pupils;
        const char *message;  // the start of the refusal; null when the file is staged
        int help = -1;        // its help topic where it is the mode's (Extract: 4123)
    };
    // Order matters here: the incomplete 12.1 history stands just before the file that passes,
    // because the check after the loop reads the last message shown. In the case with the wide
    // surname the first pupil is in order and still must not be staged.
    const std::vector<Case> cases = {
        // A surname wider than the staging table is the file's fault, said before anything is staged.
        {"19.0", {{"A123456789012", "SMITH"}, {"B123456789012", std::string(36, 'J')}},
         "The SURNAME value 'JJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJ' of the pupil JJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJ, "},
        {"13", {{"A123456789012", "SMITH"}}, "CtfVersion (13) from file '"},
        {".5", {{"A123456789012", "SMITH"}}, "CtfVersion (.5) from file '"},
        {"abc.1", {{"A123456789012", "SMITH"}}, "CtfVersion (abc.1) from file '"},
        {"", {{"A123456789012", "SMITH"}}, "Cannot read CtfVersion from file '"},
        {"19.0", {{"A123456789012", "SMITH", false}}, "No school history found in the file '"},
        {"12.1", {{"A123456789012", "SMITH"}, {"B123456789012", "JONES", false}}, "Incomplete school history",
         4123},
        {"12.1", {{"A123456789012", "SMITH"}, {"B123456789012", "JONES"}}, nullptr},
    };
    for (const Case &c : cases) {
        // Declared inside the loop so that it is empty for each case and stays so when read()
        // throws.
        std::optional<std::vector<std::map<std::string, std::string>>> rows;
        try {
            // The 12.1 files are written with <Sex> and the others with <Gender>.
            rows = read(s + "_CTF.xml", ctfXml(c.version, c.pupils, c.version == "12.1"));
        } catch (const ImportError &e) {
            // The runner shows the refusal; nothing was staged.
            t.ui.inform(ui::MessageKind::Error, e.what());
            EXPECT_TRUE(t.ctx.dmImport.taInterim.isEmpty());
            // The throw skipped the closing lines of readFile, so they are made up for here; the
            // next case sets the table exclusive and opens it again. The check for emptiness comes
            // first, while the table is still open.
            t.ctx.dmImport.taInterim.close();
            t.ctx.dmImport.taInterim.setExclusive(false);
        }
        if (!c.message) {
            ASSERT_TRUE(rows) << lastText();
            EXPECT_EQ(rows->size(), 2u);
            continue;
        }
        EXPECT_FALSE(rows) << c.version;
        // A search for the message at position 0 alone, which means that the text shown must start
        // with it.
        EXPECT_EQ(lastText().rfind(c.message, 0), 0u) << c.version << ": " << lastText();
        if (c.help >= 0) {
            EXPECT_EQ(t.ui.lastMessage().helpContext, c.help) << c.version;
        }
    }
    EXPECT_NE(lastText().find("prior to Version 13.0"), std::string::npos);  // the 12.1 wording, before the pass
}

// A leaving date after today leaves the pupil on roll: 2011-03-02 gives a blank DOL and keeps year
// Y05. One before today makes a leaver: 2011-02-28 is staged as DOL and the NC year is blank.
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
    // Keyed by surname so that the checks do not depend on the order in which the rows were
    // staged.
    std::map<std::string, std::map<std::string, std::string>> by;
    for (const auto &r : *rows) by[r.at("SURNAME")] = r;
    EXPECT_EQ(by.at("TOMORROW").at("DOL"), "");
    EXPECT_EQ(by.at("TOMORROW").at("NC_YEAR"), "Y05");
    EXPECT_EQ(by.at("YESTERDAY").at("DOL"), "20110228");
    EXPECT_EQ(by.at("YESTERDAY").at("NC_YEAR"), "");
    // The demo tree's year is 2011: the need codes are the ones before 2015, which have BESD.
    const auto &n = by.at("TOMORROW");
    EXPECT_EQ(n.at("PLASCNEED2"), "ASD");
    // This is what shows that the needs go by rank and not by place in the file: the third element
    // is ASD again, whereas rank 3 is SLD.
    EXPECT_EQ(n.at("PLASCNEED3"), "SLD");
    EXPECT_EQ(n.at("SEN_STATUS"), "S");
}

// One pupil of this school whose elements below <Pupil> are given whole.
std::string ctfOfOnePupil(const std::string &inside, const std::string &root = "CTfile",
                          const std::string &prolog = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") {
    // `inside` goes between the date of birth and the SEN history. The root name is used for both
    // the opening and the closing tag, so a changed root is still well-formed. "19.0" and "Smith"
    // each stand here once, which the tests that swap them by replaced() need.
    return prolog + "<" + root + "><Header><CTFversion>19.0</CTFversion></Header><CTFpupilData><Pupil>"
           "<UPN>A123456789012</UPN><Surname>Smith</Surname><Forename>Ann</Forename><DOB>2001-01-15</DOB>" +
           inside +
           "<SENhistory><SEN><StartDate>2009-09-01</StartDate><SENprovision>K</SENprovision></SEN></SENhistory>"
           "<SchoolHistory><School><LEA>999</LEA><Estab>1234</Estab><EntryDate>2006-09-01</EntryDate></School>"
           "</SchoolHistory></Pupil></CTFpupilData></" + root + ">\r\n";
}

// Changes the first occurrence only. `from` must be in the text: otherwise find() gives npos and
// std::string::replace throws std::out_of_range.
std::string replaced(std::string text, const std::string &from, const std::string &to) {
    return text.replace(text.find(from), from.size(), to);
}

// Writes the byte order mark FF FE and then each UTF-16 unit with its low byte first, so "<"
// becomes 3C 00. The bytes are split by hand, so the result is the same whatever the byte order of
// the machine.
std::string utf16le(const std::string &utf8) {
    std::string out = "\xFF\xFE";
    for (const char16_t u : QString::fromStdString(utf8).toStdU16String()) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

// Each place the CTF versions put the items the reader takes, in a file of its own, staged and
// read back from INTERIM.DBF.
TEST_F(CtfReadTest, EachItemIsReadWhereverTheVersionsPutIt) {
    const std::string s = t.ctx.installation.SchoolNumber;
    // These files leave out much of what a full CTF holds. Answering No to the offer to leave and
    // make a new export lets the reading go on to the staging.
    t.ui.byText = {{"Do you wish to exit to create a new export file", ui::Button::No}};
    // The needs stand directly under <SENhistory> with no <SEN> around them, and rank 2 is written
    // before rank 1, so neither the nesting nor the order in the file may be relied on. HI ended
    // on 2010-07-20, before the day taken as today, which leaves rank 1 to SLCN.
    const std::string needsBeside =
        "<SENhistory><SENneeds><SENneed><SENtypeRank>2</SENtypeRank><SENtype>ASD</SENtype></SENneed>"
        "<SENneed><SENtypeRank>1</SENtypeRank><SENtype>SLCN</SENtype></SENneed>"
        "<SENneed><NeedStartDate>2009-09-01</NeedStartDate><NeedEndDate>2010-07-20</NeedEndDate>"
        "<SENtypeRank>1</SENtypeRank><SENtype>HI</SENtype></SENneed></SENneeds></SENhistory>";
    // The home language comes first, so a reader that took the first <Type> it met would stage POL
    // instead of ARAA.
    const std::string homeFirst =
        "<BasicDetails><Languages><Type><LanguageType>H</LanguageType><Language>POL</Language></Type>"
        "<Type><LanguageType>F</LanguageType><Language>ARAA</Language></Type></Languages></BasicDetails>";
    struct Case {
        const char *name;
        std::string bytes;
        const char *field, *expected;
    };
    // The element for the sex appears in several letter cases, and the last file puts a prefix on
    // every element, so names have to match with letter case and prefix set aside. `field` must be
    // one of the columns that readFile copies, or at() throws.
    const std::vector<Case> cases = {
        {"<Gender>", ctfOfOnePupil("<Gender>F</Gender>"), "SEX", "F"},
        {"<SEX>", ctfOfOnePupil("<SEX>M</SEX>"), "SEX", "M"},
        {"<gender>", ctfOfOnePupil("<gender>M</gender>"), "SEX", "M"},
        {"home language before the first", ctfOfOnePupil("<Gender>F</Gender>" + homeFirst), "FIRST_LANG", "ARAA"},
        {"Pupil/LookedAfter/InCare",
         ctfOfOnePupil("<Gender>F</Gender><LookedAfter><InCare>true</InCare><CareAuthority>999</CareAuthority>"
                       "</LookedAfter>"),
         "IN_CARE", "T"},
        {"BasicDetails/InCare", ctfOfOnePupil("<Gender>F</Gender><BasicDetails><InCare>true</InCare></BasicDetails>"),
         "IN_CARE", "T"},
        {"Pupil/InCare", ctfOfOnePupil("<Gender>F</Gender><InCare>false</InCare>"), "IN_CARE", "F"},
        // Rank 1: SLCN (undated, so current); HI ended last July. Rank 2: ASD.
        {"SENhistory/SENneeds/SENneed", ctfOfOnePupil("<Gender>F</Gender>" + needsBeside), "PLASCNEED1", "SLCN"},
        {"SENhistory/SENneeds/SENneed, rank 2", ctfOfOnePupil("<Gender>F</Gender>" + needsBeside), "PLASCNEED2", "ASD"},
        {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + ctfOfOnePupil("<Gender>F</Gender>" + homeFirst),
         "FIRST_LANG", "ARAA"},
        {"UTF-16 with <Sex>",
         utf16le(ctfOfOnePupil("<Sex>M</Sex>", "CTfile", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n")), "SEX",
         "M"},
        {"a namespace prefix",
         "<?xml version=\"1.0\"?><c:CTfile xmlns:c=\"urn:x-ctf\"><c:Header><c:CTFversion>19.0</c:CTFversion>"
         "</c:Header><c:CTFpupilData><c:Pupil><c:UPN>A123456789012</c:UPN><c:Surname>Smith</c:Surname>"
         "<c:Gender>F</c:Gender><c:LookedAfter><c:InCare>true</c:InCare></c:LookedAfter>"
         "<c:SENhistory><c:SEN><c:StartDate>2009-09-01</c:StartDate><c:SENprovision>K</c:SENprovision></c:SEN>"
         "<c:SENneeds><c:SENneed><c:SENtypeRank>1</c:SENtypeRank><c:SENtype>MLD</c:SENtype></c:SENneed></c:SENneeds>"
         "</c:SENhistory><c:SchoolHistory><c:School><c:LEA>999</c:LEA><c:Estab>1234</c:Estab>"
         "<c:EntryDate>2006-09-01</c:EntryDate></c:School></c:SchoolHistory></c:Pupil></c:CTFpupilData></c:CTfile>",
         "IN_CARE", "T"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = read(s + "_CTF.xml", c.bytes);
        ASSERT_TRUE(rows) << lastText();
        // Checked before front() is used, which is undefined on an empty list.
        ASSERT_EQ(rows->size(), 1u);
        EXPECT_EQ(rows->front().at(c.field), c.expected);
    }
}

// Files that are not CTFs, or that a CTF never is, are refused with a short message that says
// what is wrong, and nothing is staged.
TEST_F(CtfReadTest, WhatIsWrongWithTheFileIsSaidShortly) {
    const std::string s = t.ctx.installation.SchoolNumber;
    t.ui.byText = {{"Do you wish to exit to create a new export file", ui::Button::No}};
    // 10 << 20 is 10485760 characters, the length the shortened messages must quote.
    const std::string tenMiB(10u << 20, 'J');
    struct Case {
        const char *name;
        std::string bytes;
        std::vector<std::string> said;
    };
    const std::vector<Case> cases = {
        {"a surname of 10 MiB",
         "<CTfile><Header><CTFversion>19.0</CTFversion></Header><CTFpupilData><Pupil><UPN>A123456789012</UPN>"
         "<Surname>" + tenMiB + "</Surname><Forename>Ann</Forename><Gender>F</Gender><SchoolHistory><School><LEA>999</LEA><Estab>1234</Estab>"
         "<EntryDate>2006-09-01</EntryDate></School></SchoolHistory></Pupil></CTFpupilData></CTfile>",
         {"The SURNAME value 'JJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJ...' (10485760 characters) of the pupil "
          "JJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJ... (10485760 characters), Ann"}},
        {"a version of 10 MiB", replaced(ctfOfOnePupil("<Gender>F</Gender>"), "19.0", tenMiB),
         {"CtfVersion (JJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJJ... (10485760 characters)) from file"}},
        {"another root", ctfOfOnePupil("<Gender>F</Gender>", "SchoolExport"),
         {"is not a Common Transfer File: its outermost element is 'SchoolExport', where a Common Transfer File "
          "has 'CTfile'"}},
        {"a long root name", ctfOfOnePupil("<Gender>F</Gender>", "CTfile" + std::string(60, 'X')),
         {"is not a Common Transfer File: its outermost element is 'CTfileXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX...' "
          "(66 characters)"}},
        // Names past the reader's own limit are refused as not well-formed.
        {"a root name of 10 MiB", ctfOfOnePupil("<Gender>F</Gender>", tenMiB), {"Unable to parse file '"}},
        {"a DTD with an external entity",
         replaced(ctfOfOnePupil("<Gender>F</Gender>", "CTfile",
                                "<?xml version=\"1.0\"?>\n<!DOCTYPE CTfile [<!ENTITY s SYSTEM \"file:///etc/hostname\">]>\n"),
                  "Smith", "&s;"),
         {"A document type declaration is not accepted in a Common Transfer File (line 2, column "}},
        {"an internal DTD", ctfOfOnePupil("<Gender>F</Gender>", "CTfile", "<!DOCTYPE CTfile>"),
         {"A document type declaration is not accepted in a Common Transfer File"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::vector<std::map<std::string, std::string>>> rows;
        std::string said;
        try {
            rows = read(s + "_CTF.xml", c.bytes);
            // Reached when the reader stopped by ImportCancelled, its message being the last one
            // shown; a thrown refusal fills `said` below instead.
            said = lastText();
        } catch (const ImportError &e) {
            // The runner shows it.
            said = e.what();
            t.ctx.dmImport.taInterim.close();
            t.ctx.dmImport.taInterim.setExclusive(false);
        }
        EXPECT_FALSE(rows);
        for (const std::string &part : c.said) EXPECT_NE(said.find(part), std::string::npos) << said.substr(0, 2000);
        // Holds for the values of 10 MiB too, so no message may carry a whole value from the file.
        EXPECT_LT(said.size(), 1000u);
        // Opened afresh, which is why both ways out of the reading must have closed the table
        // first. A first() that finds no record means that nothing was staged.
        core::OpenedTable interim(t.ctx.dmImport.taInterim);
        EXPECT_FALSE(interim->first());
    }
}

// Every hostile file of the demo generator, named for the school so that the parser meets it, is
// refused quickly with a message, and nothing is staged.
TEST_F(CtfReadTest, HostileFilesAreRefusedAndNothingIsStaged) {
    const std::string files = t.file("import");
    mkdemo::writeImportFiles(t.tree.options, files);
    const std::string school = t.ctx.installation.SchoolNumber;
    int refused = 0;
    // The copies are made in the folder being walked, and whether the walk meets them is left open
    // by the standard. Their names begin with the school number and not with "hostile_", so the
    // test below passes over them either way.
    for (const auto &entry : std::filesystem::directory_iterator(files)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("hostile_")) continue;
        SCOPED_TRACE(name);
        const std::string path = files + "/" + school + "_" + name;
        std::filesystem::copy_file(entry.path(), path);
        // Counted before each file so that a message left from the file before cannot pass for
        // this one's.
        const std::size_t messages = t.ui.messages().size();
        const auto started = std::chrono::steady_clock::now();
        // Nothing here catches an ImportError, so each of these files has to be refused by a
        // message and ImportCancelled; a thrown refusal would fail the test.
        const auto rows = readFile(path);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        EXPECT_FALSE(rows);
        EXPECT_GT(t.ui.messages().size(), messages);
        ++refused;
        core::TableComponent &interim = t.ctx.dmImport.taInterim;
        core::OpenedTable open(interim);
        EXPECT_FALSE(open->first());
    }
    // Without this the test would pass with nothing tried if the generator stopped writing such
    // files or named them differently.
    EXPECT_GE(refused, 8);
}

}  // namespace
}  // namespace tarlo::imports::pupils::test
