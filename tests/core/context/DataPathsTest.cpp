/*
 * Runs ReadDataDirectory against real INI files and data trees on disk, and checks the returned
 * flag, the message and the paths left in the AppContext. Each row of kCases describes one
 * situation, and the parameterised test turns it into a fresh Sandbox: first the tree, then the
 * INI, then the context and the call, since both must be on disk before ReadDataDirectory looks
 * for them. The separate tests build situations a row cannot describe, such as an INI folder apart
 * from the program folder or a changed working directory. The last tests check how GetFileVersion
 * reads the VERSION file beside a program.
 */
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/DataPaths.h"
#include "tests/core/context/ContextTestSupport.h"

namespace tarlo::core::test {
namespace {

namespace fs = std::filesystem;

// The messages are compared as whole texts, so a changed blank or \r fails a case. Where {root}
// stands in one, replaced() first fills in the data root of that case's sandbox.
const std::string kNoIni = "The TARLO.INI file cannot be found.";
const std::string kNoRoot = "No TARLO data directory is specified in the TARLO.INI file.";
const std::string kReadError = "A problem occurred trying to read the file TARLO.INI.";
const std::string kMissing = "The TARLO data directory specified in the TARLO.INI file,\r\r{root}\r\rcannot be found.";
const std::string kDamaged =
    "Either the TARLO data directory specified in your TARLO.INI file\r\r{root}\r\ris incorrect, or your TARLO "
    "installation is damaged.";
// Expected for three different causes: a LocalSettings.dbf that is no table, one that cannot be
// opened, and one whose password differs from the INI's. The text names no root, so it is the same
// for all of them.
const std::string kPrivileges =
    "Please ensure that you have sufficient network privileges to access TARLO.\r\rIn order to access TARLO, you "
    "will need 'Read', 'Write' and 'Create' privileges on the TARLO database directory and all sub-directories."
    "\r\rPlease contact your network administrator to request the required privileges be granted to your network "
    "account.";
const std::string kTooLong =
    "The length of the path to which your TARLO data files have been installed,\r\r{root}\r\rexceeds TARLO's "
    "maximum allowable path length of 88 characters.\r\rIf your TARLO installation has just been manually moved to "
    "a location other than that to which it was originally installed, please select a new location for your TARLO "
    "database files whose path is no longer than 88 characters and update the 'Data Directory' entry in your "
    "TARLO.INI file accordingly.";

// The search resumes behind the inserted text, so a replacement that itself contains the searched
// text is not expanded again. The searched text must not be empty: it would be found at each new
// position and the loop would not end.
std::string replaced(std::string text, const std::string &what, const std::string &with) {
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// FolderOnly has Data/SET but no LocalSettings.dbf in it; NotADbf has a plain text under that
// name; Unreadable has a real tree whose LocalSettings.dbf has lost its file modes.
enum class Tree { None, FolderOnly, Valid, NotADbf, Unreadable };

// The defaults describe a valid tree that is found, so a row names only what differs. Designated
// initialisers must keep the order of these fields. The pointers from c_str() stay valid because
// the message strings are constants defined earlier at namespace scope.
struct Case {
    const char *name;
    const char *ini;              // "{root}" stands for the data root; nullptr: no INI file
    // Ignored when rootLength is above 0, because the root is then built by rootOfLength().
    const char *treeAt = "data";  // where the tree lies, below the sandbox
    Tree tree = Tree::Valid;
    int rootLength = 0;              // > 0: the tree lies at a root of exactly this many characters
    const char *expected = nullptr;  // the message ("{root}" as above); nullptr: success
    const char *iniName = "TARLO.INI";
    // Used for Tree::Valid only. The rows without a Table Password entry expect success with this
    // default, and TablePasswordOtherThanTheTables expects a refusal because its INI names another
    // one.
    const char *treePassword = "k#r#vbo";
    const char *previous = "";  // PreviousInstallDirectory after success
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Failures then show the row's name instead of the bytes of the struct.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

// The first two rows fix the length limit from both sides: a root of 88 characters is accepted,
// one of 89 is refused. Relative roots are expected to resolve against the program folder, so "."
// with the tree at app gives the app folder itself. A failure row must name its exact message,
// since a null expected means success.
const Case kCases[] = {
    {.name = "RootOf88Characters", .ini = "[TARLO]\nData Directory={root}\n", .rootLength = 88},
    {.name = "RootOf89Characters",
     .ini = "[TARLO]\nData Directory={root}\n",
     .rootLength = 89,
     .expected = kTooLong.c_str()},
    {.name = "DotIsTheProgramFolder", .ini = "[TARLO]\nData Directory=.\n", .treeAt = "app"},
    {.name = "RelativeRootBelowTheProgramFolder",
     .ini = "[TARLO]\nData Directory=tree/data\n",
     .treeAt = "app/tree/data"},
    {.name = "TrailingSeparatorDropped", .ini = "[TARLO]\nData Directory={root}/\n"},
    {.name = "BlanksAroundTheRootTrimmed", .ini = "[TARLO]\nData Directory =   {root}   \n"},
    {.name = "SectionsAndKeysIgnoreCase", .ini = "[tarlo]\ndata DIRECTORY={root}\n"},
    {.name = "LowerCaseIniFileFound", .ini = "[TARLO]\nData Directory={root}\n", .iniName = "tarlo.ini"},
    {.name = "PreviousInstallationRead",
     .ini = "[TARLO 2009]\nDirectory=/srv/tarlo2009\n[TARLO]\nData Directory={root}\n",
     .previous = "/srv/tarlo2009"},
    {.name = "NoIniFile", .ini = nullptr, .expected = kNoIni.c_str()},
    {.name = "EmptyKey", .ini = "[TARLO]\nData Directory=\n", .expected = kNoRoot.c_str()},
    {.name = "NoTarloSection", .ini = "[TARLO 2009]\nDirectory=/srv/tarlo2009\n", .expected = kNoRoot.c_str()},
    {.name = "MissingRoot",
     .ini = "[TARLO]\nData Directory={root}\n",
     .tree = Tree::None,
     .expected = kMissing.c_str()},
    {.name = "NoLocalSettings",
     .ini = "[TARLO]\nData Directory={root}\n",
     .tree = Tree::FolderOnly,
     .expected = kDamaged.c_str()},
    {.name = "LocalSettingsNotATable",
     .ini = "[TARLO]\nData Directory={root}\n",
     .tree = Tree::NotADbf,
     .expected = kPrivileges.c_str()},
    {.name = "LocalSettingsUnreadable",
     .ini = "[TARLO]\nData Directory={root}\n",
     .tree = Tree::Unreadable,
     .expected = kPrivileges.c_str()},
    {.name = "TablePasswordFromIni",
     .ini = "[TARLO]\nData Directory={root}\nTable Password=s3cret\n",
     .treePassword = "s3cret"},
    {.name = "TablePasswordOtherThanTheTables",
     .ini = "[TARLO]\nData Directory={root}\nTable Password=s3cret\n",
     .expected = kPrivileges.c_str()},
};

class ReadDataDirectoryTest : public ::testing::TestWithParam<Case> {};

// A folder below the sandbox whose full path has exactly `length` characters.
std::string rootOfLength(const Sandbox &box, int length) {
    // The sandbox path with its slash must be no longer than the wanted length, or the unsigned
    // subtraction below wraps to a huge count. With a base of 30 characters, a length of 88 adds
    // 58 letters.
    const std::string base = box.path() + "/";
    return base + std::string(static_cast<std::size_t>(length) - base.size(), 'r');
}

TEST_P(ReadDataDirectoryTest, SetsThePathsOrGivesTheReason) {
    const Case &c = GetParam();
    Sandbox box;
    const std::string root = c.rootLength > 0 ? rootOfLength(box, c.rootLength) : box.at(c.treeAt);
    // Checks the helper first: one character more or less would move a case to the other side of
    // the 88 limit.
    ASSERT_TRUE(c.rootLength == 0 || root.size() == static_cast<std::size_t>(c.rootLength));
    switch (c.tree) {
    case Tree::None: break;
    case Tree::FolderOnly: fs::create_directories(root + "/Data/SET"); break;
    case Tree::Valid: makeTree(root, c.treePassword); break;
    // The file exists and can be read, so this case shows that its presence alone is not enough.
    case Tree::NotADbf: writeFile(root + "/Data/SET/LocalSettings.dbf", "[TARLO]\nnot a table\n"); break;
    case Tree::Unreadable:
        makeTree(root);
        ::chmod((root + "/Data/SET/LocalSettings.dbf").c_str(), 0);
        // Mode 0 does not stop a privileged user. If the file still opens, the refusal cannot be
        // provoked, so the case is skipped instead of failing.
        if (FILE *f = std::fopen((root + "/Data/SET/LocalSettings.dbf").c_str(), "rb")) {
            std::fclose(f);
            GTEST_SKIP() << "file modes do not bind this user (root); LocalSettingsNotATable covers the refusal";
        }
        break;
    }
    // A null ini writes nothing, which is the NoIniFile case.
    if (c.ini) writeFile(box.app() + "/" + c.iniName, replaced(c.ini, "{root}", root));

    AppContext ctx(box.app());
    // Stale values make the two last checks meaningful: on success and on failure alike, the call
    // must overwrite both fields.
    ctx.folders.DataDirectory = ctx.folders.PreviousInstallDirectory = "left over";
    std::string message;
    const bool ok = ReadDataDirectory(ctx, message);

    if (c.expected) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(message, replaced(c.expected, "{root}", root));
    } else {
        EXPECT_TRUE(ok) << message;
        // Compares with the plain root, so rows with a trailing slash, surrounding blanks or a
        // relative path also prove that the value was normalised.
        EXPECT_EQ(ctx.folders.DataDirectory, root);
        EXPECT_EQ(ctx.folders.PreviousInstallDirectory, c.previous);
        // Database paths end in a slash, while DataDirectory does not.
        EXPECT_EQ(ctx.dmSettings.databasePath(), root + "/Data/SET/");
        EXPECT_FALSE(ctx.dmSettings.taLocalSettings.isOpen()) << "the access test closes what it opened";
    }
    EXPECT_NE(ctx.folders.DataDirectory, "left over");
    EXPECT_NE(ctx.folders.PreviousInstallDirectory, "left over");
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ReadDataDirectoryTest, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ReadDataDirectory, EveryPathHasOneSeparatorBetweenParts) {
    Sandbox box;
    const std::string root = box.at("data");
    makeTree(root);
    // Two trailing slashes must both vanish, or the joined paths below would contain an empty
    // part.
    writeIni(box.app(), root + "//");
    AppContext ctx(box.app());
    std::string message;
    ASSERT_TRUE(ReadDataDirectory(ctx, message)) << message;

    ASSERT_EQ(ctx.folders.DataDirectory, root);
    for (DataModule *m : ctx.dataModules()) {
        // An empty result marks a module that has no folder in the data tree; its path must stay
        // empty. Otherwise a folder of Data/SET must give the root followed by /Data/SET/.
        const auto folder = dataFolder(m->id());
        if (!folder) {
            EXPECT_EQ(m->databasePath(), "") << m->className() << " lies in the computer's own folder";
            continue;
        }
        EXPECT_EQ(m->databasePath(), root + "/" + std::string(*folder) + "/") << m->className();
    }
    // The first member is a reference, so the table reads the context's own strings. Unlike the
    // database paths, these folders carry no trailing slash.
    const std::pair<const std::string &, const char *> folders[] = {
        {ctx.folders.EvidenceFolder, "Evidence"}, {ctx.folders.ThumbnailsFolder, "Thumbnails"},
        {ctx.folders.BackupsFolder, "Backups"},   {ctx.folders.SavedReportsFolder, "Saved reports"},
        {ctx.folders.InboxFolder, "Inbox"},       {ctx.folders.OutboxFolder, "Outbox"},
        {ctx.folders.ArchiveFolder, "Archive"},   {ctx.folders.SupportFolder, "Support"}};
    for (const auto &[value, name] : folders) EXPECT_EQ(value, root + "/" + name);
}

TEST(ReadDataDirectory, UnreadableIniGivesTheReadMessage) {
    Sandbox box;
    makeTree(box.at("data"));
    // The INI and the tree are both valid, so the file mode set next is the only cause of the
    // refusal.
    writeIni(box.app(), box.at("data"));
    ::chmod((box.app() + "/TARLO.INI").c_str(), 0);
    if (FILE *f = std::fopen((box.app() + "/TARLO.INI").c_str(), "rb")) {
        std::fclose(f);
        GTEST_SKIP() << "file modes do not bind this user (root)";
    }
    AppContext ctx(box.app());
    std::string message;
    EXPECT_FALSE(ReadDataDirectory(ctx, message));
    EXPECT_EQ(message, kReadError);
}

TEST(ReadDataDirectory, IniFolderNamedLikeTheFileGivesTheReadMessage) {
    Sandbox box;
    // Something with the INI's name exists but cannot be read as a file, so the read message is
    // due and not the one for a missing INI. This needs no file modes and so also runs for root.
    fs::create_directories(box.app() + "/TARLO.INI");
    AppContext ctx(box.app());
    std::string message;
    EXPECT_FALSE(ReadDataDirectory(ctx, message));
    EXPECT_EQ(message, kReadError);
}

// A developer's run starts the program in a data tree's folder whose TARLO.INI names the tree:
// the tree comes from that INI, the program folder stays where the program lies.
TEST(ReadDataDirectory, IniInTheStartFolderNamesTheTreeAndLeavesTheProgramFolder) {
    Sandbox box;
    const std::string tree = box.at("tree");
    makeTree(tree);
    // The dot must resolve against the folder of the INI, not the program folder; otherwise
    // DataDirectory would be the app folder.
    writeIni(tree, ".");
    writeIni(box.app(), box.at("elsewhere"));  // never read: the INI's folder was given
    AppContext ctx(box.app(), tree);
    std::string message;
    ASSERT_TRUE(ReadDataDirectory(ctx, message)) << message;
    EXPECT_EQ(ctx.folders.DataDirectory, tree);
    EXPECT_EQ(ctx.folders.AppDirectory, box.app());
    EXPECT_EQ(ctx.folders.IniDirectory, tree);
}

TEST(ProgramContext, TheProgramFolderIsWhereTheProgramLiesWhateverFolderItStartsIn) {
    Sandbox box;
    writeIni(box.app(), ".");
    // The working directory belongs to the whole process, so it is put back before the checks and
    // before the sandbox goes away.
    const fs::path before = fs::current_path();
    fs::current_path(box.app());
    const std::unique_ptr<AppContext> ctx = makeProgramContext();
    fs::current_path(before);
    // On Linux this link names the running test binary, which lies outside the sandbox, so the
    // program folder cannot have come from the working directory.
    EXPECT_EQ(ctx->folders.AppDirectory, fs::read_symlink("/proc/self/exe").parent_path().string());
    // Both sides are made canonical because the sandbox path may run through symbolic links that
    // the working directory has already resolved.
    EXPECT_EQ(fs::canonical(ctx->folders.IniDirectory), fs::canonical(box.app()));
}

TEST(GetFileVersion, TheVersionFileBesideTheProgramGivesIt) {
    struct VersionCase {
        // Rows that stop early take the defaults, so they expect a refusal. NoProgram has a good
        // VERSION file and is still refused.
        const char *name;
        const char *versionFile;  // nullptr: none beside the program
        bool program = true;      // the program file itself exists
        bool expected = false;
        // Each number must fit 16 bits: 65535 is the largest accepted, and 65536 must be refused,
        // not wrapped to 0.
        std::uint16_t words[4] = {};
    };
    const VersionCase cases[] = {
        {"FourNumbers", "2.6.0.0\n", true, true, {2, 6, 0, 0}},
        {"WithoutNewLineLargestWords", "65535.1.22.333", true, true, {65535, 1, 22, 333}},
        {"WindowsLineEnd", "1.2.3.4\r\n", true, true, {1, 2, 3, 4}},
        {"NoVersionFile", nullptr},
        {"NoProgram", "2.6.0.0\n", false},
        {"ThreeNumbers", "2.6.0\n"},
        {"FiveNumbers", "2.6.0.0.1\n"},
        {"WordTooLarge", "65536.0.0.0\n"},
        {"NotANumber", "2.x.0.0\n"},
        {"Empty", ""},
    };
    for (const VersionCase &c : cases) {
        // A new sandbox for each row keeps an earlier VERSION file from being found by the next.
        Sandbox box;
        if (c.program) writeFile(box.at("Tarlo"), "program");
        if (c.versionFile) writeFile(box.at("VERSION"), c.versionFile);
        // None of the expected words is 7, so an output that was not written shows. On refusal all
        // four must still add up to 28.
        std::uint16_t major = 7, minor = 7, release = 7, build = 7;
        EXPECT_EQ(GetFileVersion(box.at("Tarlo"), major, minor, release, build), c.expected) << c.name;
        if (c.expected) {
            EXPECT_EQ(major, c.words[0]) << c.name;
            EXPECT_EQ(minor, c.words[1]) << c.name;
            EXPECT_EQ(release, c.words[2]) << c.name;
            EXPECT_EQ(build, c.words[3]) << c.name;
        } else {
            EXPECT_EQ(major + minor + release + build, 28) << c.name << ": outputs unchanged";
        }
    }
}

TEST(GetFileVersion, TheBuiltProgramsCarryTheBuildVersion) {
    std::uint16_t major = 7, minor = 7, release = 7, build = 7;
    ASSERT_TRUE(GetFileVersion(TARLO_TEST_PROGRAM_DIR "/Tarlo", major, minor, release, build));
    EXPECT_EQ(major, TARLO_TEST_VERSION_MAJOR);
    EXPECT_EQ(minor, TARLO_TEST_VERSION_MINOR);
    EXPECT_EQ(release, TARLO_TEST_VERSION_PATCH);
    // The build supplies three numbers, so the fourth is expected to be 0, and the text below ends
    // in .0 accordingly.
    EXPECT_EQ(build, 0);
    // The same four numbers as the text the about box shows and the splash picture was drawn with.
    EXPECT_EQ(ProgramVersionText(), std::to_string(TARLO_TEST_VERSION_MAJOR) + "." +
                                        std::to_string(TARLO_TEST_VERSION_MINOR) + "." +
                                        std::to_string(TARLO_TEST_VERSION_PATCH) + ".0");
    EXPECT_EQ(ProgramVersionText(), TARLO_TEST_VERSION_TEXT);
}

}  // namespace
}  // namespace tarlo::core::test
