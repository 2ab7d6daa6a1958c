/*
 * Binds references into the context, which must outlive the returned parts, while closeAllModules
 * carries its own copy of the module set.
 */
#include "users/UserAccountsContext.h"

#include "core/AppContext.h"
#include "core/tables/TableUtilities.h"

namespace tarlo::users {

UserAccountParts userAccountParts(core::AppContext &ctx) {
    return {.settingsTables = ctx.dmSettings,
            .installation = ctx.installation,
            .settings = ctx.settings,
            .user = ctx.user,
            .closeAllModules = [modules = core::dataModuleSet(ctx)] { core::CloseAllDataModules(modules); }};
}

}  // namespace tarlo::users
