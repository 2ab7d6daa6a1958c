#pragma once
// The named reports of the running program: the dispatcher that every feature registers its
// report forms on, made with this folder's own pupil report forms already registered.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "reports/dispatch/ProgramReports.h"

class QWidget;

namespace tarlo::reports {

struct EvidenceReportDialogState;

// The recording sheet names the main window's import actions by the captions `actionCaption` gives.
std::shared_ptr<ProgramReports> makeProgramReports(core::AppContext &ctx, ui::UserInterface &ui,
                                                   std::function<QWidget *()> parent,
                                                   std::function<std::string(std::string_view action)> actionCaption);

// The evidence report's choice of the year or all years (TfmEvidenceReportDialog), as the
// per-pupil window's evidence page asks for it: true on "Report", with the choice in `state`.
std::function<bool(EvidenceReportDialogState &state, QWidget *parent)> evidenceReportDialog();

}  // namespace tarlo::reports
