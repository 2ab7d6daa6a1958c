#pragma once
// `acSetExpectedLevels` ("Generate expected outcome levels") inside its exclusive frame: the
// user's confirmation, the restore point "BCK_EXPECTEDLEVELS", the tables the generation reads
// and writes held exclusively, then the pupil browser in its mode "SetExpectedLevels", whose Next
// shows the options, runs the generation and its summary with the log report.

#include <functional>

#include "analysis/ExpectedLevels.h"
#include "core/tables/TableUtilities.h"
#include "pupils/browser/Browse.h"

class QWidget;

namespace tarlo::core {
class TdmTemporary;
struct BulkWriteSteps;
struct DataFolders;
}  // namespace tarlo::core
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::pupils {

extern const char *const kExpectedLevelsConfirmation;

using ShowBrowser = std::function<int(BrowseMode, BrowseServices)>;

// What the action reads and writes besides the generation's own parts: ToPrint.dbf (held
// exclusively with the tables the generation writes), every module (closed around the restore
// point) and the folder the log report is saved in.
struct SetExpectedLevelsParts {
    analysis::ExpectedLevelParts levels;
    core::TdmTemporary &temporary;
    core::DataModuleSet modules;
    const core::DataFolders &folders;
};

// `steps` make and put back the restore point.
void runSetExpectedLevels(const SetExpectedLevelsParts &parts, const core::BulkWriteSteps &steps, ui::UserInterface &ui,
                          const std::function<QWidget *()> &parent, const ShowBrowser &showBrowser);

// The log of a generation as its log report ("Preview" or "Print").
void GenerateLogReport(const SetExpectedLevelsParts &parts, ui::UserInterface &ui, QWidget *parent,
                       const analysis::ExpectedLevelResult &result, const std::string &mode);

}  // namespace tarlo::pupils
