#pragma once
// The evidence page's Print and Save: the choice of the year or all years, then the evidence
// report of the pupil on screen printed, or saved in one of the report formats.

#include <string>

namespace tarlo::core {
class AppContext;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::pupils::evidence {

// `print`: print the report, else save it. Opens over the active modal window (the per-pupil
// window).
void runEvidenceReport(core::AppContext &ctx, ui::UserInterface &ui, const std::string &year, bool print);

}  // namespace tarlo::pupils::evidence
