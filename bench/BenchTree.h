#pragma once
// A demo tree for the benchmarks: written with a program folder whose TARLO.INI names it, and started as the
// program starts it, on a machine of fixed identity whose private folders lie in the scratch folder.

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "BenchSupport.h"
#include "SilentUserInterface.h"
#include "core/AppContext.h"
#include "core/ui/UserInterface.h"
#include "shell/startup/MainFormStartup.h"
#include "tools/tarlo-mkdemo/DemoTree.h"

namespace tarlo::bench {

// Writes the tree `options` describes into dir/tree and the program folder dir/app; returns the program folder
// (what an AppContext is made from).
inline std::string writeTree(const ScratchDir &dir, mkdemo::DemoOptions &options) {
    options.outDir = dir.file("tree");
    mkdemo::writeDemoTree(options);
    std::filesystem::create_directories(dir.file("app"));
    std::filesystem::create_directories(dir.file("run"));
    std::filesystem::permissions(dir.file("run"), std::filesystem::perms::owner_all);
    std::ofstream(dir.file("app/TARLO.INI")) << "[TARLO]\r\nData Directory=" << options.outDir << "\r\n";
    return dir.file("app");
}

inline shell::StartupOptions startupOptions(const ScratchDir &dir) {
    shell::StartupOptions o;
    o.runningVersion = "2.6.0.0";
    o.privateFolders = {dir.file("run"), dir.file("cache")};
    o.computer = [] { return shell::ComputerIdentity{"0123456789abcdef0123456789abcdef", "BENCH-PC"}; };
    return o;
}

// Starts the written tree in `ctx`; throws when the start-up refuses. The start-up is handed back for those
// that keep what it opened.
inline std::unique_ptr<shell::MainFormStartup> startTree(const ScratchDir &dir, core::AppContext &ctx,
                                                         ui::UserInterface &ui) {
    auto startup = std::make_unique<shell::MainFormStartup>(ctx, ui, startupOptions(dir));
    if (!startup->FormCreate()) throw std::runtime_error("start-up refused: " + startup->startupError());
    return startup;
}

// The LA demo most analysis benchmarks run on: 5,000 pupils (or as many as given, for a benchmark
// that sets one size beside another), 2016 with sixteen earlier years.
inline mkdemo::DemoOptions largeLaOptions(int pupils = 5000) {
    mkdemo::DemoOptions options;
    options.type = mkdemo::InstallType::La;
    options.pupils = pupils;
    options.historyYears = 16;
    options.year = 2016;
    return options;
}

// A tree written into its scratch folder and started, kept for the whole run; `who` names the
// benchmark in a message that would have asked the user.
struct StartedTree {
    ScratchDir dir;
    mkdemo::DemoOptions options;
    std::unique_ptr<core::AppContext> ctx;
    SilentUserInterface ui;
    std::unique_ptr<shell::MainFormStartup> startup;

    StartedTree(mkdemo::DemoOptions o, std::string who) : options(std::move(o)), ui(std::move(who)) {
        ctx = std::make_unique<core::AppContext>(writeTree(dir, options));
        startup = startTree(dir, *ctx, ui);
    }
};

}  // namespace tarlo::bench
