// Names as schools write them, through the whole pupil import: surnames of the full width in
// characters in Greek, Bengali, Chinese, Cyrillic, Arabic, Hebrew and Latin with diacritics pass a
// refresh from a CSV file, a Common Transfer File and a SIMS .net export, and read back whole
// from Pupils.dbf and the year table by the engine and by python3-dbf; one character more is
// refused with a message that counts characters. An older tree, its name fields one byte a
// character, is widened when the program starts and then takes the same names. A name given
// decomposed (letters, then their combining marks) is stored composed, by an import and, in an
// older tree, once when the program starts.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include <filesystem>
#include <map>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/dbf/Text.h"
#include "core/maintenance/StandardBulkWriteSteps.h"
#include "core/maintenance/TextComposition.h"
#include "core/maintenance/TextWidthConversion.h"
#include "core/modules/TableAccess.h"
#include "core/pupildata/AuditMethods.h"
#include "import/pupils/PupilImport.h"
#include "tests/import/ImportTestSupport.h"
#include "tests/import/OlderLayouts.h"
#include "tests/import/pupils/PupilImportFixture.h"
#include "tools/tarlo-mkdemo/ImportFiles.h"
#include "validation/UpnMatching.h"

namespace tarlo::imports::pupils::test {
namespace {

const double kToday = core::dayNumber(2011, 8, 14, 10, 0);

// Upper case already, as the imports store surnames; counted in characters (code points).
struct Name {
    const char *script;
    std::string surname;
    std::size_t characters;
};
const std::vector<Name> kNames = {
    {"Greek", "ΠΑΠΑΔΟΠΟΥΛΟΥ-ΚΩΝΣΤΑΝΤΙΝΙΔΟΥ-ΑΘΑΝΑΣΗ", 35},
    {"Bengali", "চৌধুরী-মুখোপাধ্যায়-বন্দ্যোপাধ্যায়", 35},
    {"Chinese", "欧阳司马诸葛上官东方皇甫尉迟公孙慕容长孙宇文司徒鲜于闾丘令狐钟离宇文轩", 35},
    {"Latin with diacritics", "ŻÓŁKIEWSKA-WIŚNIEWSKA-BRZĘCZYSZCZY", 34},
    {"Greek, 30 letters", "ΧΑΤΖΗΚΩΝΣΤΑΝΤΙΝΟΠΟΥΛΟΥΑΘΑΝΑΣΙΟ", 30},
    {"Cyrillic", "ВОСКРЕСЕНСКАЯ-ПРЕОБРАЖЕНСКАЯ-ОЛЬГАА", 35},
    {"Arabic", "عبدالرحمن-الهاشمي-القحطاني-العتيبيي", 35},
    {"Hebrew", "בן-אליעזר-רוזנבלום-שטיינברג-גולדמןא", 35},
};
const std::string kTooLong = "ΠΑΠΑΔΟΠΟΥΛΟΥ-ΚΩΝΣΤΑΝΤΙΝΙΔΟΥ-ΑΘΑΝΑΣΗΣ";  // 36

struct Confirming : validation::MatchServices {
    void previewMatchReport(std::string_view) override {}
    bool confirmMatches(validation::MatchUpnConfirmation &) override { return true; }
};

std::string readAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The file's first distinct surnames, as many as `surnames`, replaced by them wherever they stand
// (a SIMS export repeats a pupil's surname on each of its need rows). `pattern` finds a surname as
// its first group.
std::string renamed(std::string text, const std::regex &pattern, const std::vector<std::string> &surnames,
                    const std::function<std::string(const std::string &)> &written) {
    std::vector<std::string> old;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
        const std::string s = (*it)[1];
        if (std::find(old.begin(), old.end(), s) == old.end()) old.push_back(s);
        if (old.size() == surnames.size()) break;
    }
    EXPECT_EQ(old.size(), surnames.size());
    for (std::size_t i = 0; i < old.size(); ++i) {
        const std::string from = written(old[i]), to = written(surnames[i]);
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }
    return text;
}

struct Source {
    const char *kind;      // PupilImportSource
    const char *audit;     // its audit method
    std::string file;      // the demo's refresh file, relative to the import folder
    std::regex surname;    // finds a surname in it
    std::function<std::string(const std::string &)> written;  // a surname as the file writes it
};

std::vector<Source> sources(const std::string &school) {
    const auto element = [](const std::string &s) { return "<Surname>" + s + "</Surname>"; };
    return {
        // The CSV file's third column; the demo's surnames are letters and hyphens only.
        {"CSVData", "AUD_PupilsCSV", "pupils_refresh.csv", std::regex("\n[^,\n]*,[^,\n]*,([^,\n]+),"),
         [](const std::string &s) { return "," + s + ","; }},
        {"XmlData", "AUD_PupilsCTF", school + "_CTF_refresh.xml", std::regex("<Surname>([^<]*)</Surname>"), element},
        {"SimsData", "AUD_PupilsSIMS", "sims/TARLO Pupil Data 2011.xml", std::regex("<Surname>([^<]*)</Surname>"),
         element},
    };
}

class NameWidthImportTest : public ::testing::Test {
protected:
    explicit NameWidthImportTest(const std::function<void(shell::test::StartupTree &)> &beforeStart = {})
        : t(mkdemo::InstallType::School, 0, beforeStart) {
        mkdemo::writeImportFiles(t.tree.options, files);
        t.ui.answerByText = true;
        t.ui.byText = {{"Do you wish to view or print", ui::Button::No},
                       {"Do you wish to review which of your pupils", ui::Button::No}};
    }

    PupilImportServices services() {
        PupilImportServices s;
        s.confirmExclusiveUse = [] { return true; };
        s.updateCheckDue = [](dbf::Date, dbf::Date) { return false; };
        s.pupilDataState = [] { return 0; };  // a refresh of this year's pupils
        s.clock = [] { return kToday; };
        s.validate = [this](validation::ValidationDataSet &d, std::string_view mode, const core::ImportRun *run) {
            return t.validate(d, mode, run);
        };
        s.bulk = core::standardBulkWriteSteps(core::liveFileParts(t.ctx), t.ui, {});
        s.previewReport = [](std::string_view, std::string_view) {};
        s.confirmMatches = &confirm;
        s.mappingFolder = std::string(TARLO_SOURCE_DIR) + "/data/mappings";
        s.chooseSimsFolder = [this](const std::string &) { return std::optional<std::string>(files + "/sims"); };
        return s;
    }

    // Imports the source's refresh file with its first surnames replaced by `surnames`.
    bool import(const Source &source, const std::vector<std::string> &surnames) {
        const std::string path = files + "/" + source.file;
        shell::test::writeBytes(path, renamed(readAll(path), source.surname, surnames, source.written));
        t.ui.file = path;
        const bool sims = std::string(source.kind) == "SimsData";
        t.ctx.settings.MisSims = sims;
        if (sims) t.ui.answer(ui::Button::Ok);  // SIMS .net cannot be reached: the folder is chosen
        core::AuditMethodScope method(t.ctx.audit, core::auditMethodId(t.ctx.audit, source.audit));
        return ImportPupilData(pupilImportParts(t.ctx), t.ui, source.kind, services());
    }

    std::set<std::string> surnamesOf(const std::string &relative) {
        std::set<std::string> out;
        for (const auto &r : t.rows(relative)) out.insert(r.at("SURNAME"));
        return out;
    }

    std::string messages() const {
        std::string all;
        for (const auto &m : t.ui.messages()) all += m.text + "\n";
        return all;
    }

    PupilImportTree t;
    Confirming confirm;
    std::string files = t.file("import");
};

std::vector<std::string> allSurnames() {
    std::vector<std::string> out;
    for (const Name &n : kNames) {
        EXPECT_EQ(dbf::characterCount(n.surname), n.characters) << n.script;
        out.push_back(n.surname);
    }
    return out;
}

TEST_F(NameWidthImportTest, FullWidthNamesInEveryScriptPassEachImportAndReadBackWhole) {
    const std::vector<std::string> names = allSurnames();
    for (const Source &source : sources(t.ctx.installation.SchoolNumber)) {
        SCOPED_TRACE(source.kind);
        ASSERT_TRUE(import(source, names)) << messages();
        for (const char *table : {"Data/PPD/Pupils.dbf", "Data/PPD/2011.dbf"}) {
            const std::set<std::string> held = surnamesOf(table);
            for (const Name &n : kNames) EXPECT_TRUE(held.count(n.surname)) << table << ": " << n.script;
        }
    }
    // An independent reader takes the same names from a plain copy of the pupils table.
    const std::string plain = t.file("pupils-plain.dbf");
    {
        core::OpenedTable pupils(t.ctx.dmPupilData.taPupils);
        pupils->copyTo(plain, {}, {});
    }
    const std::vector<std::string> rows = imports::test::peerRows(plain);
    for (const Name &n : kNames) {
        const bool found = std::any_of(rows.begin(), rows.end(), [&](const std::string &r) {
            return r.find("|" + n.surname + "|") != std::string::npos;
        });
        EXPECT_TRUE(found) << "python3-dbf does not read " << n.script;
    }
}

TEST_F(NameWidthImportTest, OneCharacterMoreIsRefusedWithTheCharactersCounted) {
    ASSERT_EQ(dbf::characterCount(kTooLong), 36u);
    for (const Source &source : sources(t.ctx.installation.SchoolNumber)) {
        SCOPED_TRACE(source.kind);
        const auto before = shell::test::snapshot(t.data("Data/PPD"));
        EXPECT_FALSE(import(source, {kTooLong}));
        const std::string shown = messages();
        EXPECT_NE(shown.find(kTooLong), std::string::npos) << shown;
        EXPECT_NE(shown.find("35 characters"), std::string::npos) << shown;
        EXPECT_NE(shown.find("36"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("bytes"), std::string::npos) << shown;
        // Every table as it was (an index may keep the order it was last read in).
        for (const auto &[file, bytes] : shell::test::snapshot(t.data("Data/PPD")))
            if (file.ends_with(".dbf")) EXPECT_TRUE(before.count(file) && before.at(file) == bytes) << file;
    }
}

// A tree of an older version: every name field of its tables one byte a character, and its
// staging tables' first language three characters (a main code only).
void makeOlder(shell::test::StartupTree &tree) {
    using core::DataModuleId;
    const std::string password = shell::test::kPassword;
    const std::map<std::string, int> mainCodesOnly = {{"FIRST_LANG", 3}, {"FIRSTLANG", 3}};
    std::vector<std::string> narrowed;
    for (const auto &[module, folder] : std::vector<std::pair<DataModuleId, std::string>>{
             {DataModuleId::Settings, "Data/SET"},
             {DataModuleId::Import, "Data/IMP"},
             {DataModuleId::PupilData, "Data/PPD"},
             {DataModuleId::Temporary, "Data/TMP"}}) {
        const auto done = imports::test::narrowFolderToOlderLayout(
            tree.data(folder), module, password, module == DataModuleId::Import ? mainCodesOnly : std::map<std::string, int>{});
        narrowed.insert(narrowed.end(), done.begin(), done.end());
    }
    for (const char *name : {"Pupils.dbf", "2011.dbf", "2006.dbf", "USERS.DBF", "ToPrint.dbf", "INTERIM.DBF"})
        EXPECT_NE(std::find(narrowed.begin(), narrowed.end(), name), narrowed.end()) << name;
    EXPECT_EQ(imports::test::storedWidth(tree.data("Data/PPD/Pupils.dbf"), "SURNAME", password), 35);
    EXPECT_EQ(imports::test::storedWidth(tree.data("Data/IMP/INTERIM.DBF"), "FIRST_LANG", password), 3);
}

class OlderTreeTest : public NameWidthImportTest {
protected:
    OlderTreeTest() : NameWidthImportTest(makeOlder) {}
};

TEST_F(OlderTreeTest, StartingWidensItsTablesOnceAndTheNamesThenFit) {
    const std::string password = shell::test::kPassword;
    // The start widened every table of the tree that names a pupil or a user, the working tables'
    // templates and this computer's copies of them included.
    for (const auto &[table, field, width] : std::vector<std::tuple<std::string, std::string, int>>{
             {"Data/PPD/Pupils.dbf", "SURNAME", 140},
             {"Data/PPD/2011.dbf", "FORENAME", 140},
             {"Data/PPD/2006.dbf", "SURNAME", 140},
             {"Data/SET/USERS.DBF", "SURNAME", 140},
             {"Data/TMP/ToPrint.dbf", "FULLNAME", 288},
             {"Data/IMP/INTERIM.DBF", "SURNAME", 140},
             {"Data/IMP/INTERIM.DBF", "FIRST_LANG", 4}})
        EXPECT_EQ(imports::test::storedWidth(t.data(table), field, password), width) << table << " " << field;
    EXPECT_EQ(imports::test::storedWidth(t.tree.tempFolder() + "/ToPrint.dbf", "SURNAME", password), 140);
    // Its pupils are all there, and its name order finds them.
    const auto pupils = t.rows("Data/PPD/Pupils.dbf");
    ASSERT_FALSE(pupils.empty());
    {
        core::OpenedTable p(t.ctx.dmPupilData.taPupils);
        p->setOrder("SCHNAME");
        const auto &first = pupils.front();
        EXPECT_TRUE(p->seek(core::padRight(first.at("SCHOOL_NUM"), 7) + first.at("SURNAME"), dbf::SeekMode::Partial));
        EXPECT_TRUE(p->check().empty());
    }
    // A second start finds nothing to widen.
    const auto converted = core::widenTextFields(t.data("Data/PPD"), core::DataModuleId::PupilData, password);
    EXPECT_TRUE(converted.converted.empty());
    // And the names of every script now fit.
    const Source csv = sources(t.ctx.installation.SchoolNumber).front();
    ASSERT_TRUE(import(csv, allSurnames())) << messages();
    const std::set<std::string> held = surnamesOf("Data/PPD/Pupils.dbf");
    for (const Name &n : kNames) EXPECT_TRUE(held.count(n.surname)) << n.script;
    // The staging table takes an extended first-language code, which the pupil is stored under as
    // its main code.
    const Source ctf = sources(t.ctx.installation.SchoolNumber)[1];
    const std::string ctfPath = files + "/" + ctf.file;
    std::string text = readAll(ctfPath);
    const std::string first = "<LanguageType>F</LanguageType><Language>";
    const std::size_t at = text.find(first);
    ASSERT_NE(at, std::string::npos);
    const std::size_t code = at + first.size();
    text.replace(code, text.find('<', code) - code, "ARAA");
    const std::size_t upnAt = text.rfind("<UPN>", at);
    ASSERT_NE(upnAt, std::string::npos);
    const std::string upn = text.substr(upnAt + 5, text.find('<', upnAt + 5) - upnAt - 5);
    shell::test::writeBytes(ctfPath, text);
    ASSERT_TRUE(import(ctf, allSurnames())) << messages();
    bool found = false;
    for (const auto &r : t.rows("Data/PPD/Pupils.dbf"))
        if (r.at("UPN") == upn) {
            found = true;
            EXPECT_EQ(r.at("FIRST_LANG"), "ARA");
        }
    EXPECT_TRUE(found) << upn;
}

// A surname given as letters followed by their combining marks, as some systems write it, and the
// same surname as a keyboard gives it (LỀ-BÙI).
const std::string kDecomposed = "LE\u0302\u0300-BU\u0300I";
const std::string kComposed = "L\u1EC0-B\u00D9I";

bool holdsDecomposed(const std::vector<std::map<std::string, std::string>> &rows) {
    return std::any_of(rows.begin(), rows.end(), [](const auto &r) {
        return std::any_of(r.begin(), r.end(), [](const auto &f) { return f.second.find("E\u0302") != std::string::npos; });
    });
}

TEST_F(NameWidthImportTest, ADecomposedNameImportedMatchesTheStoredComposedOneAndIsStoredComposed) {
    const Source csv = sources(t.ctx.installation.SchoolNumber).front();
    ASSERT_TRUE(import(csv, {kComposed})) << messages();
    const auto before = t.rows("Data/PPD/Pupils.dbf");
    const auto held = std::count_if(before.begin(), before.end(), [](const auto &r) { return r.at("SURNAME") == kComposed; });
    ASSERT_EQ(held, 1) << "the first import stores the composed surname for one pupil";
    // The same file again, the surname now decomposed: the same pupil, the same name.
    ASSERT_TRUE(import(csv, {kDecomposed})) << messages();
    ASSERT_NE(readAll(files + "/" + csv.file).find(kDecomposed), std::string::npos);
    const auto after = t.rows("Data/PPD/Pupils.dbf");
    EXPECT_EQ(after.size(), before.size()) << "no pupil added for the decomposed name";
    EXPECT_EQ(std::count_if(after.begin(), after.end(), [](const auto &r) { return r.at("SURNAME") == kComposed; }), 1);
    EXPECT_FALSE(holdsDecomposed(after));
    EXPECT_FALSE(holdsDecomposed(t.rows("Data/PPD/2011.dbf")));
}

// A tree of an older version whose pupils table and current year hold a surname as it was given,
// decomposed, under an index made over those bytes.
void giveADecomposedSurname(shell::test::StartupTree &tree) {
    for (const char *table : {"Pupils.dbf", "2011.dbf"}) {
        const core::TableDecl &decl = *core::findTableByFile(table, core::DataModuleId::PupilData);
        dbf::Cursor c;
        dbf::CursorOptions o;
        o.password = shell::test::kPassword;
        o.tags = core::engineTags(decl);
        o.naturalOrder = true;
        c.open(tree.data(std::string("Data/PPD/") + table), o);
        ASSERT_TRUE(c.first());
        c.edit();
        c.setField("SURNAME", dbf::Value::text(kDecomposed));
        c.post();
    }
}

class DecomposedTreeTest : public NameWidthImportTest {
protected:
    DecomposedTreeTest() : NameWidthImportTest(giveADecomposedSurname) {}
};

TEST_F(DecomposedTreeTest, StartingComposesTheStoredNamesOnceAndTheNameOrderFindsThem) {
    const std::string password = shell::test::kPassword;
    for (const char *table : {"Data/PPD/Pupils.dbf", "Data/PPD/2011.dbf"}) {
        const auto rows = t.rows(table);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front().at("SURNAME"), kComposed) << table << ": composed in its place";
        EXPECT_FALSE(holdsDecomposed(rows)) << table;
    }
    {
        core::OpenedTable p(t.ctx.dmPupilData.taPupils);
        EXPECT_TRUE(p->check().empty()) << "the index made anew over the composed names";
        p->setOrder("SCHNAME");
        EXPECT_TRUE(p->seek(core::padRight(t.ctx.installation.SchoolNumber, 7) + "L\u1EC0", dbf::SeekMode::Partial))
            << "the composed letters a keyboard gives find the pupil";
    }
    // Another DBF reader sees the composed name.
    const std::string plain = t.file("pupils-plain.dbf");
    {
        core::OpenedTable pupils(t.ctx.dmPupilData.taPupils);
        pupils->copyTo(plain, {}, {});
    }
    const std::vector<std::string> peer = imports::test::peerRows(plain);
    EXPECT_TRUE(std::any_of(peer.begin(), peer.end(), [](const std::string &r) {
        return r.find("|" + kComposed + "|") != std::string::npos;
    })) << "python3-dbf reads the composed surname";
    // Once: a second start finds nothing to compose.
    EXPECT_TRUE(core::composeTextFields(t.data("Data/PPD"), core::DataModuleId::PupilData, password).converted.empty());
}

TEST(TextWidthConversion, ACopyThatCannotBeWrittenLeavesTheTableAsItWasAndNoCopyBeside) {
    const imports::test::TempDir dir;
    const core::TableDecl &pupils = *core::findTableByFile("Pupils.dbf", core::DataModuleId::PupilData);
    const std::string path = dir.path() + "/Pupils.dbf";
    dbf::Cursor::create(path, core::engineFields(pupils), core::engineTags(pupils), {});
    {
        dbf::Cursor c;
        c.open(path, {});
        for (int id = 1; id <= 300; ++id) {
            c.append();
            c.setField("SURNAME", dbf::Value::text("SMITH"));
            c.setField("PUPIL_ID", dbf::Value::number(id));
            c.post();
        }
    }
    ASSERT_TRUE(imports::test::narrowToOlderLayout(path, pupils, {}));
    const auto contents = [&] {
        std::map<std::string, std::string> files;
        for (const auto &entry : std::filesystem::directory_iterator(dir.path())) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return files;
    };
    const auto before = contents();
    // No file may grow past the narrow table's size, so the wider copy fails part-way.
    rlimit held{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &held), 0);
    rlimit limited = held;
    limited.rlim_cur = static_cast<rlim_t>(std::filesystem::file_size(path));
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    bool failed = false;
    try {
        core::widenTextFields(dir.path(), core::DataModuleId::PupilData, {});
    } catch (const core::TextWidthFailure &e) {
        failed = e.file == "Pupils.dbf";
    }
    setrlimit(RLIMIT_FSIZE, &held);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(failed);
    const auto after = contents();
    const auto names = [](const std::map<std::string, std::string> &files) {
        std::vector<std::string> out;
        for (const auto &[name, bytes] : files) out.push_back(name);
        return out;
    };
    EXPECT_EQ(names(after), names(before));
    EXPECT_TRUE(after == before);
    EXPECT_EQ(imports::test::storedWidth(path, "SURNAME", {}), 35);
}

TEST(TextWidthConversion, AnOpenTableIsLeftAndNamedAndAWideOneIsLeftAlone) {
    const imports::test::TempDir dir;
    const core::TableDecl &pupils = *core::findTableByFile("Pupils.dbf", core::DataModuleId::PupilData);
    const std::string path = dir.path() + "/Pupils.dbf";
    dbf::Cursor::create(path, core::engineFields(pupils), core::engineTags(pupils), {});
    {
        dbf::Cursor c;
        c.open(path, {});
        c.append();
        c.setField("SURNAME", dbf::Value::text("SMITH"));
        c.setField("PUPIL_ID", dbf::Value::number(7));
        c.post();
    }
    EXPECT_TRUE(core::widenTextFields(dir.path(), core::DataModuleId::PupilData, {}).converted.empty());
    ASSERT_TRUE(imports::test::narrowToOlderLayout(path, pupils, {}));
    {
        dbf::Cursor open;
        open.open(path, {});
        const auto busy = core::widenTextFields(dir.path(), core::DataModuleId::PupilData, {});
        EXPECT_EQ(busy.inUse, std::vector<std::string>{"Pupils.dbf"});
        EXPECT_EQ(imports::test::storedWidth(path, "SURNAME", {}), 35);
    }
    const auto done = core::widenTextFields(dir.path(), core::DataModuleId::PupilData, {});
    EXPECT_EQ(done.converted, std::vector<std::string>{"Pupils.dbf"});
    dbf::Cursor c;
    c.open(path, {});
    ASSERT_TRUE(c.first());
    EXPECT_EQ(core::trimmedText(c, "SURNAME"), "SMITH");
    EXPECT_EQ(c.field("PUPIL_ID").asNumber(), 7);
    c.edit();
    c.setField("SURNAME", dbf::Value::text(kNames.front().surname));
    c.post();
    EXPECT_TRUE(c.check().empty());
}

}  // namespace
}  // namespace tarlo::imports::pupils::test
