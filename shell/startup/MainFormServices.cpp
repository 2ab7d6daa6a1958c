/*
 * Reads the computer's host name, and looks up the live System manager accounts to warn when
 * exactly one is left.
 */
#include "shell/startup/MainFormServices.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/AppContext.h"
#include "core/modules/TableAccess.h"
#include "core/ui/UserInterface.h"

namespace tarlo::shell {

using ui::MessageKind;
using core::OpenedTable;

std::string GetWorkstationName()
{
    char name[256] = {};
    // One byte less than the buffer is offered, so the zero in the last byte still ends the string
    // if a long name fills the rest.
    if (::gethostname(name, sizeof name - 1) != 0)
        throw std::system_error(errno, std::generic_category(), "Cannot read the computer's name");
    return name;
}

void WarnSingleSystemManager(core::AppContext &ctx, ui::UserInterface &ui, bool addMenuHint)
{
    std::uint32_t managers = 0;
    {
        // The count leaves this block as a plain number, so the OpenedTable is destroyed before
        // the message is shown.
        core::OpenedTable users(ctx.dmSettings.taUsers);
        users->setFilter("ROLE=\"System manager\".and.LIVE");
        users->first();
        managers = users->count();
        users->clearFilter();
    }
    // A count of zero also returns without a message.
    if (managers != 1)
        return;
    std::string text =
        "There is only one System Manager for this TARLO installation.\r\rTo ensure that a user with System Manager "
        "privileges is available at all times, we suggest that there is more than one System Manager for each TARLO "
        "installation.";
    if (addMenuHint)
        text += std::string("\r") + "\r" + "To create an additional System Manager account, please use the menu " +
                "option 'Admin | Maintain TARLO user accounts for this installation'.";
    ui.inform(MessageKind::Warning, text, 115);
}

} // namespace tarlo::shell
