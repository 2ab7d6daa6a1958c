#pragma once
// What the comparison of progress window's boxes chose, without its controls: the pupils compared
// (a kind of selection and its value or range, or the browser's pupils), the grouping, the basis
// need, the subject (or a plot by every subject or aspect), the two points, and the view
// (percentiles or points). The rules over them give each box's items and the chosen value's
// place, apply a choice with what follows from it (a kind of selection offers its own values,
// groupings and basis needs; the "to" box offers the years after the "from" year), and say why a
// choice cannot stand. The window holds one and hands its query whole to each run:
//
//   ComparisonOptions options(comparisonOptionParts(parts));
//   options.chooseFilter(options.filterIndexOf(CohortFilter::Class));
//   options.chooseCondition1(0);
//   const CohortResult result = runCohortAnalysis(parts, ui, options.query());

#include <optional>
#include <string>
#include <vector>

#include "analysis/CohortAnalysis.h"
#include "analysis/CohortChoices.h"
#include "analysis/CohortSelection.h"
#include "analysis/ComparisonPoints.h"

namespace tarlo::core {
struct LookupLists;
struct InstallationFlags;
struct AnalysisSettings;
struct SettingsGlobals;
struct YearGlobals;
struct TargetFlags;
}  // namespace tarlo::core

namespace tarlo::analysis {

struct CompDataParts;

// What the rules read: the lists the boxes offer and the settings that decide them. The
// thresholds and the basis-need setting are read as they stand, so a change made while the window
// is open (the thresholds dialog) shows at once.
struct ComparisonOptionParts {
    const core::LookupLists &lookups;
    const std::vector<std::string> &otherNeedCodes;
    const core::InstallationFlags &installation;
    const core::AnalysisSettings &analysis;
    const core::SettingsGlobals &settings;
    const core::YearGlobals &years;
    const core::TargetFlags &targets;
};
ComparisonOptionParts comparisonOptionParts(const CompDataParts &parts);

class ComparisonOptions {
public:
    explicit ComparisonOptions(const ComparisonOptionParts &parts);
    // Every opening starts from all pupils, no grouping, "Default" (or "Ignore"), no subject, no
    // points, plotted by group in percentiles, with the lists as they now stand.
    void restart();

    // What the boxes chose: the pupils compared and the analysis of them.
    const CohortQuery &query() const { return query_; }
    const CohortSelection &selection() const { return query_.selection; }
    // The scope of the installation: its caption follows every title, its condition restricts
    // the pupils before the selection.
    const std::string &scopeCaption() const { return scope_.caption; }
    const std::string &scopeCondition() const { return scope_.condition; }

    // ---- the selection
    // The kinds of selection on offer: a scope of many schools has neither classes nor a browser
    // selection, an installation without pupil premium types no pupil premium.
    const std::vector<std::string> &filterItems() const { return filterItems_; }
    int filterIndex() const { return choiceIndex(filterKinds_, query_.selection.filter); }
    int filterIndexOf(CohortFilter kind) const { return choiceIndex(filterKinds_, kind); }
    CohortFilter filterKind() const { return query_.selection.filter; }
    // The kind of item `index` (all pupils when out of the list) with its values: the first, and
    // for a range the last; its groupings (back to none) and basis needs.
    void chooseFilter(int index);
    bool selectButtonVisible() const { return query_.selection.filter == CohortFilter::Custom; }
    bool condition1Visible() const { return cohortFilterHasValue(query_.selection.filter); }
    bool condition2Visible() const { return cohortFilterIsRange(query_.selection.filter); }
    const std::vector<std::string> &condition1Items() const { return condition1Items_; }
    const std::vector<std::string> &condition2Items() const { return condition2Items_; }
    int condition1() const;
    int condition2() const;
    // A range's start past its end, or its end before its start, is refused: the value becomes the
    // other end and the refusal is returned (empty when the choice stands).
    std::string chooseCondition1(int index);
    std::string chooseCondition2(int index);
    // The browser's ticked pupils; none (or an empty set) goes back to all pupils. Returns whether
    // the selection kept them.
    bool chooseCustomPupils(const std::optional<dbf::RecordSet> &custom);
    // The selection's test without the scope, the condition on the current-year table with it, and
    // the caption titles and drill-downs name it by.
    std::string selectionTest() const;
    std::string selectionCondition() const;
    std::string filterCaption() const;
    // The kind's caption and its chosen values ("NC Year equals Y05", "Key Stage from KS1 to KS2").
    std::string selectionAxisTitle() const;

    // ---- the grouping, the basis need, the subject
    const std::vector<GroupChoice> &groupItems() const { return groupItems_; }
    int groupIndex() const { return groupChoiceIndex(groupItems_, query_.request.groupField); }
    // The browser's pupils are compared as one bar.
    bool groupingEnabled() const { return query_.selection.filter != CohortFilter::Custom; }
    void chooseGroup(int index);
    // The chosen grouping's caption ("Class"); empty without one.
    std::string groupCaption() const;
    bool grouped() const { return plotByGroup() && groupingEnabled() && groupIndex() > 0; }

    const std::vector<std::string> &basisNeedItems() const { return basisNeedItems_; }
    int basisNeedIndex() const { return choiceIndex(basisNeedItems_, query_.request.basisNeed); }
    // Basis needs not in use: only "Ignore", which cannot be changed.
    bool basisNeedReadOnly() const;
    void chooseBasisNeed(int index);

    const std::vector<std::string> &subjectItems() const { return subjectItems_; }
    int subjectIndex() const;
    void chooseSubject(int index);
    // The subject's name as the box shows it; empty when none is chosen.
    std::string subjectText() const;

    // ---- the plot and the view
    bool plotByGroup() const { return query_.request.plot == CohortPlot::Groups; }
    void plotBy(bool byGroup);
    // Plotted by subject: "Subject" or "Aspect".
    static const std::vector<std::string> &graphTypeItems();
    const std::string &subjectGraphType() const { return subjectGraphType_; }
    int graphTypeIndex() const { return choiceIndex(graphTypeItems(), subjectGraphType_); }
    void chooseGraphType(int index);
    bool percentiles() const { return percentiles_; }
    void showPercentiles(bool percentiles) { percentiles_ = percentiles; }
    // The thresholds belong to the percentile view.
    bool thresholdControlsEnabled() const { return percentiles_; }
    std::string lowThresholdText() const;
    std::string highThresholdText() const;

    // ---- the two points
    const std::vector<YearChoice> &yearItems() const { return yearItems_; }
    int startIndex() const;
    int endIndex() const;
    // The "to" box lists only the year items after the "from" year, from this item on, so that
    // scrolling through it never passes a year that cannot end the comparison.
    int firstEndItem() const { return startIndex() < 0 ? 0 : startIndex() + 1; }
    // The point of item `index` (none when out of the list) for the start or the end.
    void choosePoint(bool start, int index);
    // Why the chosen points cannot be compared (the same item, the start after the end, both in
    // the current academic year); empty when they can or one is not chosen yet.
    std::string pointsRefusal() const;
    // What the user is told on choosing the current result as a point in the installed year;
    // empty for any other item.
    std::string currentPointCaution(bool start, int index) const;
    std::string yearText(int index) const;

    // Every box the chart needs has a value.
    bool ready() const;

private:
    void prepareConditions(int filterIndex);
    void fillBasisNeeds();
    void fillGroups();

    ComparisonOptionParts parts_;
    CohortScope scope_;
    CohortQuery query_;
    std::vector<std::string> filterItems_;
    std::vector<CohortFilter> filterKinds_;
    std::vector<std::string> condition1Items_, condition2Items_;
    std::vector<GroupChoice> groupItems_;
    std::vector<std::string> basisNeedItems_;
    std::vector<std::string> subjectItems_;
    std::vector<YearChoice> yearItems_;
    std::string subjectGraphType_ = "Subject";
    bool percentiles_ = true;
};

}  // namespace tarlo::analysis
