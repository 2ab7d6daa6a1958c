/*
 * Answers the report dispatcher's service calls for the running program. Year-table calls go to
 * the context's data modules, the busy cursor and the log to callbacks that may be unset. The
 * object hands itself to the dispatcher it owns, which only stores the reference during
 * construction.
 */
#include "reports/dispatch/ProgramReports.h"

#include <cstdio>

#include "core/AppContext.h"
#include "core/conversions/Calculate.h"
#include "core/pupildata/YearTables.h"

namespace tarlo::reports {

ProgramReports::ProgramReports(core::AppContext &ctx, ui::UserInterface &ui, ProgramReportWindows windows)
    : ctx_(ctx), windows_(std::move(windows)), dispatcher_(ui, *this) {}

std::string ProgramReports::yearTableComponent(int year) const {
    return core::YearTableComponentName(ctx_.years.EffectiveYear, year);
}

void ProgramReports::unlinkYearTables() { core::UnlinkYearTables(core::yearTableSet(ctx_)); }
void ProgramReports::linkYearTables() { core::LinkYearTablesToCurrentYear(core::yearTableSet(ctx_)); }

void ProgramReports::setBusyCursor(bool busy) {
    // Tested at each call, since windows() lets the program set the callback later.
    if (windows_.busyCursor) windows_.busyCursor(busy);
}

void ProgramReports::log(const std::string &line) {
    if (windows_.log)
        windows_.log(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace tarlo::reports
