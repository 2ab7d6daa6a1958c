// The file guard: what it refuses before reading (missing, not a file, over the limit), the
// encodings it reads, binary files it refuses, and the work folder gone on every way out or
// refused with the import's message.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "import/common/ImportFile.h"
#include "import/common/Importer.h"
#include "tests/import/ImportTestSupport.h"

namespace tarlo::imports {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::writeFile;

// Opened in binary so that line endings and marks reach the comparison byte for byte.
std::string readAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ImportFile, ReadsZoeAlikeFromEveryTextEncoding) {
    struct Case {
        const char *name;
        // The UTF-16 cases pass their length because the zero bytes would otherwise end the
        // literal early: 2 bytes of mark and 7 characters of 2 bytes make 16.
        std::string bytes;
        TextEncoding encoding;
    } cases[] = {
        {"UTF-8", "Zo\xC3\xAB,M\r\n", TextEncoding::Utf8},
        {"UTF-8 with BOM", "\xEF\xBB\xBFZo\xC3\xAB,M\r\n", TextEncoding::Utf8Bom},
        {"Windows-1252", "Zo\xEB,M\r\n", TextEncoding::Windows1252},
        {"UTF-16LE with BOM", std::string("\xFF\xFEZ\0o\0\xEB\0,\0M\0\r\0\n\0", 16), TextEncoding::Utf16LE},
        {"UTF-16BE with BOM", std::string("\xFE\xFF\0Z\0o\0\xEB\0,\0M\0\r\0\n", 16), TextEncoding::Utf16BE},
    };
    TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.file("in.csv"), c.bytes);
        // Made inside the loop, so each encoding gets its own work folder, removed at the end of
        // the pass.
        core::RunFolder work(dir.path(), "import");
        const TextCopy copy = copyImportTextFile(dir.file("in.csv"), 64, work);
        EXPECT_EQ(copy.encoding, c.encoding);
        EXPECT_EQ(readAll(copy.path), "Zo\xC3\xAB,M\r\n");
        // The reader that holds the text in memory must agree with the copying one on both
        // encoding and text. The expected text has no byte order mark, so decoding has to drop it.
        const TextInMemory held = readImportTextFile(dir.file("in.csv"), 64);
        EXPECT_EQ(held.encoding, c.encoding);
        EXPECT_EQ(held.text, "Zo\xC3\xAB,M\r\n");
        EXPECT_EQ(detectEncoding(c.bytes), c.encoding);
        EXPECT_EQ(decodeToUtf8(c.bytes, c.encoding), "Zo\xC3\xAB,M\r\n");
    }
    // The Windows-1252 letters of 0x80..0x9F are not Latin-1's controls.
    EXPECT_EQ(decodeToUtf8("\x80\x93", TextEncoding::Windows1252), "\xE2\x82\xAC\xE2\x80\x9C");
}

TEST(ImportFile, RefusesHostileFilesQuicklyWithAClearMessage) {
    TempDir dir;
    {
        // A sparse file of 100 MB: refused by its size, never read.
        std::ofstream(dir.file("sparse.csv")).close();
        // Extends the empty file to 104857600 bytes without writing them, which puts it over the
        // 64 MB limit used below.
        ASSERT_EQ(::truncate(dir.file("sparse.csv").c_str(), 100LL * 1024 * 1024), 0);
    }
    writeFile(dir.file("binary.csv"), std::string("PK\x03\x04\0\0\x08\0", 8) + std::string(5000, '\x01'));
    writeFile(dir.file("utf16-no-bom.csv"), std::string("U\0P\0N\0,\0A\0\r\0\n\0", 14));
    // After the mark and a Z comes DC00, the second half of a surrogate pair with no first half,
    // so the text can't be decoded although its mark is right.
    writeFile(dir.file("broken-utf16.csv"), std::string("\xFF\xFEZ\0\x00\xDC", 6));
    fs::create_directory(dir.file("folder.csv"));
    struct Case {
        std::string file;
        std::string message;
    } cases[] = {
        {"sparse.csv", "' is larger than 64 MB - process aborted."},
        {"binary.csv", "' is not a text file - process aborted."},
        {"utf16-no-bom.csv", "' is not a text file - process aborted."},
        {"broken-utf16.csv", "' is not a text file - process aborted."},
        {"folder.csv", "' is not a file that can be imported - process aborted."},
        {"missing.csv", "Cannot find file '"},
    };
    // Both ways of reading must refuse the same files with the same messages.
    for (const bool inMemory : {false, true})
        for (const auto &c : cases) {
            SCOPED_TRACE(c.file + (inMemory ? " held in memory" : " copied"));
            const auto start = std::chrono::steady_clock::now();
            // Declared outside the try because the folder object is destroyed before the handler
            // runs, and its path is still needed for the check at the end.
            std::string workPath;
            try {
                core::RunFolder work(dir.path(), "import");
                workPath = work.path();
                if (inMemory)
                    readImportTextFile(dir.file(c.file), 64);
                else
                    copyImportTextFile(dir.file(c.file), 64, work);
                ADD_FAILURE() << "accepted";
            } catch (const ImportError &e) {
                EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
                // The expected messages start after the path or stop before it, so the file's name
                // is looked for separately.
                EXPECT_NE(std::string(e.what()).find(c.file), std::string::npos) << e.what();
            }
            // The bound would catch a reader that went through the content of the large file
            // before refusing it.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
            EXPECT_FALSE(fs::exists(workPath)) << "the work folder outlived the import";
        }
}

TEST(ImportFile, TheLimitComesFromTarloIni) {
    TempDir dir;
    // There is no TARLO.INI yet, so the default applies. It applies again further down, where the
    // value is not a number.
    EXPECT_EQ(readImportFileLimitMb(dir.path()), kDefaultImportFileLimitMb);
    writeFile(dir.file("TARLO.INI"), "[TARLO]\r\nData Directory=/x\r\nImport File Limit=1\r\n");
    EXPECT_EQ(readImportFileLimitMb(dir.path()), 1u);
    writeFile(dir.file("TARLO.INI"), "[TARLO]\r\nImport File Limit=lots\r\n");
    EXPECT_EQ(readImportFileLimitMb(dir.path()), kDefaultImportFileLimitMb);

    writeFile(dir.file("two.csv"), std::string(2 * 1024 * 1024, 'a'));
    try {
        checkImportFile(dir.file("two.csv"), 1);
        ADD_FAILURE() << "accepted";
    } catch (const ImportError &e) {
        EXPECT_EQ(std::string(e.what()), "The file '" + dir.file("two.csv") + "' is larger than 1 MB - process aborted.");
    }
    // The limit itself is allowed: 2 MB is refused at 1 and accepted at 2. The result is the
    // file's size in bytes.
    EXPECT_EQ(checkImportFile(dir.file("two.csv"), 2), 2u * 1024 * 1024);
}

TEST(ImportFile, CancelLeavesNothingInTheWorkingFolderAndTheFileUntouched) {
    // The source has its own folder, so an empty temp folder afterwards means that nothing of the
    // import was left there.
    TempDir temp, source;
    std::string text;
    // About 1.8 MB of text: well under the limit, yet long enough for the cancel to be asked more
    // than once.
    for (int i = 0; i < 100000; ++i) text += "A" + std::to_string(i) + ",Smith,Ann\r\n";
    writeFile(source.file("big.csv"), text);
    const auto before = fs::last_write_time(source.file("big.csv"));
    int asked = 0;
    try {
        core::RunFolder work(temp.path(), "import");
        // The first question is answered no and the second yes, so the cancel arrives when the
        // copy is already under way. The counter must go back to 0 before the second reader is
        // tried.
        copyImportTextFile(source.file("big.csv"), 64, work, [&asked] { return ++asked > 1; });
        ADD_FAILURE() << "not cancelled";
    } catch (const ImportCancelled &) {
    }
    EXPECT_TRUE(fs::is_empty(temp.path()));
    asked = 0;
    EXPECT_THROW(readImportTextFile(source.file("big.csv"), 64, [&asked] { return ++asked > 1; }), ImportCancelled);
    EXPECT_TRUE(fs::is_empty(temp.path()));
    EXPECT_EQ(readAll(source.file("big.csv")), text);
    // Equal bytes alone would not show a rewrite with the same content; the time stamp does.
    EXPECT_EQ(fs::last_write_time(source.file("big.csv")), before);
    // Read whole, past the first chunk, when nobody cancels.
    EXPECT_EQ(readImportTextFile(source.file("big.csv"), 64).text, text);
}

TEST(ImportFile, AWorkFolderThatCannotBeMadeStopsTheImportWithItsMessage) {
    TempDir temp;
    const struct {
        std::string tempFolder;
        std::string message;
    } cases[] = {
        {"", "This computer has no working folder for the import - process aborted."},
        {temp.file("gone"), "Cannot create a working folder in " + temp.file("gone") + ": "},
    };
    for (const auto &c : cases) {
        // Building the run state does not fail on a bad folder. The folder is made on the first
        // call of work(), which is where the error comes from.
        ImportRunState run(c.tempFolder, 64);
        try {
            run.work();
            ADD_FAILURE() << "made " << c.tempFolder;
        } catch (const ImportError &e) {
            // rfind from position 0 tests for a prefix. In the second case the text between prefix
            // and ending is the system's own reason, so only the two ends are compared.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
            EXPECT_TRUE(std::string(e.what()).ends_with(" - process aborted.")) << e.what();
        }
        EXPECT_FALSE(run.hasWorkFolder());
    }
}

TEST(ImportFile, IdentityTextsThatASpreadsheetWouldRun) {
    // An empty result means the text is accepted; otherwise it holds the reason. The first
    // character decides these cases. A lone hyphen passes, as does one inside a name.
    for (const char *bad : {"=HYPERLINK(\"http://x\",\"a\")", "+44", "@SUM(A1)", "\tSmith"})
        EXPECT_FALSE(identityTextFault(bad).empty()) << bad;
    for (const char *good : {"Smith", "O'Brien", "-", "Smith-Jones", "", "Zoë"})
        EXPECT_TRUE(identityTextFault(good).empty()) << good;
}

// Every import message quotes a file's value through one routine: whole up to 40 characters (not
// bytes), else cut there with its length; what would break the message's line is escaped.
TEST(ImportFile, AValueIsQuotedShortlyWithItsLength) {
    const std::string forty(40, 'a');
    std::string greek;
    for (int i = 0; i < 41; ++i) greek += "\xCE\xB1";  // 41 alphas, 82 bytes
    struct Case {
        // quotedValue puts the cut mark inside the apostrophes and the length after them;
        // shownValue gives the same text without apostrophes.
        std::string value, quoted, shown;
    };
    // The alphas show that characters are counted: the cut falls after 40 of them, which is 80
    // bytes, and the length given is 41, not 82. FF FE is not valid UTF-8, so each byte is
    // escaped.
    const Case cases[] = {
        {"Smith", "'Smith'", "Smith"},
        {"", "''", ""},
        {forty, "'" + forty + "'", forty},
        {forty + "b", "'" + forty + "...' (41 characters)", forty + "... (41 characters)"},
        {greek, "'" + greek.substr(0, 80) + "...' (41 characters)", greek.substr(0, 80) + "... (41 characters)"},
        {"a\r\nb", "'a\\x0D\\x0Ab'", "a\\x0D\\x0Ab"},
        {"\xFF\xFE", "'\\xFF\\xFE'", "\\xFF\\xFE"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(quotedValue(c.value), c.quoted) << c.value;
        EXPECT_EQ(shownValue(c.value), c.shown) << c.value;
    }
    const std::string huge(10u << 20, 'J');
    EXPECT_EQ(quotedValue(huge), "'" + std::string(40, 'J') + "...' (10485760 characters)");
    // The '=' takes one of the 40 places shown, leaving 39 for the letters, and raises the length
    // to 10485761.
    EXPECT_EQ(identityTextFault("=" + huge).rfind("the value '=" + std::string(39, 'J') +
                                                      "...' (10485761 characters) begins with '='",
                                                  0),
              0u);
}

}  // namespace
}  // namespace tarlo::imports
