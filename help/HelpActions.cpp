/*
 * Connects the Help menu's actions to the help window, the guidance documents and the support
 * message. Registration only stores handlers; the work happens when an action is triggered.
 */
#include "help/HelpActions.h"

#include "core/AppContext.h"
#include "core/ui/UserInterface.h"
#include "help/GuidanceDocuments.h"
#include "help/QtHelpSystem.h"
#include "core/actions/ActionRegistry.h"

namespace tarlo::help {

void registerHelpActions(actions::ActionRegistry &actions, const core::AppContext &ctx, ui::UserInterface &ui,
                         QtHelpSystem &help, core::DesktopOpener &opener) {
    actions.setHandler("acHelpContents", [&help] { help.ShowTableOfContents(); });
    actions.setHandler("acHelpSearch", [&help] { help.ShowSearch(); });
    // The handlers keep references to these parts of the context, so the edition, folder and
    // support text are read at the moment of the click. The context, user interface, help system
    // and opener must therefore outlive the handlers.
    const core::InstallationFlags &installation = ctx.installation;
    const core::DataFolders &folders = ctx.folders;
    const core::SettingsGlobals &settings = ctx.settings;
    // Every guidance and reference document beside the program.
    for (const GuidanceDocument &d : guidanceDocuments()) {
        if (d.fileName.empty()) continue;
        // Each handler captures its own copy of the name as a string.
        const std::string name(d.action);
        actions.setHandler(name, [&installation, &folders, &ui, &opener, name] {
            OpenGuidanceDocument(ui, opener, name, installation.LaModule, folders.AppDirectory);
        });
    }
    actions.setHandler("acSupport",
                       [&settings, &ui] { ui.inform(ui::MessageKind::Information, SupportText(settings)); });
}

std::function<void(int context)> contextHelp(QtHelpSystem &help) {
    return [&help](int context) { help.DisplayHelpByContext(context); };
}

}  // namespace tarlo::help
