#pragma once
// The one place the login takes its parts from the application context: the program's start,
// its actions that confirm the user's identity, and the tests hand the login what this returns.

#include "shell/login/Login.h"

namespace tarlo::core {
class AppContext;
}

namespace tarlo::shell {

LoginParts loginParts(core::AppContext &ctx);

}  // namespace tarlo::shell
