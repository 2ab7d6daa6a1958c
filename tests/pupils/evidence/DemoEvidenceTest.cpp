// The demo tool's evidence items: stored by the evidence code in a School tree, read back with
// python3-dbf and ImageMagick.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "tests/core/dbf/support/TempDir.h"
#include "tests/support/Command.h"
#include "tools/tarlo-mkdemo/DemoEvidence.h"
#include "tools/tarlo-mkdemo/DemoTree.h"
#include "TarloTestPaths.h"

namespace tarlo::mkdemo {
namespace {

namespace fs = std::filesystem;

using tarlo::test::runCommand;

// Returns bare file names, sorted, because a directory iterator gives its entries in no fixed
// order. The iterator throws when the folder is absent, so a call also proves that the folder was
// made.
std::set<std::string> filesIn(const fs::path &folder) {
    std::set<std::string> out;
    for (const auto &e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
    return out;
}

TEST(DemoEvidenceTest, SchoolTreesGetPicturesASoundADocumentAndAMissingFile) {
    dbf::test::TempDir dir;
    DemoOptions o;
    o.outDir = dir.path();
    o.pupils = 12;
    o.historyYears = 1;
    o.password.clear();
    writeDemoTree(o, writeDemoEvidence);

    // Ids run from 1 to 6, but 9991234_6.jpg is in neither listing although its row is checked
    // further down: that is the missing file.
    EXPECT_EQ(filesIn(dir.file("Evidence")), (std::set<std::string>{"9991234_1.jpg", "9991234_2.jpg", "9991234_3.jpg",
                                                                    "9991234_4.wav", "9991234_5.rtf"}));
    EXPECT_EQ(filesIn(dir.file("Thumbnails")),
              (std::set<std::string>{"9991234_1.bmp", "9991234_2.bmp", "9991234_3.bmp"}));
    EXPECT_EQ(runCommand("identify -format '%w %h' '" + dir.file("Evidence/9991234_1.jpg") + "'"), "800 600");
    // The second picture stands upright, so its longer side, the height, gets the 60 pixels and
    // the width becomes 45.
    EXPECT_EQ(runCommand("identify -format '%w %h' '" + dir.file("Thumbnails/9991234_2.bmp") + "'"), "45 60");

    const std::string rows =
        runCommand(std::string(TARLO_SYSTEM_PYTHON) +
                   " -c \"import dbf, sys\n"
                   "t = dbf.Table(sys.argv[1]); t.open()\n"
                   "for r in t: print(r.filename.strip(), r.thumbnail.strip(), r.summary.strip(), r.year, "
                   "r.data, r.reading)\" '" +
                   dir.file("Data/PPD/EVIDENCE.DBF") + "' 2>&1");
    // Six items give eight rows, since the first picture has three. The sound and the document
    // have no thumbnail, which leaves two spaces in a row where print separates the empty text.
    EXPECT_EQ(rows, "9991234_1.jpg 9991234_1.bmp Farm visit 2011 False False\n"
                    "9991234_1.jpg 9991234_1.bmp Farm visit 2011 False False\n"
                    "9991234_1.jpg 9991234_1.bmp Farm visit 2011 False False\n"
                    "9991234_2.jpg 9991234_2.bmp Painting 2011 False False\n"
                    "9991234_3.jpg 9991234_3.bmp Counting beads 2011 True False\n"
                    "9991234_4.wav  Class song 2011 False False\n"
                    "9991234_5.rtf  Reading record 2011 False True\n"
                    "9991234_6.jpg 9991234_6.bmp Sports day 2011 False False\n");
    // The counter holds the last id given out, 6, not the next free one. The line end comes from
    // Python's print; identify with a format adds none.
    EXPECT_EQ(runCommand(std::string(TARLO_SYSTEM_PYTHON) +
                         " -c \"import dbf, sys\n"
                         "t = dbf.Table(sys.argv[1]); t.open()\n"
                         "print(int(t[0].next_id))\" '" +
                         dir.file("Data/SET/Counter.dbf") + "'"),
              "6\n");

    // Other installation types get none.
    dbf::test::TempDir la;
    // The other options stay as set above, so the installation type is the only setting besides
    // the folder that differs. The folder must still exist, as is_empty throws on a missing path.
    o.outDir = la.path();
    o.type = InstallType::La;
    writeDemoTree(o, writeDemoEvidence);
    EXPECT_TRUE(fs::is_empty(la.file("Evidence")));
}

}  // namespace
}  // namespace tarlo::mkdemo
