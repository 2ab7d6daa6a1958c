#pragma once
// The program's actions put together: every main-window action declared with its guard, and the
// handlers of the features that serve them. A new feature adds its registration here; the main
// window needs no change to reach it.

#include <functional>
#include <memory>

#include "shell/actions/ActionRegistry.h"

class QWidget;

namespace tarlo::shell {

class LoginHost;
struct LoginSession;

// `parent` gives the window the features' windows open over (the main window once it exists).
std::unique_ptr<ActionRegistry> makeProgramActions(core::AppContext &ctx, ui::UserInterface &ui,
                                                   LoginSession &session, LoginHost &host,
                                                   std::function<QWidget *()> parent);

}  // namespace tarlo::shell
