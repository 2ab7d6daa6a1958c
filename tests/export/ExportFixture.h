#pragma once
// A started school demo tree (2011, KSARA_DATE 1 May 2011) with its pupil handlers and audit
// trail bound, the export's dialogs and e-mail hand-over scripted, and readers of what an export
// wrote: archives listed and tested by 7z, tables read back with the table password.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/AppContext.h"
#include "core/base/DayNumber.h"
#include "core/dbf/cursor/Cursor.h"
#include "export/common/ExportDirDlg.h"
#include "export/common/ReturnSubmission.h"
#include "export/returns/ExportContext.h"
#include "export/returns/ReturnExport.h"
#include "shell/startup/MainFormStartup.h"
#include "tests/core/archive/ArchiveTestSupport.h"
#include "tests/shell/StartupTestSupport.h"
#include "tests/validation/ValidationFixture.h"
#include "validation/Validate.h"
#include "validation/ValidationContext.h"
#include "validation/ValidationDataSet.h"

namespace tarlo::exports::test {

namespace fs = std::filesystem;
using shell::test::kPassword;
using tarlo::test::ScriptedUserInterface;

inline constexpr const char *kArchivePassword = "k#r#vbo4817";
inline double beforeWindow() { return core::dayNumber(2011, 4, 20, 10, 15); }
inline double inWindow() { return core::dayNumber(2011, 6, 15, 14, 30); }

// The e-mail hand-over as a test sees it: what was asked, and the answers given.
struct RecordingSubmission : ReturnSubmission {
    void findDefaultMailClient() override { ++lookups; }
    SubmissionChoice chooseBeforeExport() override {
        ++choices;
        return choice;
    }
    bool submitAnonExport(const std::string &archive, bool askFirst) override {
        submitted.push_back({archive, askFirst});
        return sends;
    }
    void showReturnThanks() override { ++thanks; }

    SubmissionChoice choice = SubmissionChoice::Email;
    bool sends = false;
    int lookups = 0, choices = 0, thanks = 0;
    std::vector<std::pair<std::string, bool>> submitted;
};

// One row of a table read back, by field name, each value as text ("T"/"F", YYYYMMDD, numbers as
// stored without blanks).
using Row = std::map<std::string, std::string>;

inline std::vector<Row> readTable(const std::string &path, const std::string &password = {}) {
    dbf::Cursor c;
    dbf::CursorOptions o;
    o.password = password;
    o.naturalOrder = true;
    c.open(path, o);
    std::vector<Row> rows;
    for (c.first(); !c.eof(); c.next()) {
        Row row;
        for (int i = 0; i < static_cast<int>(c.fields().size()); ++i) {
            const std::string stored(c.record().stored(i));
            const auto a = stored.find_first_not_of(' ');
            row[c.fields()[static_cast<std::size_t>(i)].name] =
                a == std::string::npos ? "" : stored.substr(a, stored.find_last_not_of(' ') - a + 1);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Whether a table refuses to open without a password (it is encrypted with the table password).
inline bool refusedWithoutPassword(const std::string &path) {
    try {
        dbf::Cursor c;
        c.open(path, {.readOnly = true});
    } catch (const dbf::DbfError &e) {
        return e.code() == dbf::ErrorCode::WrongPassword;
    }
    return false;
}

inline std::vector<std::string> fieldNames(const std::string &path, const std::string &password = {}) {
    dbf::Cursor c;
    dbf::CursorOptions o;
    o.password = password;
    c.open(path, o);
    std::vector<std::string> names;
    for (const auto &f : c.fields()) names.push_back(f.name);
    return names;
}

// Entry names of an archive as 7z lists them, and how many are AES-256 encrypted.
struct Listing {
    std::vector<std::string> names;
    int aes = 0;
};
inline Listing listArchive(const std::string &zip, const std::string &password = kArchivePassword) {
    const std::string out =
        core::test::run("7z l -slt -p" + core::test::shellQuoted(password) + " " + core::test::shellQuoted(zip));
    Listing l;
    std::size_t at = 0;
    bool first = true;
    while ((at = out.find("\nPath = ", at)) != std::string::npos) {
        at += 8;
        const std::string name = out.substr(at, out.find('\n', at) - at);
        if (first)
            first = false;  // the archive itself
        else
            l.names.push_back(name);
    }
    for (at = 0; (at = out.find("Method = AES-256", at)) != std::string::npos; ++at) ++l.aes;
    return l;
}

// Extracts an archive with 7z into a new folder below `into`; the folder.
inline std::string extractArchive(const std::string &zip, const std::string &into,
                                  const std::string &password = kArchivePassword) {
    fs::create_directories(into);
    int status = -1;
    const std::string out = core::test::run("7z x -y -p" + core::test::shellQuoted(password) + " -o" +
                                                core::test::shellQuoted(into) + " " + core::test::shellQuoted(zip),
                                            &status);
    EXPECT_EQ(status, 0) << out;
    return into;
}

// The files of a folder, by name.
inline std::vector<std::string> filesIn(const std::string &folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(folder, ec)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

struct ExportTree {
    explicit ExportTree(int pupils = 12) : tree(mkdemo::InstallType::School, pupils, true), ctx(tree.app()) {
        startup = std::make_unique<shell::MainFormStartup>(ctx, startupUi, tree.startupOptions());
        started = startup->FormCreate();
        if (!started) ADD_FAILURE() << "the demo tree did not start";
        errorView.onShow = [this](validation::ErrorList &) { errorView.answer(ui::Button::Ok); };
        errorList.setView(&errorView);
    }

    std::string data(const std::string &relative) const { return tree.data(relative); }
    std::string outbox() const { return tree.data("Outbox"); }
    std::string year(int y) const { return tree.data("Data/PPD/" + std::to_string(y) + ".dbf"); }
    std::string pupils() const { return tree.data("Data/PPD/Pupils.dbf"); }
    std::string history(int y) const { return tree.data("Data/AUD/History_" + std::to_string(y) + ".dbf"); }
    std::string exportLog() const { return tree.data("Data/AUD/ExportLog.dbf"); }
    std::string work(const std::string &name) const { return tree.box.at("work/" + name); }

    ReturnExportServices services(double now) {
        ReturnExportServices s;
        s.clock = [now] { return now; };
        // The validation the program runs, its list closed with Continue when it shows one.
        s.validate = [this](std::string_view mode) {
            validated.emplace_back(mode);
            validatedRows.push_back(static_cast<int>(ctx.dmPupilData.taMinus0.count()));
            if (!validates) return false;
            validation::ValidationServices services{validation::validationParts(ctx), ui, errorList, nullptr};
            validation::TableDataSet pupils(ctx.dmPupilData.taMinus0);
            return validation::ValidatePupilData(services, pupils, mode);
        };
        s.exportFolderDialog = [this](ExportDirDlg &dlg) {
            folderDialogs.push_back(dlg.mode());
            if (chosenFolder.empty()) return false;
            ui.answerFolder(chosenFolder);
            dlg.btBrowseClick();
            return dlg.bbOKClick();
        };
        s.unverifiedTargetsDialog = [this](const std::string &intro) {
            unverifiedIntros.push_back(intro);
            return continueUnverified;
        };
        s.configureMainMenus = [this] { ++menusConfigured; };
        return s;
    }
    // One run of ExportDbfData at `now`; the archives it committed.
    std::pair<std::string, std::string> run(std::string_view mode, double now) {
        ReturnExport e(returnExportParts(ctx), ui, submission, services(now));
        e.ExportDbfData(mode);
        return {e.laArchive(), e.anonArchive()};
    }
    // Texts of every message box shown since the last call.
    std::vector<std::string> messages() {
        std::vector<std::string> out;
        const auto all = ui.messages();
        for (std::size_t i = seen; i < all.size(); ++i) out.push_back(all[i].text);
        seen = all.size();
        return out;
    }
    // The working folder holds nothing of a run.
    std::vector<std::string> leftInTempFolder() const { return filesIn(ctx.folders.TempFolder + "/"); }

    shell::test::StartupTree tree;
    core::AppContext ctx;
    ScriptedUserInterface startupUi;
    ScriptedUserInterface ui;
    std::unique_ptr<shell::MainFormStartup> startup;
    bool started = false;
    validation::test::ScriptedErrorListView errorView;  // answers Continue
    validation::ErrorList errorList{ctx.years, ctx.dmImport, ui};

    RecordingSubmission submission;
    bool validates = true;
    std::vector<std::string> validated;
    std::vector<int> validatedRows;
    std::string chosenFolder;  // the folder dialog's answer; empty: Cancel
    std::vector<std::string> folderDialogs;
    std::vector<std::string> unverifiedIntros;
    bool continueUnverified = true;
    int menusConfigured = 0;
    std::size_t seen = 0;
};

}  // namespace tarlo::exports::test
