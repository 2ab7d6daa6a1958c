/*
 * Sets up the shared code list window for qualification types by handing its base class the texts,
 * the table and four callbacks, and adds no behaviour of its own. The callbacks forward to the
 * logic object and capture it by reference, so it must live as long as the window.
 */
#include "settings/TfmUserQualTypeList.h"

#include "core/modules/TableComponent.h"

namespace tarlo::settings {

namespace {

CodeListWindow::Texts typeTexts(const UserQualTypeList &logic) {
    CodeListWindow::Texts t;
    t.caption = UserQualTypeList::caption();
    t.label = logic.label();
    t.columnTitle = "User-maintained qualfication type";
    // The grid column is bound by this field name, so it must match the name in the table passed
    // to the constructor.
    t.field = "TYPE";
    t.columnWidth = 25;
    t.addMenu = "Add a qualification type";
    t.editMenu = "Edit the selected qualification type";
    t.deleteMenu = "Delete the selected qualification type";
    t.helpContext = UserQualTypeList::helpContext();
    return t;
}

}  // namespace

TfmUserQualTypeList::TfmUserQualTypeList(UserQualTypeList &logic, core::TableComponent &types, QWidget *parent)
    : CodeListWindow(types, typeTexts(logic),
                     {[&logic] { logic.sbAddClick(); }, [&logic] { logic.sbEditClick(); },
                      [&logic] { logic.sbDeleteClick(); }, [&logic] { return logic.editEnabled(); }},
                     parent) {
    setObjectName(QStringLiteral("TfmUserQualTypeList"));
}

}  // namespace tarlo::settings
