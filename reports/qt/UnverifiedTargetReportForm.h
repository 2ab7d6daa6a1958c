#pragma once
// The unverified target report as the export shows it: the current-year table, in SCHNAMEPUP
// order, narrowed to the pupils on roll and selected whose targets of the kind are unverified,
// previewed, then the table's order and filter put back.

#include <string>

#include "reports/defs/TfmUnverifiedTargetReport.h"

class QWidget;

namespace tarlo::core {
class TableComponent;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::reports {

// `kind` 1: the current-year targets (TGT1_VERFD) for Summer `request.UnverifiedTargetYear`; 2: the
// year-ahead targets (TGT2_VERFD). `currentYear` is taMinus0; the preview saves reports into
// `savedReportsFolder`.
void previewUnverifiedTargetReport(core::TableComponent &currentYear, UnverifiedTargetReportRequest request, int kind,
                                   const std::string &savedReportsFolder, ui::UserInterface &ui, QWidget *parent);

}  // namespace tarlo::reports
