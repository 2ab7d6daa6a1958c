#pragma once
// The export folder dialog (TfmExportDirDlg) as a feature that starts an export runs it, over the
// window `parent` gives: true when it closed with OK.

#include <functional>

class QWidget;

namespace tarlo::exports {

class ExportDirDlg;

std::function<bool(ExportDirDlg &)> exportDirDialog(std::function<QWidget *()> parent);

}  // namespace tarlo::exports
