#pragma once
// A demo tree started as the program starts it, with the start-up (and so the pupil data module's
// handlers) kept alive for the test, and the window's launch recorded.

#include <memory>
#include <string>
#include <vector>

#include "core/AppContext.h"
#include "pupils/ShowPupilDataWindow.h"
#include "shell/startup/MainFormStartup.h"
#include "tests/shell/StartupTestSupport.h"

namespace tarlo::pupils::test {

struct PupilTree {
    explicit PupilTree(mkdemo::InstallType type = mkdemo::InstallType::School, int pupils = 12)
        : tree(type, pupils, true), ctx(tree.app()) {
        startup = std::make_unique<shell::MainFormStartup>(ctx, startupUi, tree.startupOptions());
        started = startup->FormCreate();
        if (!started) ADD_FAILURE() << "the demo tree did not start";
        ctx.user.CurrentUserRole = "Administrator";
    }
    ~PupilTree() { core::CloseAllDataModules(core::dataModuleSet(ctx)); }

    core::PupilDataHandlers *handlers() const { return startup->pupilDataHandlers(); }

    // The launch with everything recorded; the window "shows" by calling `onShow`.
    PupilWindowLaunch launch() {
        PupilWindowLaunch l;
        l.enableBrowseActions = [this](bool on) { enabled.push_back(on); };
        l.busyCursor = [this](bool on) { busy = on; };
        l.runSchoolDialog = [this](settings::GetSchoolNum &dialog) {
            if (chosenSchool.empty()) return false;
            dialog.edSchoolNumChange(chosenSchool);
            return dialog.bbOKClick();
        };
        l.showWindow = [this](const PupilWindowModes &m) {
            modes.push_back(m);
            if (onShow) onShow();
        };
        l.setHintHidePause = [this](int ms) { hintPauses.push_back(ms); };
        l.focusMainWindow = [this] { ++mainFocused; };
        return l;
    }

    shell::test::StartupTree tree;
    core::AppContext ctx;
    ::tarlo::test::ScriptedUserInterface startupUi;
    ::tarlo::test::ScriptedUserInterface ui;
    std::unique_ptr<shell::MainFormStartup> startup;
    bool started = false;

    std::string chosenSchool;  // empty: the school dialog is cancelled
    std::function<void()> onShow;
    std::vector<bool> enabled;
    bool busy = false;
    std::vector<PupilWindowModes> modes;
    std::vector<int> hintPauses;
    int mainFocused = 0;
};

}  // namespace tarlo::pupils::test
