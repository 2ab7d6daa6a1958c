#pragma once
// The program's actions put together: every main-window action declared with its guard, and the
// handlers of the features that serve them. A new feature adds its registration here; the main
// window needs no change to reach it.

#include <functional>
#include <memory>
#include <string>

#include "core/actions/ActionRegistry.h"

class QWidget;

namespace tarlo::core {
class DesktopOpener;
class MailComposer;
class PupilDataHandlers;
class AuditTrail;
class YearView;
}
namespace tarlo::exports {
class ReturnSubmission;
}
namespace tarlo::help {
class QtHelpSystem;
}
namespace tarlo::validation {
class ValidationWindows;
}
namespace tarlo::reports {
class ReportDispatcher;
}

namespace tarlo::shell {

class LoginHost;
struct LoginSession;

// What the features' windows use besides the context and the ask-the-user interface. A feature
// whose service is not given keeps its actions without handlers (tests of other windows).
struct FeatureServices {
    help::QtHelpSystem *help = nullptr;
    core::DesktopOpener *opener = nullptr;
    core::MailComposer *mail = nullptr;
    // The e-mail hand-over of the anonymised return, shared with the first activation; unset: one
    // over `mail`.
    std::shared_ptr<exports::ReturnSubmission> returnSubmission;
    std::string version;              // the running program's
    std::function<void()> terminate;  // ends the program (a manual update started, an unreadable data folder)
    std::function<core::YearView *()> yearView;  // the main window's, once it exists
    std::function<void()> configureMainMenus;    // the main window's `ConfigureMainMenus`
    // The pupil data module's handlers, once start-up has made them (the per-pupil window hears
    // of pupil moves through them).
    std::function<core::PupilDataHandlers *()> pupilDataHandlers;
    // The error list and the UPN matching dialog, made once at start-up, through which imports,
    // exports and reports validate.
    validation::ValidationWindows *validation = nullptr;
    // The audit trail of the year tables, once start-up has made it (the year-data frame shows
    // the values captured for the edit and the automatic targets' verification).
    std::function<core::AuditTrail *()> auditTrail;
    // Told of the named-report dispatcher once every feature has registered its forms (the test
    // that walks every report name).
    std::function<void(const reports::ReportDispatcher &)> reportsRegistered;
};

// `parent` gives the window the features' windows open over (the main window once it exists).
std::unique_ptr<actions::ActionRegistry> makeProgramActions(core::AppContext &ctx, ui::UserInterface &ui,
                                                            LoginSession &session, LoginHost &host,
                                                            std::function<QWidget *()> parent,
                                                            FeatureServices features = {});

}  // namespace tarlo::shell
