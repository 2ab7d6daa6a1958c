#include "progress/TfmEoksTargetSummary.h"

#include "core/AppContext.h"
#include "reports/common/TableReport.h"

namespace tarlo::progress {

TfmEoksTargetSummary::TfmEoksTargetSummary(EoksReportRequest request) : request_(std::move(request)) {
    auto table = std::make_shared<table::ReportTable>(
        eoksTable(request_.counts, request_.nextYear, request_.previousYear));
    std::string intro;
    for (const std::string &line : eoksIntroduction(request_.nextYear)) intro += (intro.empty() ? "" : "\r") + line;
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

EoksReportRequest eoksRequest(core::AppContext &ctx) {
    EoksReportRequest q;
    q.fullSystemTitle = ctx.years.fullSystemTitle();
    q.nextYear = ctx.years.yearText(1);
    q.previousYear = ctx.years.yearText(-1);
    q.footer = reports::footerContextFrom(ctx.user, ctx.installation, ctx.years);
    core::TableComponent &year = ctx.dmPupilData.taMinus0;
    if (!year.isOpen()) year.open();
    q.counts = countEndOfKeyStageTargets(year, ctx.lookups.Levels, ctx.lookups.Subjects);
    return q;
}

}  // namespace tarlo::progress
