#pragma once
// The one place the user accounts take their parts from the application context: the program's
// wiring, the log-in and the tests hand the accounts' logic what this returns.

#include "users/UserAccounts.h"

namespace tarlo::core {
class AppContext;
}

namespace tarlo::users {

UserAccountParts userAccountParts(core::AppContext &ctx);

}  // namespace tarlo::users
