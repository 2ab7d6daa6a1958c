// The LA's export for the Vorn module and the Vorn installation's import of it: the archive's
// entries, identifiers and rows read back; identifiers that would clash refused; the import
// replacing exactly the LA's records (a pupil no longer exported deleted and the tables packed),
// the question for an archive older than the last one imported, hostile archives refused.
#include <gtest/gtest.h>

#include "core/audit/ImportLog.h"
#include "core/dbf/cursor/Cursor.h"
#include "export/returns/ExportContext.h"
#include "export/returns/VornExport.h"
#include "import/returns/ReturnsContext.h"
#include "import/returns/LaReturnImport.h"
#include "tests/import/returns/ReturnImportFixture.h"
#include "tests/settings/SettingsFixture.h"

namespace tarlo::imports::returns::test {
namespace {

using ui::Button;

// The identifier is the LA number followed by the last five characters of the pupil id written
// out; the surname carries the whole id after a hyphen, so the full number can still be read back
// from the row.
TEST(VornIdentifiers, LaNumberAndTheLastFiveDigits) {
    struct Case {
        double id;
        const char *vornId, *surname;
    };
    // The tail is cut from the digits as text, not taken as a remainder. 42 stays "42" and gives
    // 99942, while 100042 keeps its zeros and gives 99900042, so those two do not clash. 1234567
    // loses its first two digits and gives 99934567.
    const Case cases[] = {{42, "99942", "999-42"},
                          {1234567, "99934567", "999-1234567"},
                          {12345, "99912345", "999-12345"},
                          {100042, "99900042", "999-100042"}};
    for (const Case &c : cases) {
        EXPECT_EQ(exports::vornPupilId("999", c.id), c.vornId) << c.id;
        EXPECT_EQ(exports::vornSurname("999", c.id), c.surname) << c.id;
    }
    // The wildcard stands where the LA number goes, so one mask for a year fits the return of
    // whichever LA sent it.
    EXPECT_EQ(laReturnMask(2011), "*_VORN_TARLODATA2011.zip");
}

// The LA tree and its export.
struct VornExportRun {
    // Kept between calls of run, so a test can change the LA's tables and export again from the
    // changed state.
    LaTree la{40};
    std::vector<std::string> folderDialogs;

    // One export at `now`; the archive made (empty when none).
    std::string run(double now) {
        exports::ExporterServices s;
        s.clock = [now] { return now; };
        s.validate = [this](std::string_view mode) {
            // The data set wraps the current year's adapter and lives for this one validation, so
            // each export validates the tables as they are at that moment.
            validation::TableDataSet data(la.ctx.dmPupilData.taMinus0);
            return la.validate(data, mode);
        };
        // The dialog notes the mode it was opened in and returns false without choosing a folder.
        s.exportFolderDialog = [this](exports::ExportDirDlg &d) {
            folderDialogs.push_back(d.mode());
            return false;
        };
        exports::VornExport e(exports::exporterParts(la.ctx), la.ui, s);
        e.ExportVornData();
        return e.archive();
    }
};

// A copy of the archive, with its date, in a folder of its own.
std::string copiedTo(const std::string &archive, const std::string &folder) {
    fs::create_directories(folder);
    // The file name is kept because the import takes the LA number from it: an archive named 123_
    // is refused as belonging to an unknown LA.
    const std::string copy = folder + "/" + fs::path(archive).filename().string();
    fs::copy_file(archive, copy, fs::copy_options::overwrite_existing);
    std::error_code ec;
    // A copied file gets a new modification time, so the original's is put back. Otherwise the age
    // of a copy would depend on when the test made it. A failure to set it is put in ec and does
    // not throw.
    fs::last_write_time(copy, fs::last_write_time(archive), ec);
    return copy;
}

TEST(VornExport, TheArchiveItsIdentifiersAndClashes) {
    VornExportRun e;
    ASSERT_TRUE(e.la.locked);
    const std::string archive = e.run(exports::test::inWindow());
    ASSERT_EQ(archive, e.la.data("Outbox") + "/999_VORN_TARLODATA2011.ZIP") << e.la.all();
    const auto listing = exports::test::listArchive(archive);
    ASSERT_FALSE(listing.names.empty());
    // The order of entries is part of what is checked: the pupils table comes first, then the
    // table of the current year.
    EXPECT_EQ(listing.names.front(), "999_Tarlo_Data_PUPILS.DBF");
    EXPECT_EQ(listing.names.at(1), "999_Tarlo_Data_2011.DBF");
    // The count of AES entries equals the count of names, so no entry was stored without
    // encryption.
    EXPECT_EQ(listing.aes, static_cast<int>(listing.names.size()));
    const std::string unpacked = exports::test::extractArchive(archive, e.la.file("unpacked"));
    // Each table is encrypted with the table password inside the archive's own layer.
    for (const auto &f : fs::directory_iterator(unpacked))
        EXPECT_TRUE(exports::test::refusedWithoutPassword(f.path().string())) << f.path();

    // The selected pupils on roll, and nothing that names them.
    std::set<std::string> exported;
    // The expected pupils are worked out from the LA's own year table. The ids go into a set, so
    // comparing sizes with the exported tables also shows that there is one row per pupil.
    for (const auto &r : e.la.rows("Data/PPD/2011.dbf"))
        if (r.at("SELECTED") == "T" && r.at("ON_ROLL") == "T") exported.insert(r.at("PUPIL_ID"));
    const Table year = returnRows(unpacked + "/999_Tarlo_Data_2011.DBF");
    ASSERT_EQ(year.size(), exported.size());
    for (const auto &r : year) {
        // The first four characters are "999-", so "999-1234567" leaves 1234567, the LA's own
        // pupil id. The next line rebuilds the surname, which proves that the part skipped really
        // was that prefix.
        const std::string id = r.at("SURNAME").substr(4);
        EXPECT_EQ(r.at("SURNAME"), "999-" + id);
        EXPECT_TRUE(exported.count(id)) << id;
        // The identifier must come from the same full id that the surname holds, so the two
        // columns of a row cannot point at different pupils.
        EXPECT_EQ(r.at("PUPIL_ID"), exports::vornPupilId("999", std::stod(id)));
        EXPECT_EQ(r.at("FORENAME"), "");
        EXPECT_EQ(r.at("LEA_NUM"), "999");
        EXPECT_EQ(r.at("ON_ROLL"), "T");
    }
    const Table pupils = returnRows(unpacked + "/999_Tarlo_Data_PUPILS.DBF");
    EXPECT_EQ(pupils.size(), exported.size());
    // Names, UPN and postcode are blank in the pupils table, while the date of birth must still be
    // there.
    for (const auto &r : pupils) {
        EXPECT_EQ(r.at("UPN"), "");
        EXPECT_EQ(r.at("FORENAME"), "");
        EXPECT_EQ(r.at("POSTCODE"), "");
        EXPECT_FALSE(r.at("DOB").empty());
    }

    // Two pupils whose ids end in the same five digits: refused, both named, no archive.
    fs::remove(archive);
    // Indexing needs a vector; the clash needs at least two exported pupils.
    std::vector<std::string> ids(exported.begin(), exported.end());
    // Both new ids end in 00042, so both pupils would become 99900042 although their full ids
    // differ.
    e.la.renumber(std::stod(ids[0]), 100042);
    e.la.renumber(std::stod(ids[1]), 200042);
    EXPECT_EQ(e.run(exports::test::inWindow()), "");
    EXPECT_TRUE(e.la.shown("these pupils would share an identifier:\r\r99900042: ")) << e.la.all();
    EXPECT_TRUE(e.la.shown("(pupil id 100042")) << e.la.all();
    EXPECT_TRUE(e.la.shown("(pupil id 200042")) << e.la.all();
    // The earlier archive was removed before this run, so a file here could only have come from
    // the refused export.
    EXPECT_FALSE(fs::exists(archive));
}

// Two installations side by side: the LA tree makes the archive and the Vorn tree imports it. Both
// are built anew for each test, so changes to either tree do not carry over.
class VornImportTest : public ::testing::Test {
protected:
    VornExportRun made;
    LaTree vorn{60, mkdemo::InstallType::Vorn};

    // Runs one import with fresh services and a fresh folder dialog. Tests put the folder holding
    // the archive in vorn.folders first, and any scripted answers in vorn.ui. The result is true
    // when the import went through.
    bool import() {
        ReturnImportServices s = vorn.services();
        imports::returns::ImportDirDlg folders(vorn.ctx.dmSettings, vorn.ctx.folders, vorn.ui);
        return ImportLaDataReturn(returnParts(vorn.ctx, vorn.ui), vorn.ui, folders, s);
    }
    // The contents of the pupil data and audit folders in one map, taken before and after an
    // import to show that a refusal left both alone, the import log included.
    std::map<std::string, std::string> liveData() {
        auto out = shell::test::snapshot(vorn.data("Data/PPD"));
        for (auto &[f, b] : shell::test::snapshot(vorn.data("Data/AUD"))) out[f] = b;
        return out;
    }
    // Splits a table by LA: keep true gives the rows of that LA, keep false gives the rest in
    // their original order.
    static Table of(const Table &rows, const std::string &la, bool keep) {
        Table out;
        for (const auto &r : rows)
            if ((r.at("LEA_NUM") == la) == keep) out.push_back(r);
        return out;
    }
    // Records in a file, deleted ones included.
    std::uint32_t recordsIn(const std::string &relative) {
        // Compared with the number of rows read back, this tells whether a table was packed: a
        // record merely marked deleted would make this count the larger.
        dbf::Cursor c;
        dbf::CursorOptions o;
        o.password = vorn.ctx.tablePassword();
        o.naturalOrder = true;
        c.open(vorn.data(relative), o);
        return c.recordCount();
    }
};

TEST_F(VornImportTest, TheLasReturnReplacesItsRecordsOnly) {
    ASSERT_TRUE(vorn.locked);
    // The copy goes to its own folder because the second export writes the same name to the
    // Outbox, and this first archive is offered again at the end.
    const std::string first = copiedTo(made.run(exports::test::inWindow()), made.la.file("first"));
    ASSERT_FALSE(first.empty()) << made.la.all();
    const std::string unpacked = exports::test::extractArchive(first, made.la.file("first-unpacked"));
    // Taken before the import, so that the rows of other LAs can be compared afterwards.
    const Table pupilsBefore = vorn.rows("Data/PPD/Pupils.dbf");
    const Table yearBefore = vorn.rows("Data/PPD/2011.dbf");
    const auto pointsBefore = vorn.restorePoints().size();

    vorn.folders = {fs::path(first).parent_path().string()};
    ASSERT_TRUE(import()) << vorn.all();
    // Exactly one validation ran, in the import's own mode.
    EXPECT_EQ(vorn.validatedModes, std::vector<std::string>{"ImportVorn"});
    EXPECT_TRUE(vorn.shown("The TARLO LA data return for ")) << vorn.all();
    EXPECT_EQ(vorn.restorePoints().size(), pointsBefore + 1);
    EXPECT_TRUE(vorn.staging().empty());
    // The LA's rows are the return's; other LAs' are as they were.
    for (const auto &[file, live, before] :
         {std::tuple{std::string("999_Tarlo_Data_PUPILS.DBF"), std::string("Data/PPD/Pupils.dbf"), pupilsBefore},
          std::tuple{std::string("999_Tarlo_Data_2011.DBF"), std::string("Data/PPD/2011.dbf"), yearBefore}}) {
        const Table now = vorn.rows(live);
        const Table returned = returnRows(unpacked + "/" + file);
        const Table ours = of(now, "999", true);
        ASSERT_EQ(ours.size(), returned.size()) << file;
        // Rows are matched by identifier, since their order in the live table need not be that of
        // the archive. A duplicate would collapse here, but the sizes already agree, so some
        // returned pupil would then be missing.
        std::map<std::string, std::map<std::string, std::string>> byId;
        for (const auto &r : ours) byId[r.at("PUPIL_ID")] = r;
        for (const auto &r : returned) {
            ASSERT_TRUE(byId.count(r.at("PUPIL_ID"))) << file << " " << r.at("PUPIL_ID");
            // Fields the live table lacks are passed over. TO_PRINT is left out because the import
            // sets it itself, which is checked separately below.
            for (const auto &[field, value] : r)
                if (byId[r.at("PUPIL_ID")].count(field) && field != "TO_PRINT") {
                    EXPECT_EQ(byId[r.at("PUPIL_ID")].at(field), value) << file << " " << field;
                }
        }
        // Table equality covers row order as well as values, so the import may neither alter nor
        // reorder the other LAs' rows.
        EXPECT_TRUE(of(now, "999", false) == of(before, "999", false)) << file;
        EXPECT_EQ(recordsIn(live), now.size()) << live << ": packed";
        // Every record the return delivered is marked.
        for (const auto &r : ours) EXPECT_EQ(r.at("TO_PRINT"), "T") << file << " " << r.at("PUPIL_ID");
    }
    const Table log = vorn.rows("Data/AUD/ImportLog.dbf");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().at("FILENAME"), "999_VORN_TARLODATA2011.ZIP");
    EXPECT_EQ(std::stoi(log.back().at("METHOD_ID")), core::auditMethodId(vorn.ctx.audit, "AUD_ImportLA"));

    // A pupil no longer exported: gone from the Vorn installation, the tables packed.
    const Table laYear = made.la.rows("Data/PPD/2011.dbf");
    // The first pupil that the LA exports; deselecting that pupil makes the next return lack
    // exactly this one.
    std::string dropped;
    for (const auto &r : laYear)
        if (r.at("SELECTED") == "T" && r.at("ON_ROLL") == "T") {
            dropped = r.at("PUPIL_ID");
            break;
        }
    settings::test::updateRows(
        made.la.data("Data/PPD/2011.dbf"),
        [&](const dbf::Cursor &c) { return c.field("PUPIL_ID").asNumber() == std::stod(dropped); },
        {{"SELECTED", dbf::Value::logical(false)}});
    fs::remove(made.la.data("Outbox/999_VORN_TARLODATA2011.ZIP"));
    // The later clock value makes this the newer return, so that the first one counts as older
    // when it is imported again.
    const std::string second = copiedTo(made.run(exports::test::inWindow() + 1), made.la.file("second"));
    vorn.folders = {fs::path(second).parent_path().string()};
    ASSERT_TRUE(import()) << vorn.all();
    const std::string droppedId = exports::vornPupilId("999", std::stod(dropped));
    // The 2010 table is checked too: a pupil missing from the return must go from the earlier year
    // as well as from the current one.
    for (const char *live : {"Data/PPD/Pupils.dbf", "Data/PPD/2011.dbf", "Data/PPD/2010.dbf"}) {
        const Table now = vorn.rows(live);
        for (const auto &r : now) EXPECT_FALSE(r.at("LEA_NUM") == "999" && r.at("PUPIL_ID") == droppedId) << live;
        EXPECT_EQ(recordsIn(live), now.size()) << live << ": packed";
    }

    // The older archive after the newer: asked; No changes nothing.
    const auto data = liveData();
    // The answer is scripted before the import runs, and is matched by the start of the question's
    // text.
    vorn.ui.byText.push_back({"The time stamp of the TARLO LA data return file you are about to import is earlier",
                              Button::No});
    vorn.folders = {fs::path(first).parent_path().string()};
    EXPECT_FALSE(import());
    EXPECT_TRUE(vorn.shown("The time stamp of the TARLO LA data return file you are about to import is earlier than "
                           "the time stamp of the most recently imported TARLO data return for this LA."))
        << vorn.all();
    // The message after << is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(changedFiles(data, liveData()).empty()) << changedFiles(data, liveData()).front();
}

TEST_F(VornImportTest, UnknownLasAndHostileArchivesChangeNothing) {
    const std::string archive = made.run(exports::test::inWindow());
    ASSERT_FALSE(archive.empty());
    // A genuine return is unpacked and packed again with one thing wrong per case, so each refusal
    // can be put down to that one change.
    const std::string unpacked = exports::test::extractArchive(archive, made.la.file("unpacked"));
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto &e : fs::directory_iterator(unpacked))
        entries.emplace_back(e.path().filename().string(), e.path().string());
    // Another LA's rows under this LA's name.
    const std::string other = made.la.file("other.dbf");
    fs::copy_file(unpacked + "/999_Tarlo_Data_PUPILS.DBF", other);
    {
        // The inner scope ends the cursor before the changed table is packed.
        dbf::Cursor c;
        c.open(other, {.password = shell::test::kPassword});
        // One foreign row is enough: the first record is moved to LA 998, the others stay with
        // 999, and the whole archive must still be refused.
        c.first();
        c.edit();
        c.setField("LEA_NUM", dbf::Value::text("998"));
        c.post();
    }
    struct Case {
        const char *name;
        std::string file;
        // Alters the list of entry name and source file before packing. The first case leaves it
        // alone, because there the file name is what is wrong.
        std::function<void(std::vector<std::pair<std::string, std::string>> &)> edit;
        const char *message;
    };
    const Case cases[] = {
        {"unknown-la", "123_VORN_TARLODATA2011.ZIP", [](auto &) {},
         "does not match any Local Authority linked to this Vorn Module"},
        {"no-pupils", "999_VORN_TARLODATA2011.ZIP",
         [](auto &e) { std::erase_if(e, [](auto &x) { return x.first.find("PUPILS") != std::string::npos; }); },
         "is not a TARLO data return that this installation can import: it has no table 999_Tarlo_Data_PUPILS.dbf."},
        {"another-la", "999_VORN_TARLODATA2011.ZIP",
         [&](auto &e) {
             // Keeps the expected entry name and swaps the file behind it, so only the rows inside
             // can give the archive away.
             for (auto &x : e)
                 if (x.first.find("PUPILS") != std::string::npos) x.second = other;
         },
         "is not a TARLO data return that this installation can import: it holds pupils of another LA than 999, the "
         "LA its name gives."},
        {"extra", "999_VORN_TARLODATA2011.ZIP",
         [&](auto &e) { e.emplace_back("../999_Tarlo_Data_2010.DBF", other); },
         "is not a TARLO data return that this installation can import: the entry '../999_Tarlo_Data_2010.DBF' has an "
         "unsafe name"},
    };
    for (const Case &c : cases) {
        const auto data = liveData();
        // A copy for each case, since the edit changes the list and the next case must start from
        // the genuine entries.
        auto list = entries;
        c.edit(list);
        // A folder per case keeps the import from finding another case's archive.
        const std::string folder = vorn.file(c.name);
        fs::create_directories(folder);
        packArchive(folder + "/" + c.file, list);
        vorn.folders = {folder};
        EXPECT_FALSE(import()) << c.name;
        EXPECT_TRUE(vorn.shown(c.message)) << c.name << vorn.all();
        EXPECT_TRUE(changedFiles(data, liveData()).empty()) << c.name << " " << changedFiles(data, liveData()).front();
        // Staging must be empty after a refusal too, including one that comes after the archive
        // has been opened.
        EXPECT_TRUE(vorn.staging().empty()) << c.name;
    }
}

}  // namespace
}  // namespace tarlo::imports::returns::test
