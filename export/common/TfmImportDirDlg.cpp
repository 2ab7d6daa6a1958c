/*
 * Fits a shared folder dialog with the import logic's caption, help topic and callbacks.
 */
#include "export/common/TfmImportDirDlg.h"

#include "platform/qt/QtText.h"

namespace tarlo::exports {

// The three callbacks hold `logic` by reference, so it must outlive the dialog.
TfmImportDirDlg::TfmImportDirDlg(ImportDirDlg &logic, QWidget *parent)
    : QtFolderDialog(qt::toQString(logic.caption()), logic.helpTopic(), tr("Import files from:"),
                     QStringLiteral("edImportDir"),
                     {[&logic] { return logic.folder(); }, [&logic] { logic.btBrowseClick(); },
                      [&logic] { return logic.bbOKClick(); }},
                     parent) {
    setObjectName(QStringLiteral("TfmImportDirDlg"));
}

}  // namespace tarlo::exports
