/*
 * Fits the shared folder dialog with callbacks that hand its actions to the export logic.
 */
#include "export/common/TfmExportDirDlg.h"

#include "platform/qt/QtText.h"

namespace tarlo::exports {

// The callbacks capture `logic` by reference, so it must outlive the dialog; the caption is read
// once, here.
TfmExportDirDlg::TfmExportDirDlg(ExportDirDlg &logic, QWidget *parent)
    : qt::QtFolderDialog(qt::toQString(logic.caption()), kExportDirHelpContext, tr("Export files to:"),
                     QStringLiteral("edExportDir"),
                     {[&logic] { return logic.folder(); }, [&logic] { logic.btBrowseClick(); },
                      [&logic] { return logic.bbOKClick(); },
                      [&logic](const std::string &folder) { logic.setTypedFolder(folder); }},
                     parent) {
    setObjectName(QStringLiteral("TfmExportDirDlg"));
}

}  // namespace tarlo::exports
