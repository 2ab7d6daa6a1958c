#pragma once
// The basic group report's form in the running program: the dispatcher's "TfmBasicRep" for the
// names of rows 3-22, over the data set its name and context choose, and its relative
// "TfmCategoryChangeReport" (row 24), previewed or printed.

#include <functional>
#include <memory>

#include "reports/defs/TfmBasicRep.h"
#include "reports/dispatch/ReportRequests.h"

class QWidget;

namespace tarlo::core {
class AppContext;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::reports {

class ReportDispatcher;

void registerBasicReport(ReportDispatcher &dispatcher, core::AppContext &ctx, ui::UserInterface &ui,
                         std::function<QWidget *()> parent);

}  // namespace tarlo::reports
