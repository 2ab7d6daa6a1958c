/*
 * Joins the general folder dialog to the import's logic through four callbacks: reading the
 * folder, browsing, confirming and typing. They hold the logic by reference, so it must outlive
 * the dialog.
 */
#include "import/returns/TfmImportDirDlg.h"

#include "platform/qt/QtText.h"

namespace tarlo::imports::returns {

TfmImportDirDlg::TfmImportDirDlg(ImportDirDlg &logic, QWidget *parent)
    : qt::QtFolderDialog(qt::toQString(logic.caption()), logic.helpTopic(), tr("Import files from:"),
                     QStringLiteral("edImportDir"),
                     {[&logic] { return logic.folder(); }, [&logic] { logic.btBrowseClick(); },
                      [&logic] { return logic.bbOKClick(); },
                      [&logic](const std::string &folder) { logic.setTypedFolder(folder); }},
                     parent) {
    setObjectName(QStringLiteral("TfmImportDirDlg"));
}

}  // namespace tarlo::imports::returns
