// Names given in decomposed form (a letter, then its combining marks) are composed wherever text
// enters: a CSV or XML import stores them composed, and an older tree that holds them decomposed
// is composed once, its index rebuilt, so that the surname search finds them and another DBF
// reader (python3-dbf) reads them composed.

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tarlo::imports::test
