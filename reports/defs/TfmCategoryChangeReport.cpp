/*
 * Builds the category change report in one go inside the constructor. It translates the group
 * choices and lookup lists into a CategoryChangeRequest, has categoryChangeTable read the current
 * year's table, and lays the result out as a TableReport. The year table is needed only until the
 * rows are read; afterwards the form serves both report() and table().
 */
#include "reports/defs/TfmCategoryChangeReport.h"

#include <optional>

#include "core/analysis/AnalysisServices.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TdmPupilData.h"
#include "reports/common/TableReport.h"
#include "reports/defs/CategoryChangeTable.h"

namespace tarlo::reports {

using namespace tarlo::table;

namespace {

const char *kIntro =
    "This report lists pupils whose categories of need in TARLO, used for analysis and bench-marking purposes, "
    "differ from the categories of need imported from your school MIS at the time of the most recent refresh of "
    "data in TARLO.\r\rPlease review this report carefully to ensure that the category of need you have selected "
    "in TARLO reflects the group that each pupil most naturally compares to, thus ensuring a meaningful basis for "
    "analysis and bench-marking.";

}  // namespace

TfmCategoryChangeReport::TfmCategoryChangeReport(const BasicRepParts &parts, const GroupReportRequest &group,
                                                 FooterClock clock) {
    core::TableComponent &year = parts.pupilData.taMinus0;
    // A table the caller left closed is open while the rows are read, and closed again.
    std::optional<core::OpenedTable> opened;
    // Only a closed table is opened here, so one the caller already had open stays open after the
    // reset below.
    if (!year.isOpen()) opened.emplace(year);
    CategoryChangeRequest q;
    q.title = kTitle;
    q.filterText = group.filterText;
    q.includesUnselected = group.includesUnselected;
    q.groupBySex = group.groupBySex;
    q.pageBreakPerGroup = group.pageBreakPerGroup;
    q.groupField = group.groupField;
    // The lambda refers to the year table itself and so may only be called while that table is
    // open, which holds during categoryChangeTable.
    q.groupHeading = [headings = parts.groupHeadings(), &year, field = group.groupField] {
        return core::GroupHeadingText(headings, year, field, false);
    };
    q.senStatusAbbreviations = &parts.lookups.SenStatusAbbreviations;
    q.learningDifficultyCodes = &parts.lookups.LearningDifficultyCodes;
    q.otherNeedCodes = &parts.aspects.OtherNeedCodes;
    q.ncYears = &parts.lookups.NcYears;
    // The request holds pointers into `parts` and is used up here, before the table is closed.
    auto table = std::make_shared<ReportTable>(categoryChangeTable(q, year));
    opened.reset();

    TableReportOptions o;
    o.heading.systemTitle = parts.years.fullSystemTitle();
    o.heading.title = table->title;
    o.heading.intro = kIntro;
    o.footer = footerContextFrom(parts.user, parts.installation, parts.years);
    o.clock = std::move(clock);
    // The levels are checked for being empty first, because an ungrouped table has no levels[0] to
    // ask.
    o.printIfEmpty = true;
    // Each sex or group on pages of its own, titled for it, its name under the title.
    o.groupHeadings = !table->levels.empty() && table->levels[0].newPage;
    // The continuation title is set only for a report under a single heading.
    if (!o.groupHeadings) o.heading.continuationTitle = table->title + " (continued)";
    o.metrics.headingRule = true;
    o.metrics.pointSize = 8;
    o.metrics.rowHeight = 14;
    o.metrics.cellHeight = 12;
    // The table is moved away here, so its title and levels have to be read above.
    form_ = std::make_unique<TableReport>(std::move(table), std::move(o));
    form_->report().title = kReportTitle;
}

TfmCategoryChangeReport::~TfmCategoryChangeReport() = default;

Report &TfmCategoryChangeReport::report() { return form_->report(); }

const ReportTable &TfmCategoryChangeReport::table() const { return form_->table(); }

}  // namespace tarlo::reports
