/*
 * Drives one chart page for the pupil on screen: it draws the chart and its header, answers clicks
 * and makes the printable form. Expected order is prepare at each showing, refresh for each pupil
 * or basis choice, and release at the close. refresh leaves behind the state that clickAt reads,
 * the year slots or the percentile subject and points, so clicks are resolved against the chart
 * last drawn. The percentile page works on its own PercentileChart, while the other three fill
 * levelChart_. Options and settings sit in GraphPagesShared, so a change made through one page
 * reaches the others at their next refresh.
 */
#include "pupils/graphpages/ChartPages.h"

#include "core/catalogue/TableFields.h"
#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/modules/TdmComparative.h"
#include "core/modules/TdmPupilData.h"
#include "core/analysis/AnalysisServices.h"
#include "core/base/CursorReading.h"
#include "core/conversions/Subjects.h"
#include "graphs/page/PupilChartPages.h"

namespace tarlo::pupils {

namespace {

// Lists a node before its children. A node without text is skipped but its children are still
// visited. The order matters, because prepare takes the first entry as the starting subject.
void flatten(const core::SubjectTreeNode &node, std::vector<std::string> &out) {
    if (!node.text.empty()) out.push_back(node.text);
    for (const auto &child : node.children) flatten(child, out);
}

}  // namespace

// ---- shared

GraphPagesShared::GraphPagesShared(graphs::PupilChartParts parts, ui::UserInterface &ui, GraphPageServices services)
    : parts(parts), ui(ui), services(std::move(services)) {}

// A change of EffectiveYear replaces the object, so a reference from an earlier call must not be
// kept across a year change. Callers ask again each time.
graphs::ProgressGraphOptions &GraphPagesShared::progressOptions() {
    if (!progress_ || progressYear_ != parts.years.EffectiveYear) {
        progress_ = std::make_unique<graphs::ProgressGraphOptions>(parts.years, parts.targets, settings);
        progressYear_ = parts.years.EffectiveYear;
    }
    return *progress_;
}

void GraphPagesShared::resetForShowing() {
    // The reset comes first because the scale and display values copied below are read from the
    // options just reset. Without the copy the progress options would keep the values of the last
    // showing.
    options.reset();
    graphs::ProgressGraphOptions &p = progressOptions();
    p.setScaled(options.scaled());
    p.setDisplayIndex(options.display());
}

// ---- one page

ChartPage::ChartPage(GraphPagesShared &shared, ChartPageKind kind) : shared_(shared), kind_(kind) {
    switch (kind_) {
    case ChartPageKind::CurrentData: levelChart_ = graphs::makeResultsChart(); break;
    case ChartPageKind::ProgressByAspect: levelChart_ = graphs::makeProgressChart(false); break;
    case ChartPageKind::ProgressBySubject: levelChart_ = graphs::makeProgressChart(true); break;
    // Only this kind creates percentile_, and it stays set for the life of the page. Other methods
    // test the pointer to tell whether they are on the percentile page.
    case ChartPageKind::Percentiles:
        percentile_ = std::make_unique<graphs::PercentileChart>(percentileSources());
        percentile_->chart = graphs::makePercentileChart();
        break;
    }
}

ChartPage::~ChartPage() = default;

std::string ChartPage::caption() const {
    switch (kind_) {
    case ChartPageKind::CurrentData: return "Current data";
    case ChartPageKind::ProgressByAspect: return "Progress by aspect";
    case ChartPageKind::ProgressBySubject: return "Progress by subject";
    case ChartPageKind::Percentiles: return "Progress vs. percentiles";
    }
    return {};
}

std::string ChartPage::hint() const {
    switch (kind_) {
    case ChartPageKind::CurrentData: return "TARLO data graph showing current results and targets";
    case ChartPageKind::ProgressByAspect: return "TARLO progress graph by aspect";
    case ChartPageKind::ProgressBySubject: return "TARLO progress graph by subject";
    case ChartPageKind::Percentiles: return "TARLO progress versus percentiles graph";
    }
    return {};
}

int ChartPage::helpContext() const {
    switch (kind_) {
    case ChartPageKind::CurrentData: return 5830;
    case ChartPageKind::ProgressByAspect: return 5840;
    case ChartPageKind::ProgressBySubject: return 5850;
    case ChartPageKind::Percentiles: return 5860;
    }
    return 0;
}

// The lambda reads basisChoice_ through this page when it is called, so it sees the choice in
// force at that time. The sources must not be used after the page is gone.
graphs::LevelGraphSources ChartPage::levelSources() {
    return graphs::levelGraphSources(shared_.parts, [this] { return basisChoice_; });
}

// The constructor hands these sources to the percentile chart before any refresh has run. Reading
// basisChoice_ through the lambda, not as a copied text, lets later choices reach that chart.
graphs::PercentileSources ChartPage::percentileSources() {
    // The window keeps the earlier years on the pupil on screen.
    return graphs::percentileSources(shared_.parts, [this] { return basisChoice_; }, graphs::EarlierYearPupil::Linked);
}

void ChartPage::prepare() {
    shared_.resetForShowing();
    if (percentile_) {
        const std::vector<std::string> nodes = subjectNodes();
        subjectNode_ = nodes.empty() ? std::string() : nodes.front();
        // Passing false sets the code, scale and axes but plots nothing and leaves the header
        // alone. The following refresh does the drawing.
        chooseSubject(subjectNode_, false);
        percentile_->LinkPercentileLines();
        percentile_->AttachPercentileLineFunctions();
    }
}

void ChartPage::release() {
    if (percentile_) percentile_->UnlinkPercentileLines();
}

// Names are read from taMinus0 at each call and not kept, so they follow the record the table
// stands on.
std::string ChartPage::forename() const {
    return core::fieldText(shared_.parts.pupilData.taMinus0, fields::Year::FORENAME.name);
}
std::string ChartPage::surname() const {
    return core::fieldText(shared_.parts.pupilData.taMinus0, fields::Year::SURNAME.name);
}
std::string ChartPage::pupilName() const { return forename() + " " + surname(); }

const graphs::ChartSpec &ChartPage::chart() const { return percentile_ ? percentile_->chart : levelChart_; }

void ChartPage::refresh(const std::string &basisChoice) {
    // An empty choice becomes "Ignore", the same value the page starts with. It is stored before
    // anything is drawn because the chart sources and the headers read it from here.
    basisChoice_ = basisChoice.empty() ? std::string("Ignore") : basisChoice;
    const graphs::PupilChartParts &parts = shared_.parts;
    GraphPageOptions &o = shared_.options;
    if (kind_ == ChartPageKind::Percentiles) {
        drawPercentiles();
        return;
    }
    graphs::ProgressGraphOptions &progress = shared_.progressOptions();
    const graphs::LevelGraphs levels(levelSources(), progress, shared_.settings);
    if (kind_ == ChartPageKind::CurrentData) {
        CurrentDataHeaderInput in;
        in.name = pupilName();
        in.mode = o.resultsMode();
        in.showTargets = o.showTargets();
        in.currentTargetsOn = parts.targets.CurrentTargetsOn;
        in.yearAheadTargetsOn = parts.targets.YearAheadTargetsOn;
        in.currentYear = parts.years.yearText();
        in.nextYear = parts.years.yearText(1);
        in.basisChoice = basisChoice_;
        header_ = currentDataHeader(in, parts.analysis);
        levelChart_ = levels.DrawAspectResultsGraph(o.scaled(), o.resultsMode(), o.showTargets());
        return;
    }
    const bool bySubject = kind_ == ChartPageKind::ProgressBySubject;
    header_ = progressHeader(bySubject, pupilName(), progress.progressChecked, basisChoice_, parts.analysis);
    // The slots come from the same LevelGraphs object that draws the chart, so their order matches
    // the series on screen. clickAt needs them to turn a series number into a year.
    slots_ = levels.yearSeries();
    levelChart_ = bySubject ? levels.DrawProgressBySubjectGraph() : levels.DrawProgressByAspectGraph();
}

// ---- percentiles

std::vector<std::string> ChartPage::subjectNodes() const {
    std::vector<std::string> out;
    flatten(shared_.parts.lookups.SubjectTree, out);
    return out;
}

// The function returns a reference, so pages without a percentile chart need an empty string that
// outlives the call.
const std::string &ChartPage::scaleName() const {
    static const std::string none;
    return percentile_ ? percentile_->PercentileScaleName : none;
}

// An empty code and the code "Unknown" both count as no subject. plotPercentiles then clears the
// series, and testIfPercentilesExist reports false.
bool ChartPage::subjectChosen() const {
    return percentile_ && !percentile_->PercentileSubjectCode.empty() &&
           percentile_->PercentileSubjectCode != "Unknown";
}

// Each step feeds the next: the node text gives the code, the code gives the scale, and the scale
// sets the axes. An empty node text gives an empty code without a lookup.
void ChartPage::chooseSubject(const std::string &nodeText, bool byUser) {
    if (!percentile_) return;
    subjectNode_ = nodeText;
    graphs::PercentileChart &p = *percentile_;
    p.PercentileSubjectCode =
        nodeText.empty() ? std::string() : core::SubjectNameToCode(shared_.parts.lookups.Subjects, nodeText);
    p.PercentileScaleName = graphs::ScaleForSubject(p.PercentileSubjectCode);
    p.SetPercentileGraphAxes(p.PercentileScaleName);
    if (byUser) {
        plotPercentiles();
        const std::string abbreviation = core::SubjectNameToAbbreviation(shared_.parts.lookups.Subjects, subjectNode_);
        // The availability test runs before the header is built because the header takes its
        // result.
        available_ = testIfPercentilesExist();
        header_ = percentileHeader(pupilName(), abbreviation, shared_.options.showTargets(), basisChoice_, available_,
                                   shared_.parts.analysis);
    }
}

void ChartPage::plotPercentiles() {
    graphs::PercentileChart &p = *percentile_;
    const GraphPageOptions &o = shared_.options;
    p.BasisNeedChoice = basisChoice_;
    p.ScaledPercentileAxes = o.scaled();
    if (subjectChosen()) {
        p.PlotPupilPercentileSeries(p.PercentileSubjectCode, o.trendLines, o.smoothedLines, o.percentilePoints, true,
                                    false);
        p.SetPercentileGraphAxes(p.PercentileScaleName);
    } else {
        // With no subject the title is reset and the series are cleared, so the curve of the
        // subject chosen before does not stay on the chart.
        p.ResetPercentileGraphTitle(true, false);
        p.ClearPercentileSeries();
    }
}

// The order of the tests matters: first() is reached only when the table is open and a subject is
// chosen. The call moves the shared taPercentiles cursor to its first record, so callers must not
// count on its position afterwards.
bool ChartPage::testIfPercentilesExist() {
    dbf::Cursor &pctl = shared_.parts.comparative.taPercentiles;
    return pctl.isOpen() && subjectChosen() && pctl.first() && !pctl.eof();
}

void ChartPage::drawPercentiles() {
    graphs::PercentileChart &p = *percentile_;
    const GraphPageOptions &o = shared_.options;
    // Basis and scaling are set as members before PreparePercentileGraph, which does not get them
    // as arguments.
    p.BasisNeedChoice = basisChoice_;
    p.ScaledPercentileAxes = o.scaled();
    p.PreparePercentileGraph(true, false, o.trendLines, o.smoothedLines, o.percentilePoints, o.showTargets());
    // Trend lines win when both options are on, so smoothed lines are shown only with trend lines
    // off.
    if (o.trendLines)
        p.ShowTrendLines();
    else if (o.smoothedLines)
        p.ShowSmoothedLines();
    p.ShowPercentilePoints(o.percentilePoints);
    p.SetPercentileGraphAxes(p.PercentileScaleName);
    const std::string abbreviation = core::SubjectNameToAbbreviation(shared_.parts.lookups.Subjects, subjectNode_);
    available_ = testIfPercentilesExist();
    header_ =
        percentileHeader(pupilName(), abbreviation, o.showTargets(), basisChoice_, available_, shared_.parts.analysis);
    // This stays last, so that the availability test above reads the table as the drawing left it.
    p.ClearFittedPercentileFilter();
}

// ---- clicks

std::optional<EvidenceRequest> ChartPage::evidenceYear(int offset) const {
    const core::YearGlobals &y = shared_.parts.years;
    EvidenceRequest r;
    if (offset == 0) {
        r.yearText = y.yearText();
        r.year = y.EffectiveYear;
    } else {
        r.year = y.EffectiveYear + offset;
        r.yearText = std::to_string(r.year);
    }
    return r;
}

std::optional<ChartClick> ChartPage::clickAt(int series, int index) const {
    if (series < 0 || index < 0) return std::nullopt;
    const core::LookupLists &lookups = shared_.parts.lookups;
    ChartClick click;
    // Copies the subject's indexes into the evidence request. One of the two is -1, because
    // aspectSubject sets only the aspect and the group branch of codeSubject only the group.
    auto withSubject = [&](const ChartClickSubject &s,
                           std::optional<EvidenceRequest> year) -> std::optional<ChartClick> {
        click.subject = s;
        click.evidence = year;
        if (click.evidence) {
            click.evidence->aspectIndex = s.aspectIndex;
            click.evidence->groupIndex = s.groupIndex;
        }
        return click;
    };
    switch (kind_) {
    case ChartPageKind::CurrentData: {
        // Only the bar series answers clicks here. The point index is the aspect index itself, 0
        // to 25, with no range start to add as on the progress pages.
        if (series != graphs::results::Bars || index >= 26) return std::nullopt;
        return withSubject(aspectSubject(lookups, index), evidenceYear(0));
    }
    case ChartPageKind::ProgressByAspect:
    case ChartPageKind::ProgressBySubject: {
        // Series are counted from Results1, so series Results1 + 2 reads slot 2. If that slot has
        // offset -1 and the effective year is 2024, the click stands for 2023.
        const int s = series - graphs::progress::Results1;
        if (s < 0 || s >= static_cast<int>(slots_.entries.size())) return std::nullopt;
        const int offset = slots_.entries[static_cast<std::size_t>(s)].offset;
        if (kind_ == ChartPageKind::ProgressByAspect) {
            // Points start at the first aspect of the chosen range: with a range starting at 10,
            // point 3 is aspect 13. Results above 25 name no aspect.
            const int aspect = graphs::aspectRange(shared_.settings.AspectGraphRange).first + index;
            if (aspect > 25) return std::nullopt;
            // A target for the year ahead has no evidence yet.
            return withSubject(aspectSubject(lookups, aspect), offset > 0 ? std::nullopt : evidenceYear(offset));
        }
        const int row = graphs::subjectRange(shared_.settings.SubjectGraphRange).first + index;
        if (row >= static_cast<int>(lookups.SubjectNames.size())) return std::nullopt;
        // The entry of SubjectNames serves as a code here and may name a group or an aspect. A bar
        // with a positive offset keeps its evidence year on this page, and doubleClick holds it
        // back.
        const auto subject = codeSubject(lookups, lookups.SubjectNames[static_cast<std::size_t>(row)]);
        if (!subject) return std::nullopt;
        return withSubject(*subject, evidenceYear(offset));
    }
    case ChartPageKind::Percentiles: {
        const graphs::ChartSpec &c = percentile_->chart;
        if (series != graphs::pctl::SeriesPupil && series != graphs::pctl::SeriesCurrentPupil) return std::nullopt;
        if (index >= static_cast<int>(c.at(series).points.size())) return std::nullopt;
        const auto subject = codeSubject(lookups, percentile_->PercentileSubjectCode);
        if (!subject) return std::nullopt;
        std::optional<EvidenceRequest> year = evidenceYear(0);
        // Points of the pupil series carry their year as the label, so a label "2021" gives year
        // 2021. The current-pupil series has no such step and keeps the effective year from
        // evidenceYear(0).
        if (series == graphs::pctl::SeriesPupil) {
            year->yearText = c.at(series).points[static_cast<std::size_t>(index)].label;
            year->year = std::atoi(year->yearText.c_str());
        }
        return withSubject(*subject, year);
    }
    }
    return std::nullopt;
}

// For the aspect page clickAt has already dropped the evidence of a year ahead, so the year
// comparison below matters for the subject page.
void ChartPage::doubleClick(int series, int index) {
    const auto click = clickAt(series, index);
    if (!click || !click->evidence) return;
    // A bar of a target yet to come lists nothing.
    if ((kind_ == ChartPageKind::ProgressByAspect || kind_ == ChartPageKind::ProgressBySubject) &&
        click->evidence->year > shared_.parts.years.EffectiveYear)
        return;
    openEvidence(*click->evidence);
}

void ChartPage::openEvidence(const EvidenceRequest &request) {
    // Calling an empty std::function throws, so a service that was not supplied makes the request
    // do nothing. openHelp follows the same rule.
    if (shared_.services.listEvidence) shared_.services.listEvidence(request);
}

void ChartPage::openHelp(int context) {
    if (shared_.services.help) shared_.services.help(context);
}

// ---- Print and Save

std::unique_ptr<reports::PupilReportForm> ChartPage::makeLevelGraphReport() {
    // Options are read when the form is made, not when output() was called, so the print follows
    // the choices in force at that moment.
    const GraphPageOptions &o = shared_.options;
    switch (kind_) {
    case ChartPageKind::CurrentData: {
        graphs::ResultsGraphPageChoice choice;
        choice.mode = o.resultsMode();
        choice.showTargets = o.showTargets();
        choice.scaled = o.scaled();
        return graphs::pupilResultsGraphForm(shared_.parts, choice, basisChoice_);
    }
    case ChartPageKind::ProgressByAspect:
    case ChartPageKind::ProgressBySubject:
        return graphs::pupilProgressGraphForm(shared_.parts, kind_ == ChartPageKind::ProgressBySubject,
                                              shared_.progressOptions(), shared_.settings, basisChoice_);
    case ChartPageKind::Percentiles: return makePercentileReport();
    }
    return nullptr;
}

std::unique_ptr<reports::PupilReportForm> ChartPage::makePercentileReport() {
    graphs::PercentileChart &p = *percentile_;
    // The scale name is saved before plotPercentiles runs, so that the callback below can put back
    // the one that was on screen.
    const std::string keptScale = p.PercentileScaleName;
    plotPercentiles();
    // The texts come from the header of the last refresh or subject choice, so one of these must
    // have run for the form to have a title.
    const graphs::PercentilePageTexts texts{.scale = p.PercentileScaleName,
                                            .title = header_.title,
                                            .basis = header_.basis,
                                            .basisRed = header_.basisRed,
                                            .note = header_.note};
    // The form is given the page's own chart, not a separate one. The callback attaches the line
    // functions again, restores the scale name and replots for the screen. It holds keptScale by
    // value but reaches the chart through this page, which must still exist when it runs.
    return graphs::pupilPercentilePageForm(shared_.parts, texts, p.chart, [this, keptScale] {
        graphs::PercentileChart &chart = *percentile_;
        chart.AttachPercentileLineFunctions();
        chart.PercentileScaleName = keptScale;
        plotPercentiles();
    });
}

reports::PupilOutput ChartPage::output() {
    reports::PupilOutput o;
    switch (kind_) {
    case ChartPageKind::CurrentData:
        o.reportName = "IndividualPupilPLevelGraph";
        o.fileNamePrefix = reports::kPrefixCurrentDataGraph;
        break;
    case ChartPageKind::ProgressByAspect:
        o.reportName = "IndividualPupilHistoryGraph";
        o.fileNamePrefix = reports::kPrefixProgressByAspectGraph;
        break;
    case ChartPageKind::ProgressBySubject:
        o.reportName = "IndividualPupilSubjectAverageHistoryGraph";
        o.fileNamePrefix = reports::kPrefixProgressBySubjectGraph;
        break;
    case ChartPageKind::Percentiles:
        o.reportName = "IndividualPupilPercentileGraph";
        o.fileNamePrefix = reports::kPrefixPercentileGraph;
        // Both makeForm lambdas only capture the page, so no form is built until one is called,
        // and the page must outlive the returned output.
        o.makeForm = [this] { return makePercentileReport(); };
        return o;
    }
    o.makeForm = [this] { return makeLevelGraphReport(); };
    return o;
}

}  // namespace tarlo::pupils
