#pragma once
// The report dispatcher of the running program: its year tables are the context's data modules. What needs a window (the busy cursor)
// is given by the program.
//
// Feature folders register their report forms and preparations on dispatcher() from their
// registration function (ReportDispatcher.h shows how).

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
    std::function<void(const std::string &line)> log;
};

class ProgramReports : private ReportDispatchServices {
public:
    ProgramReports(core::AppContext &ctx, ui::UserInterface &ui, ProgramReportWindows windows = {});
    ReportDispatcher &dispatcher() { return dispatcher_; }
    ProgramReportWindows &windows() { return windows_; }

private:
    // ReportDispatchServices
    std::string yearTableComponent(int year) const override;
    void unlinkYearTables() override;
    void linkYearTables() override;
    void setBusyCursor(bool busy) override;
    void log(const std::string &line) override;

    core::AppContext &ctx_;
    ProgramReportWindows windows_;
    ReportDispatcher dispatcher_;
};

}  // namespace tarlo::reports
