/*
 * Gathers the login's parts; their settings member refers into ctx, which must outlive them.
 */
#include "shell/login/LoginContext.h"

#include "core/AppContext.h"
#include "users/UserAccountsContext.h"

namespace tarlo::shell {

LoginParts loginParts(core::AppContext &ctx) {
    return {.accounts = users::userAccountParts(ctx), .settings = ctx.settings};
}

}  // namespace tarlo::shell
