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

SettingsRefresh refreshOf(const SettingsWindows &w) {
    return {w.yearView ? w.yearView() : nullptr, w.configureMainMenus, w.selectAspects};
}

QWidget *parentOf(const SettingsWindows &w) { return w.parent ? w.parent() : nullptr; }

}  // namespace

void registerSettingsActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                             SettingsWindows windows) {
    actions.setHandler("acSetTarloYear", [&ctx, &ui, windows] {
        SetTarloYr logic(setTarloYrParts(ctx), ui, refreshOf(windows));
        TfmSetTarloYr dialog(logic, parentOf(windows));
        dialog.exec();
    });
    actions.setHandler("acOptions", [&ctx, &ui, windows] {
        runOptions(optionsParts(ctx), ui, refreshOf(windows), [&](OptionsDialog &logic) {
            TfmOptionsDialog dialog(logic, parentOf(windows));
            return dialog.exec() == QDialog::Accepted;
        });
    });
    actions.setHandler("acNoDataList", [&ctx, &ui, windows] {
        const NoDataList list = findSchoolsWithoutData(ctx.years, ctx.dmLookup, ctx.dmPupilData);
        if (list.lines.empty()) {
            ui.inform(ui::MessageKind::Information, kNoSchoolsWithoutDataText);
            return;
        }
        TfmNoDataList dialog(list, parentOf(windows));
        dialog.exec();
    });
    if (windows.editors.classDialog)
        actions.setHandler("acClassCodes", [&ctx, &ui, windows] {
            if (ctx.installation.LaModule &&
                !chooseSchool(ctx.dmLookup, ctx.installation, kClassCodesSchoolCaption, qtSchoolDialog(windows.parent)))
                return;
            openClassList(ctx.dmPupilData, ctx.installation, ctx.years);
            core::TableComponent &classes = ctx.dmPupilData.taClassList;
            ClassList logic(classListParts(ctx), ui, classes, windows.editors.classDialog);
            TfmClassList window(logic, classes, parentOf(windows));
            window.exec();
        });
    if (windows.editors.qualTypeDialog)
        actions.setHandler("acMaintainUserQualTypes", [&ctx, &ui, windows] {
            core::OpenedTable standard(ctx.dmLookup.taStdQualTypes);
            core::TableComponent &types = ctx.dmPupilData.taUserQualTypes;
            const std::string order = types.indexName();
            types.setIndexName("TYPE");
            core::OpenedTable opened(types);
            types.first();
            UserQualTypeList logic(ctx.dmPupilData, ctx.installation, ui, types, windows.editors.qualTypeDialog);
            TfmUserQualTypeList window(logic, types, parentOf(windows));
            window.exec();
            types.clearFilter();
            types.setIndexName(order);
        });
}

}  // namespace tarlo::settings
