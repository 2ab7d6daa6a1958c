#pragma once
// The report dispatcher of the running program: its report parameters are the application
// context's, its year tables the context's data modules. What needs a window (the options
// dialogs, the busy cursor) is given by the program; a preparation it is not given refuses, so
// the row ends without a report.
//
// Feature folders register their report forms on dispatcher() from their registration function.

#include <functional>
#include <string>
#include <string_view>

#include "reports/dispatch/ReportDispatcher.h"

namespace tarlo::core {
class AppContext;
}

namespace tarlo::reports {

struct ProgramReportWindows {
    std::function<void(bool busy)> busyCursor;
    std::function<bool()> pupilRep2Dialog;
    std::function<bool(bool showTargets, int clientHeight)> resultsGraphDialog;
    std::function<bool(bool showsDisplay)> progressGraphDialog;
    std::function<void(const std::string &line)> log;
};

class ProgramReports : private ReportParameterAccess, private ReportPreparation {
public:
    ProgramReports(core::AppContext &ctx, ui::UserInterface &ui, ProgramReportWindows windows = {});
    ReportDispatcher &dispatcher() { return dispatcher_; }
    ProgramReportWindows &windows() { return windows_; }

private:
    // ReportParameterAccess
    void resetFive() override;
    std::string reportDataYear() const override;
    std::string targetProgressKind() const override;
    // ReportPreparation
    int historyYearCount() const override;
    std::string yearTableComponent(std::string_view year) const override;
    bool showResultsGraphDialog(bool showTargets, int clientHeight) override;
    bool showProgressGraphDialog(bool showsDisplay) override;
    bool loadP6Data(std::string_view subject) override;
    bool showPupilRep2Dialog() override;
    bool prepareMovementReport(std::string_view parameter) override;
    void finishMovementReport() override {}
    void unlinkYearTables() override;
    void linkYearTables() override;
    void setBusyCursor(bool busy) override;
    void log(const std::string &line) override;

    core::AppContext &ctx_;
    ProgramReportWindows windows_;
    ReportDispatcher dispatcher_;
};

}  // namespace tarlo::reports
