#pragma once
// The unverified target report as the export shows it: the current-year table, in SCHNAMEPUP
// order, narrowed to the pupils on roll and selected whose targets of the kind are unverified,
// previewed, then the table's order and filter put back.

#include <string>

class QWidget;

namespace tarlo::core {
class AppContext;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::reports {

// `kind` 1: the current-year targets (TGT1_VERFD) for Summer `year`; 2: the year-ahead targets
// (TGT2_VERFD). `year` is the four-digit year.
void previewUnverifiedTargetReport(core::AppContext &ctx, ui::UserInterface &ui, QWidget *parent, int kind,
                                   const std::string &year);

}  // namespace tarlo::reports
