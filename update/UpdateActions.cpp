/*
 * Installs the handler that gathers the settings for the update dialog and runs it modally. The
 * settings are put together at each call, not at registration. The handler keeps references to ui,
 * opener and parts of ctx, so these must live as long as the handler can be called.
 */
#include "update/UpdateActions.h"

#include <memory>

#include "core/AppContext.h"
#include "core/IniFile.h"
#include "core/base/DayNumber.h"
#include "core/tables/TableUtilities.h"
#include "core/actions/ActionRegistry.h"
#include "update/TfmUpdate.h"

namespace tarlo::update {

void registerUpdateActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                           core::DesktopOpener &opener, std::string version, std::function<void()> terminate,
                           std::function<QWidget *()> parent) {
    // One fetcher for the run: the proxy values typed once are kept in memory until the program ends.
    auto fetcher = std::make_shared<QtUpdateFetcher>();
    const core::DataFolders &folders = ctx.folders;
    const core::YearGlobals &years = ctx.years;
    core::TableComponent &localSettings = ctx.dmSettings.taLocalSettings;
    const core::DataModuleSet modules = core::dataModuleSet(ctx);
    actions.setHandler("acUpdate", [&folders, &years, &localSettings, modules, &ui, &opener, fetcher, version,
                                    terminate, parent] {
        UpdateSettings settings;
        settings.updateAddress =
            core::IniFile::load(folders.IniDirectory + "/TARLO.INI").readString("TARLO", "Update Address");
        settings.version = version;
        settings.productYearTitle = years.productYearTitle();
        settings.programName = "Tarlo";
        settings.programFolder = folders.AppDirectory;
        {
            // The date is passed as a function, so a dialog left open past midnight records the
            // day of the write, not of its opening. Without a parent function the window has no
            // parent.
            TfmUpdate dialog(
                ui, opener, *fetcher, localSettings, [] { return core::dateOfDayNumber(core::localDayNumberNow()); },
                std::move(settings), years.systemYearText(), terminate, parent ? parent() : nullptr);
            dialog.exec();
        }
        // Placed after the inner block, which has by then destroyed the dialog and its UpdateCheck
        // with their reference to the local settings table.
        core::CloseAllDataModules(modules);
    });
}

}  // namespace tarlo::update
