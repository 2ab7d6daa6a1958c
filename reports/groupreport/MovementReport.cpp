/*
 * Prepares the movement report: it takes CompData for exclusive use, has the cohort analysis fill
 * it for the plot chosen in the dialog, puts it in the order of the chosen banding and completes
 * the request with title, scope and grouping. On success the table stays open and exclusive, and
 * the returned Prepared carries the action that closes it, to be run when the report is done with
 * it.
 */
#include "reports/groupreport/MovementReport.h"

#include "analysis/CohortAnalysis.h"
#include "core/LookupLists.h"
#include "core/conversions/Subjects.h"
#include "core/dbf/DbfError.h"
#include "core/modules/TableComponent.h"
#include "core/ui/UserInterface.h"
#include "reports/dispatch/ReportDispatcher.h"
#include "reports/groupreport/MovementReportDialog.h"

namespace tarlo::reports::groupreport {

namespace {

// Also clears the exclusive flag, so that the next opening of this shared component is not
// exclusive by accident.
void closeShared(core::TableComponent &t) {
    t.close();
    t.setExclusive(false);
}

}  // namespace

Prepared PrepareMovementReport(const MovementReportParts &parts, ui::UserInterface &ui,
                               const MovementReportDialog &dialog, MovementReportRequest &request) {
    core::TableComponent &compData = parts.compData;
    compData.close();
    compData.setExclusive(true);
    try {
        compData.open();
    } catch (const dbf::DbfError &e) {
        // A locked table is an ordinary situation: the user is told and the report stops. Any
        // other error is passed on, after the component has been put back.
        if (e.code() != dbf::ErrorCode::Locked) {
            closeShared(compData);
            throw;
        }
        ui.inform(ui::MessageKind::Error, kCompDataRefused);
        closeShared(compData);
        return Prepared::stop();
    }
    const GroupReportRequest &group = request.group;
    Prepared prepared;
    // Captures the component's address, not a local, so the action remains valid after this
    // function returns.
    prepared.afterwards = [table = &compData] { closeShared(*table); };
    try {
        // PrepareMovementReportData: the pupils the group report window chose, grouped by its
        // grouping field.
        const bool byGroup = dialog.plot() == MovementPlot::ByGroup;
        analysis::CohortRequest cohort;
        cohort.points = dialog.points();
        cohort.plot = byGroup                                       ? analysis::CohortPlot::Groups
                      : dialog.plot() == MovementPlot::BySubject ? analysis::CohortPlot::Subjects
                                                                 : analysis::CohortPlot::Aspects;
        cohort.subject = request.parameter;
        cohort.groupField = group.groupField;
        cohort.basisNeed = group.basisNeed;
        cohort.rowsOnly = true;
        // Has to run before the order is set and the first record sought, because it produces the
        // rows the report reads.
        parts.runCohort(ui, cohort);

        request.groupByPercentileBand = dialog.GroupByPercentileBand();
        request.groupByResultBand = dialog.GroupByResultBand();
        // Percentile banding wins if both bandings are set; with neither, rows go by group name.
        compData.setOrder(request.groupByPercentileBand ? "GRPPCTLNAM"
                          : request.groupByResultBand   ? "GRPRESNAM"
                                                        : "GROUP_NAME");
        compData.first();

        request.startText = dialog.startText();
        request.endText = dialog.endText();
        request.title = "Progress analysis report from " + request.startText + " to " + request.endText;
        if (byGroup)
            request.title += " for '" + core::SubjectCodeToName(parts.lookups.Subjects, request.parameter) + "'";
        request.scope = movementReportScope(group.filterText, parts.installation.LaModule,
                                            parts.installation.SchoolNumber, parts.installation.SchoolName);
        switch (dialog.plot()) {
        case MovementPlot::ByGroup:
            // Group index 0 means no grouping, so field and caption are emptied. Otherwise the
            // report groups on GROUP_VAL of CompData, not on the pupil field that the analysis was
            // given.
            if (group.groupIndex == 0) {
                request.groupField.clear();
                request.groupCaption.clear();
            } else {
                request.groupField = "GROUP_VAL";
                request.groupCaption = group.groupCaption;
            }
            break;
        case MovementPlot::BySubject:
            request.groupField = "GROUP_VAL";
            request.groupCaption = "Subject";
            break;
        case MovementPlot::ByAspect:
            request.groupField = "GROUP_VAL";
            request.groupCaption = "Aspect";
            break;
        }
    } catch (...) {
        // The caller gets no Prepared when an exception leaves, so the table is closed here first.
        prepared.afterwards();
        throw;
    }
    return prepared;
}

}  // namespace tarlo::reports::groupreport
