#pragma once
// `acSetExpectedLevels` ("Generate expected outcome levels") inside its exclusive frame: the
// user's confirmation, the restore point "BCK_EXPECTEDLEVELS", the tables the generation reads
// and writes held exclusively, then the pupil browser in its mode "SetExpectedLevels", whose Next
// shows the options, runs the generation and its summary with the log report.

#include <functional>

#include "pupils/browser/Browse.h"

class QWidget;

namespace tarlo::core {
class AppContext;
}
namespace tarlo::analysis {
struct ExpectedLevelResult;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::pupils {

extern const char *const kExpectedLevelsConfirmation;

using ShowBrowser = std::function<int(BrowseMode, BrowseServices)>;

void runSetExpectedLevels(core::AppContext &ctx, ui::UserInterface &ui, const std::function<QWidget *()> &parent,
                          const ShowBrowser &showBrowser);

// The log of a generation as its log report ("Preview" or "Print").
void GenerateLogReport(core::AppContext &ctx, ui::UserInterface &ui, QWidget *parent,
                       const analysis::ExpectedLevelResult &result, const std::string &mode);

}  // namespace tarlo::pupils
