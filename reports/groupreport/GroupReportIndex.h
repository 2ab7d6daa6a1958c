#pragma once
// The Report button of the group report window: checks, the report parameters, the
// optional validation, then the temporary index RYOINDEX on the current-year table, holding one
// key for every pupil that passes the report's record test, built so that the report forms read
// the pupils grouped (boys and girls apart, then by the group condition), selected pupils before
// unselected ones and in the chosen order within each group; then the named report.
//
// The index lives in RYOINDEX.NSX in this computer's private working folder, is filled in one
// pass over the filtered table with the table locked, and is closed and its file deleted however
// the run ends, also when the report form fails.

#include <functional>
#include <string>

#include "reports/dispatch/GroupReportRequest.h"
#include "reports/groupreport/GroupReportParts.h"

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::reports::groupreport {

struct RepSpecChoices;

inline constexpr const char *kIndexFileName = "RYOINDEX.NSX";
inline constexpr const char *kIndexTag = "RYOINDEX";
inline constexpr const char *kNoPupilRecords =
    "There are no pupil records matching the criteria you have selected - please try again";
inline constexpr const char *kNoHistoricData = "Movements cannot be calculated as no historic data is available";
inline constexpr const char *kLockRefused = "Failed to lock MINUS0.DBF for index creation";
inline constexpr const char *kIndexCreationFailed = "RYO index creation failed";

// What the window hands over besides its unit variables.
struct GroupReportRun {
    std::string reportText;  // the report tree's text, for the progress caption
    bool pageBreakPerGroup = false;
    int groupIndex = 0;
    std::string groupCaption;
    bool groupBySex = false;
    bool validate = false;
    std::function<bool(const std::string &reportName, const GroupReportRequest &request)> validatePupils;
    std::function<void(const std::string &reportName, const std::string &subject, const GroupReportRequest &request)>
        runReport;
};

// bbReportClick. `choices` are the window's; the request the report forms are handed is its
// `request` with this run's grouping (and the ranking report's subject as the group field).
void RunGroupReport(const GroupReportParts &parts, ui::UserInterface &ui, const RepSpecChoices &choices,
                    const GroupReportRun &run);

// The key of an accepted record of the ranking report: 999 - the level code (kept within 0..999),
// three characters padded on the left, then the name and pupil id.
std::string rankingKey(int levelCode, const std::string &nameAndId);

}  // namespace tarlo::reports::groupreport
