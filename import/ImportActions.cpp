#include "import/ImportActions.h"

#include <QDir>

#include "core/AppContext.h"
#include "core/actions/ActionRegistry.h"
#include "import/viewers/QtXmlFileViewer.h"
#include "platform/qt/QtText.h"

namespace tarlo::imports {

void registerImportActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                           ImportWindows windows) {
    for (const ViewerConfig *config : allViewers())
        actions.setHandler(config->action, [config, &ctx, &ui, parent = windows.parent] {
            showXmlFileViewer(*config, ui, ctx.folders.AppDirectory, parent ? parent() : nullptr);
            // The file dialog may have moved the current folder; the program's own is put back.
            QDir::setCurrent(qt::toQString(ctx.folders.AppDirectory));
        });
}

}  // namespace tarlo::imports
