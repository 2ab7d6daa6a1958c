#pragma once
// A started School installation on its demo tree for the bulk rewrites of the
// pupil data: the start-up's audit trail stays bound, a System manager is
// logged in, and the restore point is a copy of the pupil data and audit
// folders that can be put back.

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/lock/SystemLock.h"
#include "core/maintenance/BulkWriteSteps.h"
#include "core/maintenance/RollForward.h"
#include "core/modules/TableComponent.h"
#include "tests/shell/StartupTestSupport.h"

namespace tarlo::core::test {

namespace fs = std::filesystem;

struct MaintenanceTree {
    // A tree of the demo's effective year, or of `year` with `historyYears` year tables before it.
    explicit MaintenanceTree(int year = 0, int historyYears = 0)
        : tree(mkdemo::InstallType::School, 0, false, year, historyYears), ctx(tree.app()) {
        startup = std::make_unique<shell::MainFormStartup>(ctx, startupUi, tree.startupOptions());
        started = startup->FormCreate();
        ctx.user.CurrentUserId = 1;
        ctx.user.CurrentUserName = "MANAGER";
        ctx.user.CurrentUserRole = "Administrator";
        ctx.user.IsSystemManager = true;
    }

    std::string data(const std::string &relative) const { return tree.data(relative); }
    std::string ppd(const std::string &file) const { return tree.data("Data/PPD/" + file); }
    std::string aud(const std::string &file) const { return tree.data("Data/AUD/" + file); }

    void open(dbf::Cursor &c, const std::string &path) {
        dbf::CursorOptions o;
        o.password = ctx.tablePassword();
        c.open(path, o);
        c.setOrder("");
    }
    // Marks every record of the table deleted.
    void empty(const std::string &path) {
        dbf::Cursor c;
        open(c, path);
        for (bool on = c.first(); on; on = c.first()) c.deleteRecord();
    }
    // Live records of the table.
    std::uint32_t records(const std::string &path) {
        dbf::Cursor c;
        open(c, path);
        std::uint32_t n = 0;
        for (bool on = c.first(); on; on = c.next()) ++n;
        return n;
    }

    // The bytes of the tables (not their indexes) of the pupil data and audit
    // folders.
    std::map<std::string, std::string> tables() const {
        std::map<std::string, std::string> out;
        for (const char *folder : {"Data/PPD", "Data/AUD"})
            for (const auto &e : fs::directory_iterator(tree.data(folder)))
                if (e.is_regular_file() && e.path().extension() == ".dbf")
                    out[e.path().string()] = shell::test::readBytes(e.path().string());
        return out;
    }

    // The restore point: a copy of both folders, put back file by file.
    BulkWriteSteps steps() {
        BulkWriteSteps s;
        s.confirmExclusiveUse = [this] {
            ++confirmations;
            return confirmYes;
        };
        s.createRestorePoint = [this](std::string_view type, std::string &path) {
            restorePointTypes.push_back(std::string(type));
            path = tree.box.at("restore-" + std::to_string(restorePointTypes.size()));
            for (const char *folder : {"Data/PPD", "Data/AUD"}) {
                fs::create_directories(path + "/" + folder);
                for (const auto &e : fs::directory_iterator(tree.data(folder)))
                    if (e.is_regular_file())
                        fs::copy_file(e.path(), path + "/" + folder + "/" + e.path().filename().string());
            }
            return restorePointMade;
        };
        s.putBackRestorePoint = [this](const std::string &path) {
            ++putBacks;
            for (const char *folder : {"Data/PPD", "Data/AUD"})
                for (const auto &e : fs::directory_iterator(path + "/" + folder))
                    fs::copy_file(e.path(), tree.data(folder) + "/" + e.path().filename().string(),
                                  fs::copy_options::overwrite_existing);
            return true;
        };
        s.beforeRecord = [this](int record) {
            if (record == failAtRecord)
                throw std::runtime_error("Disk full while writing record " + std::to_string(record));
        };
        return s;
    }

    bool lockFree() const { return isTarloLockFree(ctx.folders); }

    shell::test::StartupTree tree;
    AppContext ctx;
    tarlo::test::ScriptedUserInterface startupUi;
    tarlo::test::ScriptedUserInterface ui;
    std::unique_ptr<shell::MainFormStartup> startup;
    bool started = false;

    bool confirmYes = true;
    bool restorePointMade = true;
    int failAtRecord = 0;
    int confirmations = 0;
    int putBacks = 0;
    std::vector<std::string> restorePointTypes;
};

// The browser's "Leavers" mode as a script: ticks pupils by id and presses
// Next, or Cancel.
struct ScriptedLeavers : LeaverSelection {
    explicit ScriptedLeavers(AppContext &ctx) : ctx(ctx) {}
    bool selectLeavers() override {
        ++shown;
        if (!next) return false;
        WriteLeavingDates(ctx.dmPupilData, ctx.years, ticked);
        return true;
    }
    AppContext &ctx;
    std::set<double> ticked;
    bool next = true;
    int shown = 0;
};

}  // namespace tarlo::core::test
