#pragma once
// The progress feature in the running program: its report forms on the named-report dispatcher
// and its three report panels in the per-pupil window's report slots.

#include <functional>

class QWidget;

namespace tarlo::core {
class AppContext;
}
namespace tarlo::ui {
class UserInterface;
}
namespace tarlo::reports {
class ReportDispatcher;
}
namespace tarlo::pupils {
class PupilFrames;
}

namespace tarlo::progress {

void registerProgress(reports::ReportDispatcher &reports, pupils::PupilFrames &pupilFrames, core::AppContext &ctx,
                      ui::UserInterface &ui, std::function<QWidget *()> parent);

}  // namespace tarlo::progress
