#pragma once
// The group report window's pupil progress graph ("SubjectAverageHistoryGraph") once its options
// dialog closed with OK, without the dialog: the tables the level graphs read opened, and
// P6Data.dbf filled with a row a pupil of the current year table as the window filtered and
// grouped it (PrepareGroupProgressGraph). The registration shows the dialog first.

#include <functional>

#include "graphs/kinds/PupilChartParts.h"
#include "reports/dispatch/ReportRequests.h"

namespace tarlo::core {
class TableComponent;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::graphs {

class ProgressGraphOptions;
struct GraphSettings;

// Opens what the graphs read and is not open yet: the earlier year tables the installation
// keeps (each only when it exists), the averages and the fitted percentiles in their lookup
// orders. Returns what closes them again.
std::function<void()> openGraphTables(const PupilChartParts &parts);

// What the preparation reads and fills: the level graphs' tables (the current year table as the
// group report window left it) and P6Data.dbf.
struct GroupProgressGraphParts {
    PupilChartParts charts;
    core::TableComponent &p6Data;
};

// Fills P6Data.dbf for the request's subject over the years `options` chose, grouped as the
// request's `group` says (boys and girls apart, the window's grouping field), and leaves it open
// in group order; the current year table keeps its record. No graph when P6Data.dbf could not be
// had or emptied (the user has been told why, nothing is left open). What is handed back
// afterwards closes the tables again.
reports::Prepared PrepareGroupProgressGraph(const GroupProgressGraphParts &parts, ui::UserInterface &ui,
                                            const ProgressGraphOptions &options, const GraphSettings &settings,
                                            const reports::GraphReportRequest &request);

}  // namespace tarlo::graphs
