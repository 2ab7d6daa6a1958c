/*
 * Counts the end-of-key-stage targets in the current year's table and lays them out as a table
 * report. eoksRequest gathers the title, year, footer and counts from the running program; the
 * constructor turns such a request into a table and hands it to the form, which report() and
 * table() then read.
 */
#include "progress/TfmEoksTargetSummary.h"

#include "core/modules/TdmPupilData.h"
#include "reports/common/TableReport.h"

namespace tarlo::progress {

TfmEoksTargetSummary::TfmEoksTargetSummary(EoksReportRequest request) : request_(std::move(request)) {
    // The parameter has been moved into the member, so everything from here on must read request_.
    auto table = std::make_shared<table::ReportTable>(eoksTable(request_.counts, request_.effectiveYear));
    std::string intro;
    for (const std::string &line : eoksIntroduction(request_.effectiveYear))
        intro += (intro.empty() ? "" : "\r") + line;
    reports::TableReportOptions o;
    o.heading = {.systemTitle = request_.fullSystemTitle, .title = kTitle, .intro = intro};
    o.footer = request_.footer;
    o.clock = request_.clock;
    o.printIfEmpty = true;
    o.columnHeadings = false;
    form_ = std::make_unique<reports::TableReport>(std::move(table), std::move(o));
}

TfmEoksTargetSummary::~TfmEoksTargetSummary() = default;

reports::Report &TfmEoksTargetSummary::report() { return form_->report(); }

const table::ReportTable &TfmEoksTargetSummary::table() const { return form_->table(); }

EoksReportRequest eoksRequest(const ProgressParts &parts) {
    EoksReportRequest q;
    q.fullSystemTitle = parts.years.fullSystemTitle();
    q.effectiveYear = core::Year(parts.years.EffectiveYear);
    q.footer = reports::footerContextFrom(parts.user, parts.installation, parts.years);
    core::TableComponent &year = parts.pupilData.taMinus0;
    // A table that is already open is not reopened; one opened here stays open afterwards.
    if (!year.isOpen()) year.open();
    q.counts = countEndOfKeyStageTargets(year, parts.lookups.Levels, parts.lookups.Subjects);
    return q;
}

}  // namespace tarlo::progress
