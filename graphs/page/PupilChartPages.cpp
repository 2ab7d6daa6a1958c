/*
 * Builds the printable forms of one pupil's charts and wraps each in a PupilReportForm, so the
 * caller can output them without knowing the page class. The two level graph functions make a
 * PupilGraphReport for the current record and leave its texts to be worked out at printing. The
 * percentile function instead fills its labels at once from the record taMinus0 stands on, so the
 * table must be on the right pupil when it is called.
 */
#include "graphs/page/PupilChartPages.h"

#include <QColor>

#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/modules/TdmPupilData.h"
#include "core/base/CursorReading.h"
#include "graphs/kinds/PctlGrph.h"
#include "graphs/page/TfmGraphReportL.h"
#include "graphs/page/TfmPLevelGraph2.h"
#include "graphs/page/TfmPLevelGraph7.h"
#include "reports/common/PupilReportOutput.h"
#include "reports/common/ReportFooter.h"

namespace tarlo::graphs {

namespace {

// A level graph page's report for the pupil on screen.
class LevelGraphReportForm : public reports::PupilReportForm {
public:
    explicit LevelGraphReportForm(std::unique_ptr<PupilGraphReport> form) : form_(std::move(form)) {}
    reports::Report &report() override { return form_->report(); }

private:
    // Owns the page class, and with it the report that report() returns; that reference is good
    // only while this form lives.
    std::unique_ptr<PupilGraphReport> form_;
};

// The percentile page's report; `afterwards_` runs when it is freed.
class PercentileReportForm : public reports::PupilReportForm {
public:
    PercentileReportForm(std::unique_ptr<TfmGraphReportL> page, std::function<void()> afterwards)
        : page_(std::move(page)), afterwards_(std::move(afterwards)) {}
    // The callback runs before the members are destroyed, so the page and its chart still exist at
    // that moment.
    ~PercentileReportForm() override {
        // An empty std::function would throw when called, and a throw out of a destructor ends the
        // program.
        if (afterwards_) afterwards_();
    }
    reports::Report &report() override { return page_->report(); }

private:
    std::unique_ptr<TfmGraphReportL> page_;
    std::function<void()> afterwards_;
};

}  // namespace

std::unique_ptr<reports::PupilReportForm>
pupilResultsGraphForm(const PupilChartParts &parts, const ResultsGraphPageChoice &choice, std::string basisChoice) {
    return std::make_unique<LevelGraphReportForm>(
        std::make_unique<TfmPLevelGraph2>(parts, choice, PupilGraphRecords::Current, std::move(basisChoice)));
}

std::unique_ptr<reports::PupilReportForm> pupilProgressGraphForm(const PupilChartParts &parts, bool bySubject,
                                                                 const ProgressGraphOptions &options,
                                                                 const GraphSettings &settings,
                                                                 std::string basisChoice) {
    // Held by the shared base class so that one wrapper serves both pages. `basisChoice` is moved
    // in both branches, but only one of them runs.
    std::unique_ptr<PupilGraphReport> form;
    if (bySubject)
        form = std::make_unique<TfmPLevelGraph7>(parts, options, settings, PupilGraphRecords::Current,
                                                 std::move(basisChoice));
    else
        form = std::make_unique<TfmPLevelGraph4>(parts, options, settings, PupilGraphRecords::Current,
                                                 std::move(basisChoice));
    return std::make_unique<LevelGraphReportForm>(std::move(form));
}

std::unique_ptr<reports::PupilReportForm> pupilPercentilePageForm(const PupilChartParts &parts,
                                                                  const PercentilePageTexts &texts, ChartSpec chart,
                                                                  std::function<void()> afterwards) {
    auto page = std::make_unique<TfmGraphReportL>("PercentilePupil", texts.scale, parts.years.fullSystemTitle(),
                                                  reports::footerContextFrom(parts.user, parts.installation, parts.years),
                                                  parts.lookups.Levels);
    // The labels are found by name, so these strings have to match the names TfmGraphReportL gives
    // its controls.
    page->label("lblPctlPupilTitle").text = texts.title;
    reports::Control &basis = page->label("lblPctlPupilBasisNeed");
    basis.text = texts.basis;
    // Red marks a basis of need other than the one chosen; with no basis text the label is
    // disabled as well.
    basis.color = texts.basisRed ? Qt::red : Qt::black;
    basis.enabled = !texts.basis.empty();
    page->label("lblPctlPupilNote").text = texts.note;
    const core::TableComponent &t0 = parts.pupilData.taMinus0;
    page->label("lblPctlPupilLearnDiff").text = core::fieldText(t0, "LEARN_DIFF");
    page->label("lblPctlPupilOtherNeed1").text = core::fieldText(t0, "OTHERNEED1");
    page->label("lblPctlPupilOtherNeed2").text = core::fieldText(t0, "OTHERNEED2");
    page->label("lblPctlPupilClass").text = core::fieldText(t0, "CLASS");
    page->label("lblPctlPupilNcYear").text = t0.lookupField("NC_YEAR").asText();
    // SEN_STATUS is put through the list of status names, while the other needs and details are
    // printed as the field holds them.
    page->label("lblPctlPupilSenStatus").text =
        core::listValue(parts.lookups.SenStatusNames, core::fieldText(t0, "SEN_STATUS"));
    page->label("lblPctlPupilProvision").text = core::fieldText(t0, "PROVISION");
    // `chart` is a parameter taken by value, so hiding this series leaves the caller's chart as it
    // was. It has to be done before the chart is moved into the page below.
    chart.at(pctl::SeriesXLabels).pointer.visible = false;
    page->setChart(std::move(chart));
    return std::make_unique<PercentileReportForm>(std::move(page), std::move(afterwards));
}

}  // namespace tarlo::graphs
