#pragma once
// A school demo tree whose LA export makes real returns, an LA demo tree (started, the system lock
// held) that imports them, and hostile variants of a return repacked from its unpacked tables.

#include <fcntl.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/archive/Archiver.h"
#include "core/lock/SystemLock.h"
#include "core/maintenance/StandardBulkWriteSteps.h"
#include "core/pupildata/AuditMethods.h"
#include "core/tables/TableUtilities.h"
#include "import/returns/ImpFiles.h"
#include "import/returns/ImportDirDlg.h"
#include "import/returns/ReturnImport.h"
#include "tests/export/ExportFixture.h"
#include "tests/import/pupils/PupilImportFixture.h"

namespace tarlo::imports::returns::test {

namespace fs = std::filesystem;
using Table = std::vector<std::map<std::string, std::string>>;
inline constexpr const char *kArchivePassword = "k#r#vbo4817";

// Packs the files of a folder (entry name -> file) into an AES-256 archive, as the exports do,
// or as a hostile one does: any entry name, another password, a comment.
inline void packArchive(const std::string &zip, const std::vector<std::pair<std::string, std::string>> &entries,
                        const std::string &password = kArchivePassword, const std::string &comment = {}) {
    fs::remove(zip);
    core::ZipWriter w;
    std::string error;
    ASSERT_TRUE(w.create(zip, error)) << error;
    w.setPassword(password);
    w.setComment(comment);
    std::map<std::string, std::string> sources;
    for (const auto &[name, file] : entries) sources[(fs::path("/base") / name).string()] = file;
    w.setOpener([sources](const std::string &path) {
        const auto it = sources.find(path);
        return it == sources.end() ? -1 : ::open(it->second.c_str(), O_RDONLY | O_CLOEXEC);
    });
    for (const auto &[name, file] : entries) ASSERT_TRUE(w.addFile("/base", name, error)) << error;
    ASSERT_TRUE(w.close({}, error)) << error;
}

// A plain copy of a return's table, as older versions wrote them.
inline std::string plainCopy(const std::string &table, const std::string &into) {
    fs::create_directories(into);
    const std::string out = into + "/" + fs::path(table).filename().string();
    dbf::Cursor c;
    c.open(table, {.readOnly = true, .password = shell::test::kPassword, .naturalOrder = true});
    c.copyTo(out);
    return out;
}

// The files whose bytes differ between two snapshots (or that one of them lacks).
inline std::vector<std::string> changedFiles(const std::map<std::string, std::string> &before,
                                             const std::map<std::string, std::string> &after) {
    std::vector<std::string> out;
    for (const auto &[f, bytes] : after)
        if (!before.count(f) || before.at(f) != bytes) out.push_back(f);
    for (const auto &[f, bytes] : before)
        if (!after.count(f)) out.push_back(f + " (gone)");
    return out;
}

// Rows of a return's table (encrypted with the table password, or plain as older versions wrote
// them), each field's stored text trimmed.
inline Table returnRows(const std::string &path, const std::string &password = shell::test::kPassword) {
    Table out;
    for (const auto &r : exports::test::readTable(path, password)) out.push_back(r);
    return out;
}

// The LA tree, started, with the lock held as the main window's action holds it.
struct LaTree : imports::pupils::test::PupilImportTree {
    explicit LaTree(int pupils = 60, mkdemo::InstallType type = mkdemo::InstallType::La)
        : PupilImportTree(type, pupils) {
        locked = core::TarloLockExclusive(core::systemLockParts(ctx), startupUi, "Importing school data");
        ui.answerByText = true;
        ui.byText.push_back({"Do you wish to save this directory", ui::Button::No});
    }
    ~LaTree() {
        if (locked) core::TarloUnlockExclusive(core::systemLockParts(ctx), startupUi);
    }

    // The services as the program gives them, the folder dialog answered with `folder` and the
    // picker with `picked` (empty: Cancel).
    ReturnImportServices services() {
        ReturnImportServices s;
        s.importFolderDialog = [this](imports::returns::ImportDirDlg &dlg) {
            folderModes.push_back(dlg.ImportDirMode);
            if (folders.empty()) return false;
            ui.answerFolder(folders.front());
            folders.erase(folders.begin());
            dlg.btBrowseClick();
            return dlg.bbOKClick();
        };
        s.pickFile = [this](imports::returns::ImpFiles &files) -> std::optional<std::string> {
            pickerItems.push_back(files.items());
            if (picked.empty()) return std::nullopt;
            files.select(picked);
            if (!files.bbOKClick()) return std::nullopt;
            return files.selected();
        };
        s.validate = [this](validation::ValidationDataSet &data, std::string_view mode) {
            validatedModes.emplace_back(mode);
            return validate(data, mode);
        };
        s.bulk = core::standardBulkWriteSteps(core::liveFileParts(ctx), ui, {});
        s.configureMainMenus = [this] { ++menus; };
        return s;
    }

    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto &m : ui.messages()) out.push_back(m.text);
        return out;
    }
    bool shown(const std::string &part) const {
        for (const auto &m : texts())
            if (m.find(part) != std::string::npos) return true;
        return false;
    }
    // Every message, for a failure's explanation.
    std::string all() const {
        std::string out;
        for (const auto &m : texts()) out += "\n  shown: " + m.substr(0, 300);
        for (const auto &l : errorLists)
            for (const auto &line : l) out += "\n  listed: " + line;
        return out;
    }
    // The restore points made so far.
    std::vector<std::string> restorePoints() const {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto &e : fs::directory_iterator(data("Backups"), ec)) out.push_back(e.path().filename().string());
        return out;
    }
    // What is left in the returns folder besides copied archives.
    std::vector<std::string> staging() const {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto &e : fs::directory_iterator(data("Data/SDR"), ec))
            if (e.is_directory()) out.push_back(e.path().filename().string());
        return out;
    }
    // Removes pupils from every pupil table of the tree (the LA has never held them).
    void forget(const std::set<double> &ids) {
        for (const auto &e : fs::directory_iterator(data("Data/PPD"))) {
            const std::string name = e.path().filename().string();
            if (e.path().extension() != ".dbf") continue;
            dbf::Cursor c;
            dbf::CursorOptions o;
            o.password = ctx.tablePassword();
            o.mode = dbf::OpenMode::Exclusive;
            c.open(e.path().string(), o);
            if (c.schema().indexOf("PUPIL_ID") < 0) continue;
            c.setOrder("");
            std::vector<std::uint32_t> gone;
            for (c.first(); !c.eof(); c.next())
                if (ids.count(c.field("PUPIL_ID").asNumber())) gone.push_back(c.recno());
            for (std::uint32_t r : gone) {
                c.goTo(r);
                c.deleteRecord();
            }
            if (!gone.empty()) c.pack();
        }
    }
    // Gives a pupil another id in every pupil table of the tree.
    void renumber(double from, double to) {
        for (const auto &e : fs::directory_iterator(data("Data/PPD"))) {
            if (e.path().extension() != ".dbf") continue;
            dbf::Cursor c;
            dbf::CursorOptions o;
            o.password = ctx.tablePassword();
            c.open(e.path().string(), o);
            if (c.schema().indexOf("PUPIL_ID") < 0) continue;
            c.setOrder("");
            std::vector<std::uint32_t> found;
            for (c.first(); !c.eof(); c.next())
                if (c.field("PUPIL_ID").asNumber() == from) found.push_back(c.recno());
            for (std::uint32_t r : found) {
                c.goTo(r);
                c.edit();
                c.setField("PUPIL_ID", dbf::Value::number(to));
                c.post();
            }
        }
    }
    double counter() { return std::stod(rows("Data/PPD/PupilCounter.dbf").at(0).at("NXTPUPILID")); }

    bool locked = false;
    std::vector<std::string> folders;  // the folder dialog's answers, in turn
    std::string picked;
    std::vector<std::string> folderModes, validatedModes;
    std::vector<std::vector<std::string>> pickerItems;
    int menus = 0;
};

}  // namespace tarlo::imports::returns::test
