#pragma once
// The large school the returns benchmarks start from: a started school tree of 2016 with sixteen
// earlier years and 5,000 pupils, whose LA export and anonymised return are made as the window
// makes them (no e-mail, every validation passed).

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "export/returns/ExportContext.h"
#include "export/returns/ReturnExport.h"
#include "tests/shell/StartupTestSupport.h"
#include "tests/support/ScriptedUserInterface.h"

namespace tarlo::bench {

struct NoMail : exports::ReturnSubmission {
    void findDefaultMailClient() override {}
    exports::SubmissionChoice chooseBeforeExport() override { return exports::SubmissionChoice::NoEmail; }
    bool submitAnonExport(const std::string &, bool) override { return false; }
    void showReturnThanks() override {}
};

// A started school tree of 2016 with every earlier year since 2000 (5,000 pupils, or as many as
// given for a smaller size beside it).
struct LargeSchool {
    shell::test::Sandbox box;
    mkdemo::DemoOptions options;
    std::unique_ptr<core::AppContext> ctx;
    test::ScriptedUserInterface ui;
    std::unique_ptr<shell::MainFormStartup> startup;
    NoMail mail;
    bool started = false;

    explicit LargeSchool(int pupils = 5000) {
        options.outDir = box.at("tree");
        options.type = mkdemo::InstallType::School;
        options.year = 2016;
        options.historyYears = 16;
        options.pupils = pupils;
        options.users = true;
        mkdemo::writeDemoTree(options);
        std::filesystem::create_directories(box.at("app"));
        shell::test::writeBytes(box.at("app/TARLO.INI"), "[TARLO]\r\nData Directory=" + box.at("tree") + "\r\n");
        std::filesystem::create_directories(box.at("run"));
        std::filesystem::permissions(box.at("run"), std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
        ctx = std::make_unique<core::AppContext>(box.at("app"));
        shell::StartupOptions o;
        o.runningVersion = "2.6.0.0";
        o.privateFolders = {box.at("run"), box.at("cache")};
        o.computer = [] { return shell::ComputerIdentity{shell::test::kMachineId, shell::test::kHostName}; };
        startup = std::make_unique<shell::MainFormStartup>(*ctx, ui, o);
        started = startup->FormCreate();
    }

    bool run(std::string_view mode, double now) {
        exports::ReturnExportServices s;
        s.clock = [now] { return now; };
        s.validate = [](std::string_view) { return true; };
        s.unverifiedTargetsDialog = [](const std::string &) { return true; };
        exports::ReturnExport e(exports::returnExportParts(*ctx), ui, mail, s);
        // A run in the window finds the return of the round before and replaces it.
        ui.answer(ui::Button::Yes);
        e.ExportDbfData(mode);
        return !(mode == exports::kExportLea ? e.laArchive() : e.anonArchive()).empty();
    }
};

}  // namespace tarlo::bench
