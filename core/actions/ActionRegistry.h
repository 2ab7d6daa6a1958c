#pragma once
// The main window's actions by name: each action's guard frame (with its lock areas, reason and
// audit method) and the handler a feature gave it. The window only says which action the user
// chose; the registry runs its handler inside the frame, so no handler can forget the lock, the
// clean-up or the method reset.
//
// A feature folder serves its actions by giving them handlers, usually in one function of its
// own called while the program is put together (see shell/app/ProgramActions):
//
//     void registerUserAccountActions(ActionRegistry &actions, ...)
//     {
//         actions.setHandler("acUsers", [...] { ...show the account list... });
//     }
//
// The frame, lock and method come from the action's declaration (StandardActions.cpp), never
// from the handler. Every action of the window has a handler once the program is put together;
// running one without is a fault of the wiring (run says so with NoHandler).

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/actions/ActionFrames.h"

namespace tarlo::actions {

class ActionRegistry {
public:
    using Handler = std::function<void()>;
    // Runs before the frame (a question some actions ask before any lock); false ends the action.
    using Precondition = std::function<bool()>;

    // `audit` holds the current audit method that each frame sets and resets.
    ActionRegistry(core::AuditGlobals &audit, ui::UserInterface &ui, FrameServices services);

    // Declares an action and its guard, once.
    void declare(const std::string &name, ActionGuard guard);
    // Gives a declared action its handler. An undeclared action, or one that has a handler
    // already, is a programming error (std::logic_error): two features never share an action.
    void setHandler(std::string_view name, Handler handler, Precondition precondition = {});
    void removeHandler(std::string_view name);

    const ActionGuard *guard(std::string_view name) const;
    bool hasHandler(std::string_view name) const;
    std::vector<std::string> names() const;

    enum class Outcome {
        NoHandler,  // nothing ran: this version has no routine for the action
        Busy,       // a busy-marked action already running was chosen again
        Ended,      // the precondition or the frame ended the action before its handler
        Ran,        // the handler ran (errors other than these go on to the caller)
    };
    Outcome run(std::string_view name);
    bool running(std::string_view name) const { return running_.count(std::string(name)) > 0; }

private:
    struct Entry {
        ActionGuard guard;
        Handler handler;
        Precondition precondition;
    };
    Entry &entry(std::string_view name);

    core::AuditGlobals &audit_;
    ui::UserInterface &ui_;
    FrameServices services_;
    std::map<std::string, Entry, std::less<>> entries_;
    std::set<std::string, std::less<>> running_;
};

}  // namespace tarlo::actions
