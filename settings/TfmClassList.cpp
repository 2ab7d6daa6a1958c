/*
 * Fills the general code list window with the wording for classes and hands it callbacks, so that
 * adding, editing, deleting and the test whether editing is enabled all end in ClassList.
 */
#include "settings/TfmClassList.h"

#include "core/modules/TableComponent.h"

namespace tarlo::settings {

namespace {

CodeListWindow::Texts classTexts(const ClassList &logic) {
    CodeListWindow::Texts t;
    t.caption = ClassList::caption();
    t.label = logic.label();
    t.columnTitle = "Class (registration group)";
    t.field = "CLASS";
    t.columnWidth = 18;
    t.addMenu = "Add a class for this school";
    t.editMenu = "Edit the selected class";
    t.deleteMenu = "Delete the selected class";
    t.helpContext = ClassList::helpContext();
    return t;
}

}  // namespace

// The callbacks hold the logic by reference, so it must outlive the window.
TfmClassList::TfmClassList(ClassList &logic, core::TableComponent &classes, QWidget *parent)
    : CodeListWindow(classes, classTexts(logic),
                     {[&logic] { logic.sbAddClick(); }, [&logic] { logic.sbEditClick(); },
                      [&logic] { logic.sbDeleteClick(); }, [&logic] { return logic.editEnabled(); }},
                     parent) {
    setObjectName(QStringLiteral("TfmClassList"));
}

}  // namespace tarlo::settings
