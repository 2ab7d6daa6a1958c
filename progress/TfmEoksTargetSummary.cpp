#include "progress/TfmEoksTargetSummary.h"

#include "core/AppContext.h"

namespace tarlo::progress {

using reports::Band;
using reports::Control;

TfmEoksTargetSummary::TfmEoksTargetSummary(EoksReportRequest request) : request_(std::move(request)) {
    report_ = std::make_unique<reports::Report>();
    reports::Report &r = *report_;
    r.title = kTitle;
    r.page.printIfEmpty = true;
    const double w = r.page.bodyWidthUnits();

    Band &t = r.titleBand("TitleBand1", 0);
    t.addText("qrlblTitleBanner", {0, 0, w, 14}).font.pointSize = 8;
    Control &title = t.addText("qrlblTitle", {0, 18, w, 24}, kTitle);
    title.font.pointSize = 14;
    title.font.bold = true;
    double y = 52;
    const std::vector<std::string> intro = eoksIntroduction(request_.nextYear);
    for (std::size_t i = 0; i < intro.size(); ++i) {
        Control &line = t.addText("qrmIntro" + std::to_string(i + 1), {0, y, w, 16}, intro[i]);
        line.wordWrap = true;
        line.font.pointSize = 9;
        y += i + 1 == intro.size() ? 36 : 16;
    }
    for (int ks : {2, 3}) {
        y += 16;
        const KeyStageCounts &c = ks == 2 ? request_.counts.ks2 : request_.counts.ks3;
        int n = 0;
        for (const EoksLine &line : eoksBlock(ks, c, request_.nextYear, request_.previousYear)) {
            const std::string stem = "qrlblKS" + std::to_string(ks) + "Line" + std::to_string(++n);
            Control &caption = t.addText(stem, {line.heading ? 0.0 : 16.0, y, w * 0.8, 16}, line.caption);
            caption.font.pointSize = line.heading ? 10 : 9;
            caption.font.bold = line.heading;
            if (!line.heading) {
                Control &value = t.addText(stem + "Value", {w * 0.82, y, w * 0.18, 16}, line.value);
                value.font.pointSize = 9;
                value.alignment = reports::HAlign::Right;
            }
            y += line.heading ? 22 : 18;
        }
    }
    t.height = y + 8;

    Band &pf = r.pageFooter("PageFooterBand1", 48);
    reports::addFooterLabels(pf, w, 18);
    FormCreate();
}

void TfmEoksTargetSummary::FormCreate() {
    reports::Report &r = *report_;
    r.control("qrlblTitleBanner").text = request_.fullSystemTitle;
    reports::SetReportFooter(r, request_.footer, request_.clock);
}

EoksReportRequest eoksRequest(core::AppContext &ctx) {
    EoksReportRequest q;
    q.fullSystemTitle = ctx.years.FullSystemTitle;
    q.nextYear = ctx.years.NextYear;
    q.previousYear = ctx.years.PreviousYear;
    q.footer = reports::footerContextFrom(ctx.user, ctx.installation, ctx.years);
    core::TableComponent &year = ctx.dmPupilData.taMinus0;
    if (!year.isOpen()) year.open();
    q.counts = countEndOfKeyStageTargets(year, ctx.lookups.Levels, ctx.lookups.Subjects);
    return q;
}

}  // namespace tarlo::progress
