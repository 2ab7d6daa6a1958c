/*
 * Connects the settings actions to their dialogs. Registration runs once and stores handlers; each
 * handler, when its action runs, builds the dialog's logic, then the window over it, and shows it
 * modally. The handlers keep references to the program's tables and settings but their own copy of
 * the window callbacks, so the parent and the year view are looked up at the time of the action.
 */
#include "settings/SettingsActions.h"

#include "core/AppContext.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableComponent.h"
#include "core/ui/UserInterface.h"
#include "core/actions/ActionRegistry.h"
#include "settings/SettingsContext.h"
#include "settings/TfmClassList.h"
#include "settings/TfmGetSchoolNum.h"
#include "settings/TfmNoDataList.h"
#include "settings/TfmOptionsDialog.h"
#include "settings/TfmSetTarloYr.h"
#include "settings/TfmUserQualTypeList.h"

namespace tarlo::settings {

namespace {

// A missing yearView callback gives a null view, which the year-changing steps accept.
SettingsRefresh refreshOf(const SettingsWindows &w) {
    return {w.yearView ? w.yearView() : nullptr, w.configureMainMenus, w.selectAspects};
}

QWidget *parentOf(const SettingsWindows &w) { return w.parent ? w.parent() : nullptr; }

}  // namespace

// `ctx` and `ui` are held by reference in the stored handlers, so both must outlive the registry's
// use of them.
void registerSettingsActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                             SettingsWindows windows) {
    // What the dialogs below work on, each built once: references to the program's own tables and
    // settings, read when an action runs.
    const SetTarloYrParts yearParts = setTarloYrParts(ctx);
    const OptionsParts options = optionsParts(ctx);
    const ClassListParts classList = classListParts(ctx);
    core::TdmLookup &lookupTables = ctx.dmLookup;
    core::TdmPupilData &pupilData = ctx.dmPupilData;
    core::InstallationFlags &installation = ctx.installation;  // the LA chooses the school whose classes it edits
    const core::YearGlobals &years = ctx.years;

    actions.setHandler("acSetTarloYear", [yearParts, &ui, windows] {
        // The logic is declared before the window that works on it, so it is destroyed after the
        // window; the other handlers keep the same order.
        SetTarloYr logic(yearParts, ui, refreshOf(windows));
        TfmSetTarloYr dialog(logic, parentOf(windows));
        dialog.exec();
    });
    actions.setHandler("acOptions", [options, &ui, windows] {
        runOptions(options, ui, refreshOf(windows), [&](OptionsDialog &logic) {
            // Only an accepted dialog gives true; other ways of closing it make runOptions cancel
            // the pending edit.
            TfmOptionsDialog dialog(logic, parentOf(windows));
            return dialog.exec() == QDialog::Accepted;
        });
    });
    actions.setHandler("acNoDataList", [&years, &lookupTables, &pupilData, &ui, windows] {
        const NoDataList list = findSchoolsWithoutData(years, lookupTables, pupilData);
        // An empty list is reported as a message instead of opening an empty window.
        if (list.lines.empty()) {
            ui.inform(ui::MessageKind::Information, kNoSchoolsWithoutDataText);
            return;
        }
        TfmNoDataList dialog(list, parentOf(windows));
        dialog.exec();
    });
    if (windows.editors.classDialog)
        actions.setHandler("acClassCodes", [classList, &lookupTables, &installation, &ui, windows] {
            // On an LA installation a school must be chosen first, because the class list is then
            // opened for the installation's school. Without a choice the action ends before a
            // table is opened.
            if (installation.LaModule &&
                !chooseSchool(lookupTables, installation, kClassCodesSchoolCaption, qtSchoolDialog(windows.parent)))
                return;
            openClassList(classList.pupilData, classList.installation, classList.years);
            core::TableComponent &classes = classList.pupilData.taClassList;
            ClassList logic(classList, ui, classes, windows.editors.classDialog);
            TfmClassList window(logic, classes, parentOf(windows));
            window.exec();
        });
    if (windows.editors.qualTypeDialog)
        actions.setHandler("acMaintainUserQualTypes", [&lookupTables, &pupilData, &installation, &ui, windows] {
            // Keeps the standard types open beside the user's own for as long as the window runs.
            core::OpenedTable standard(lookupTables.taStdQualTypes);
            core::TableComponent &types = pupilData.taUserQualTypes;
            const std::string order = types.indexName();
            // The order by type is set before the table opens, after the former index name has
            // been saved for the end of the action.
            types.setIndexName("TYPE");
            core::OpenedTable opened(types);
            types.first();
            UserQualTypeList logic(pupilData, installation, ui, types, windows.editors.qualTypeDialog);
            TfmUserQualTypeList window(logic, types, parentOf(windows));
            window.exec();
            // The table is shared with the rest of the program, so a filter or the type order must
            // not remain on it after the window closes.
            types.clearFilter();
            types.setIndexName(order);
        });
}

}  // namespace tarlo::settings
