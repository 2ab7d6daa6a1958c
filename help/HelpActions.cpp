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
    // Every guidance and reference document beside the program.
    for (const GuidanceDocument &d : guidanceDocuments()) {
        if (d.fileName.empty()) continue;
        const std::string name(d.action);
        actions.setHandler(name, [&ctx, &ui, &opener, name] {
            OpenGuidanceDocument(ui, opener, name, ctx.installation.LaModule, ctx.folders.AppDirectory);
        });
    }
    actions.setHandler("acSupport",
                       [&ctx, &ui] { ui.inform(ui::MessageKind::Information, SupportText(ctx.settings)); });
}

std::function<void(int context)> contextHelp(QtHelpSystem &help) {
    return [&help](int context) { help.DisplayHelpByContext(context); };
}

}  // namespace tarlo::help
