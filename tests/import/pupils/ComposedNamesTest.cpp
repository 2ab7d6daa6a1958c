// Names given in decomposed form (a letter, then its combining marks) are composed wherever text
// enters: a CSV or XML import stores them composed, and an older tree that holds them decomposed
// is composed once, its index rebuilt, so that the surname search finds them and another DBF
// reader (python3-dbf) reads them composed.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>

#include "core/base/CursorReading.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/maintenance/TextComposition.h"
#include "core/modules/CatalogueSchema.h"
#include "import/common/CsvReader.h"
#include "import/common/XmlScanner.h"
#include "tests/import/ImportTestSupport.h"

namespace tarlo::imports::test {
namespace {

const std::string kDecomposed = "LE\u0302\u0300-BU\u0300I";  // as some systems write LỀ-BÙI
const std::string kComposed = "L\u1EC0-B\u00D9I";

TEST(ComposedNames, ImportedCellsAndElementsAreComposed) {
    std::istringstream csv("UPN,SURNAME\r\nA123,\"" + kDecomposed + "\"\r\nB456," + kDecomposed + "\r\n");
    CsvReader reader(csv);
    std::vector<std::string> cells;
    ASSERT_TRUE(reader.next(cells));
    for (int row = 0; row < 2; ++row) {
        ASSERT_TRUE(reader.next(cells));
        ASSERT_EQ(cells.size(), 2u);
        EXPECT_EQ(cells[1], kComposed) << "CSV row " << row + 1;
    }
    // The scanner reads the document in place: it outlives the scanner.
    const std::string document =
        "<Pupil Surname=\"" + kDecomposed + "\"><Forename>E\u0301lodie</Forename></Pupil>";
    XmlScanner xml(document, "The file");
    ASSERT_EQ(xml.next(), XmlScanner::Token::StartElement);
    EXPECT_EQ(xml.decodedAttribute("Surname"), kComposed);
    ASSERT_EQ(xml.next(), XmlScanner::Token::StartElement);
    std::string forename;
    xml.appendElementText(forename);
    EXPECT_EQ(forename, "\u00C9lodie");
}

TEST(ComposedNames, AnOlderTreeIsComposedOnceAndTheSearchFindsTheName) {
    const TempDir dir;
    const core::TableDecl &pupils = *core::findTableByFile("Pupils.dbf", core::DataModuleId::PupilData);
    const std::string path = dir.path() + "/Pupils.dbf";
    dbf::Cursor::create(path, core::engineFields(pupils), core::engineTags(pupils), {});
    {
        dbf::Cursor c;
        c.open(path, {});
        for (const auto &[id, surname] : {std::pair{1, std::string("LEWIS")}, std::pair{2, kDecomposed},
                                          std::pair{3, std::string("LI")}}) {
            c.append();
            c.setField("SURNAME", dbf::Value::text(surname));
            c.setField("PUPIL_ID", dbf::Value::number(id));
            c.post();
        }
    }
    ASSERT_TRUE(core::needsComposing(path, {}));
    {
        // Open elsewhere: left as it is, and named.
        dbf::Cursor open;
        open.open(path, {});
        const auto busy = core::composeTextFields(dir.path(), core::DataModuleId::PupilData, {});
        EXPECT_EQ(busy.inUse, std::vector<std::string>{"Pupils.dbf"});
    }
    const auto done = core::composeTextFields(dir.path(), core::DataModuleId::PupilData, {});
    EXPECT_EQ(done.converted, std::vector<std::string>{"Pupils.dbf"});
    EXPECT_FALSE(core::needsComposing(path, {}));
    EXPECT_TRUE(core::composeTextFields(dir.path(), core::DataModuleId::PupilData, {}).converted.empty())
        << "once only";

    // The index over the names is made anew over the composed text.
    dbf::Cursor c;
    dbf::CursorOptions options;
    options.tags = core::engineTags(pupils);
    c.open(path, options);
    EXPECT_TRUE(c.check().empty());
    c.setOrder({});
    std::vector<std::string> names;
    for (c.first(); !c.eof(); c.next()) names.push_back(core::trimmedText(c, "SURNAME"));
    EXPECT_EQ(names, (std::vector<std::string>{"LEWIS", kComposed, "LI"})) << "every record kept, in its order";
    // Another reader sees the composed name.
    const auto rows = peerRows(path);
    bool peer = false;
    for (const std::string &r : rows) peer = peer || r.find(kComposed) != std::string::npos;
    EXPECT_TRUE(peer) << "python3-dbf reads the composed name";
}

// The mark the start leaves: a table unchanged since it was found composed is not read again (its
// records are not opened), while one written since behind the mark (by an older program, which
// stores a name as given) or put back from an older backup is read and composed. A table written
// within the file system's time grain of the check is read again at the next start.
TEST(ComposedNames, TheMarkSparesTheUnchangedTablesAndNotOneWrittenSince) {
    namespace fs = std::filesystem;
    const TempDir dir;
    const std::string folder = dir.path() + "/Data/PPD";
    fs::create_directories(folder);
    fs::create_directories(dir.path() + "/Data/LCK");  // where a tree keeps its marks
    const auto make = [&](const char *file, const std::string &surname) {
        const core::TableDecl &decl = *core::findTableByFile(file, core::DataModuleId::PupilData);
        const std::string path = folder + "/" + file;
        dbf::Cursor::create(path, core::engineFields(decl), core::engineTags(decl), {});
        dbf::Cursor c;
        c.open(path, {});
        c.append();
        c.setField("SURNAME", dbf::Value::text(surname));
        c.setField("PUPIL_ID", dbf::Value::number(1));
        c.post();
        return path;
    };
    const std::string pupils = make("Pupils.dbf", "LEWIS");
    const std::string year = make("2011.dbf", kDecomposed);
    // The tables as a tree holds them that nobody has written to for a while.
    const auto lastWrittenAgo = [](const std::string &path, std::chrono::minutes ago) {
        fs::last_write_time(path, fs::file_time_type::clock::now() - ago);
    };
    const auto leftAlone = [&] {
        for (const std::string &path : {pupils, year}) lastWrittenAgo(path, std::chrono::minutes(60));
    };
    leftAlone();
    // The copy an older backup holds of the year's table, taken before it was composed.
    const std::string older = dir.path() + "/2011-older.dbf";
    fs::copy_file(year, older);

    core::ComposedTables mark;
    const auto start = [&] {
        const core::ComposedTables known = mark;
        mark.clear();
        const core::CompositionMark m{dir.path(), &known, &mark};
        return core::composeTextFields(folder, core::DataModuleId::PupilData, {}, &m);
    };
    const auto first = start();
    EXPECT_EQ(first.read.size(), 2u) << "the first start reads both";
    EXPECT_EQ(first.converted, std::vector<std::string>{"2011.dbf"});
    EXPECT_EQ(mark.count("Data/PPD/Pupils.dbf"), 1u) << "found composed";
    EXPECT_EQ(mark.count("Data/PPD/2011.dbf"), 0u) << "just rewritten: read again next time";
    ASSERT_TRUE(core::writeComposedTables(dir.path(), mark));
    EXPECT_EQ(core::readComposedTables(dir.path()), mark) << "the mark read back as written";

    EXPECT_EQ(start().read, std::vector<std::string>{"2011.dbf"}) << "only the table written just now";
    lastWrittenAgo(year, std::chrono::minutes(60));
    EXPECT_EQ(start().read, std::vector<std::string>{"2011.dbf"});
    EXPECT_EQ(mark.size(), 2u) << "both marked once left alone";
    EXPECT_TRUE(start().read.empty()) << "a later start reads no record";

    // An older program stores a forename as given into the pupils table, and the year's table is
    // put back from the older backup with the time the backup kept.
    {
        dbf::Cursor c;
        c.open(pupils, {});
        ASSERT_TRUE(c.first());
        c.edit();
        c.setField("FORENAME", dbf::Value::text("E\u0301lodie"));
        c.post();
    }
    fs::copy_file(older, year, fs::copy_options::overwrite_existing);
    lastWrittenAgo(pupils, std::chrono::minutes(30));
    lastWrittenAgo(year, std::chrono::minutes(180));
    ASSERT_TRUE(core::needsComposing(year, {}));
    ASSERT_TRUE(core::needsComposing(pupils, {}));

    const auto later = start();
    EXPECT_EQ(later.read.size(), 2u) << "both changed behind the mark";
    EXPECT_EQ(later.converted, (std::vector<std::string>{"2011.dbf", "Pupils.dbf"}));
    EXPECT_FALSE(core::needsComposing(pupils, {}));
    EXPECT_FALSE(core::needsComposing(year, {}));
}

}  // namespace
}  // namespace tarlo::imports::test
