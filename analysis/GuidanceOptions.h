#pragma once
// What the key stage transition window's boxes chose, without the boxes: the transition, the
// current NC year its cohort is in, the analysis period, the pupils (a filter kind and its value),
// the grouping, the subject, the basis need, plotting by group or by subject (or aspect), the
// Ofsted filter and whether the TARLO views are shown. The rules over it give each box's items
// and the chosen value's place among them, and apply a choice with what follows from it: a
// transition offers NC years (one alone is taken at once), an NC year offers its periods (one
// alone is taken) and its classes, a filter kind offers its values and the groupings and basis
// needs that still make sense.
//
// The window holds one by value, applies the user's choices to it, and runs the analysis with
// query() once allChosen():
//   GuidanceOptions options(guidanceSources(...));
//   GuidanceStep step = options.chooseTransition(0, yearPupils);
//   tellNotices(ui, step.notices);
//   if (options.allChosen()) result = runCohortAnalysis(parts, ui, options.query());
//
// Choosing an NC year reads who is in it (its classes, whether anyone is selected for
// assessment) through the window's `YearPupils` (readGuidanceYearPupils on the current-year
// table); the options themselves never touch a table.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "analysis/CohortAnalysis.h"
#include "analysis/CohortChoices.h"
#include "analysis/CohortSelection.h"
#include "analysis/OptionNotice.h"
#include "core/GlobalVariables.h"
#include "core/conversions/NcYears.h"
#include "core/ui/UserInterface.h"

namespace tarlo::core {
class TableComponent;
}

namespace tarlo::analysis {

// ---- transitions and analysis periods

struct GuidanceTransition {
    const char *caption;
    const char *startKeyStage;
    const char *endKeyStage;
    int startYearGroup;
    int endYearGroup;
    int span() const { return endYearGroup - startYearGroup; }
};
// "Key Stage 1 to Key Stage 2", "Key Stage 2 to Key Stage 3", "Key Stage 3 to Key Stage 4",
// "Key Stage 2 to Key Stage 4", in this order.
const std::array<GuidanceTransition, 4> &guidanceTransitions();
constexpr int kKs2ToKs4 = 3;

// One item of the analysis-period box and the comparison points it sets.
struct GuidancePeriod {
    std::string text;       // "Summer 2010 (Result) to Summer 2014 (Target)"
    int startOffset = 0;    // the engine's offsets: 0 or less a result that many years back,
    int endOffset = 0;      // 1 the current-year target, 2 the year-ahead target
    std::string startText;  // "Summer 2010"
    std::string endText;    // "Summer 2014", "current result for 2012/2013"
    bool endIsTarget = false;
};

// The periods offered to the NC year at position `a` of the candidates (0: the end year group
// next summer, 1: in it now, 2 or more: passed it a - 1 years ago).
std::vector<GuidancePeriod> guidancePeriods(int a, const GuidanceTransition &t, const core::YearGlobals &years,
                                            bool currentTargetsOn);

// The candidate NC years of a transition (end year group - 1 upwards) and those offered.
struct GuidanceNcYears {
    std::vector<std::string> candidates;
    std::vector<std::string> available;
};
GuidanceNcYears guidanceNcYears(const GuidanceTransition &t, int historyYearCount, bool yearAheadTargetsOn,
                                const std::vector<std::string> &schoolNcYears, const core::NcYearTable &ncYears);

std::string insufficientHistoryText(const std::string &transition, const std::string &lowHistoryYear,
                                    const std::string &nextYear, bool yearAheadTargetsOn);
std::string noNcYearOfferedText(const std::string &transition, const std::string &lowHistoryYear,
                                const std::string &nextYear, bool yearAheadTargetsOn);
std::string noSelectedPupilText(const std::string &ncYear);
extern const char *const kNoScopeRecordText;
extern const char *const kNoPeriodItemsText;
// Help context of the window's own messages.
constexpr int kGuidanceHelpContext = 3640;

// ---- what the rules choose from

struct GuidanceSubject {
    std::string name;  // as the subject box lists it
    std::string code;  // what the analysis is asked for
};

// Read once when the window opens.
struct GuidanceSources {
    CohortScope scope;
    // The short list of filter captions: all pupils, custom, class, learning difficulty, other
    // need, pupil premium, in this order.
    std::vector<std::string> filterCaptions;
    std::vector<std::string> learnDifficultyCodes, otherNeedCodes, pupilPremiumTypes;
    std::vector<GuidanceSubject> subjects;
    core::NcYearTable ncYears;
    std::vector<std::string> schoolNcYears;
    core::YearGlobals years;
    bool yearAheadTargetsOn = false, currentTargetsOn = false;
    std::string lowHistoryYear;
    int basisNeedSetting = 0;
    core::InstallationFlags installation;
    std::string pupilPremiumField;
    // What the run needs besides the choices: the start results of the progression materials'
    // quartiles of KS1, KS2 and KS3, and the names of the bars plotted by subject or aspect.
    std::array<std::vector<std::string>, 3> quartileStarts;
    std::vector<std::string> subjectNames, aspectFields;
};

// Who is in the scope's records of an NC year (the condition given): the classes in order and
// whether anyone of them is selected for assessment.
struct GuidanceYearPupils {
    int records = 0;
    std::vector<std::string> classes;
    bool anySelected = false;
};
using YearPupils = std::function<GuidanceYearPupils(const std::string &condition)>;
// Read from the current-year table, left filtered to the condition (no browser selection) in its
// own order at its first record.
GuidanceYearPupils readGuidanceYearPupils(core::TableComponent &year, const std::string &condition);

// What a choice asks of the window besides redrawing its boxes.
struct GuidanceStep {
    // Told to the user in this order.
    std::vector<OptionNotice> notices;
    // The pupils chosen changed: the selection goes on the current-year table again.
    bool selectionChanged = false;
    // The charts are drawn again (with everything chosen) or cleared.
    bool redraw = false;
};

// ---- the options

class GuidanceOptions {
public:
    GuidanceOptions() = default;
    explicit GuidanceOptions(GuidanceSources sources);

    const GuidanceSources &sources() const { return sources_; }

    // The boxes: items, the chosen item (-1: none) and whether each can be used.
    std::vector<std::string> transitionItems() const;
    int transitionIndex() const { return transition_; }
    const GuidanceTransition *transition() const;
    const std::vector<std::string> &ncYearItems() const { return ncYears_.available; }
    const std::vector<std::string> &candidateNcYears() const { return ncYears_.candidates; }
    int ncYearIndex() const;
    bool ncYearEnabled() const { return ncYearEnabled_; }
    // A box of one item holds its only choice.
    bool ncYearReadOnly() const { return ncYears_.available.size() == 1; }
    const std::vector<GuidancePeriod> &periods() const { return periods_; }
    std::vector<std::string> periodItems() const;
    int periodIndex() const { return period_; }
    bool periodEnabled() const { return !periods_.empty(); }
    bool periodReadOnly() const { return periods_.size() == 1; }
    // The pupils can be chosen once the NC year has some selected for assessment.
    bool selectionEnabled() const { return selectionEnabled_; }
    bool infoEnabled() const { return infoEnabled_; }

    const std::vector<std::string> &filterItems() const { return filterItems_; }
    int filterIndex() const;
    CohortFilter filterKind() const { return query_.selection.filter; }
    bool selectButtonVisible() const { return query_.selection.filter == CohortFilter::Custom; }
    bool conditionVisible() const { return cohortFilterHasValue(query_.selection.filter); }
    const std::vector<std::string> &conditionItems() const { return conditionItems_; }
    int conditionIndex() const;
    const std::vector<std::string> &classChoices() const { return classes_; }

    const std::vector<GroupChoice> &groups() const { return groups_; }
    std::vector<std::string> groupItems() const;
    int groupIndex() const;
    bool groupingEnabled() const { return selectionEnabled_ && query_.selection.filter != CohortFilter::Custom; }
    std::vector<std::string> subjectItems() const;
    int subjectIndex() const;
    const std::vector<std::string> &basisNeedItems() const { return basisNeeds_; }
    int basisNeedIndex() const;
    // Basis needs are not used: "Ignore" alone.
    bool basisNeedReadOnly() const { return sources_.basisNeedSetting == 0; }
    static std::vector<std::string> graphTypeItems() { return {"Subject", "Aspect"}; }
    int graphTypeIndex() const { return graphType_ == "Aspect" ? 1 : 0; }
    const std::string &graphType() const { return graphType_; }
    bool plotByGroup() const { return query_.request.plot == CohortPlot::Groups; }
    bool ofstedFilter() const { return query_.request.ofstedFilter; }
    bool tarloShown() const { return showTarlo_; }

    // The chosen values as the titles and the report print them (empty: none).
    std::string transitionText() const;
    std::string ncYearText() const;
    std::string periodText() const;
    const GuidancePeriod *period() const;
    std::string filterText() const;
    std::string conditionText() const { return query_.selection.from; }
    std::string groupText() const;
    std::string subjectText() const;
    std::string basisNeedText() const { return query_.request.basisNeed; }
    std::string startKeyStage() const;
    std::string endKeyStage() const;
    // The NC year's test on the current-year table (the scope's and the selection's come beside it).
    std::string yearGroupTest(const std::string &ncYear) const;

    // Every box that the charts need has a choice.
    bool allChosen() const;
    // The pupils and the analysis of them, with what follows from the choices (the quartiles
    // checked, the bars' subjects, the Key Stage 4 basis split).
    CohortQuery query() const;
    const CohortSelection &selection() const { return query_.selection; }

    // ---- choices
    GuidanceStep chooseTransition(int index, const YearPupils &yearPupils);
    GuidanceStep chooseNcYear(int index, const YearPupils &yearPupils);
    GuidanceStep choosePeriod(int index);
    GuidanceStep chooseFilter(int index);
    GuidanceStep chooseCondition(int index);
    GuidanceStep chooseGroup(int index);
    GuidanceStep chooseSubject(int index);
    GuidanceStep chooseBasisNeed(int index);
    GuidanceStep chooseGraphType(int index);
    GuidanceStep plotBy(bool groups);
    GuidanceStep setOfstedFilter(bool on);
    // Showing the TARLO views shows two more tabs: the analysis already holds them.
    void showTarlo(bool on) { showTarlo_ = on; }
    // The records ticked in the browser; none (or none ticked) goes back to all pupils.
    GuidanceStep chooseCustom(std::optional<dbf::RecordSet> records);
    // The browser's base condition: the NC year's pupils selected for assessment.
    std::string customBaseCondition() const;

private:
    void prepareConditions(CohortFilter kind);
    void fillGroups();
    void fillBasisNeeds();
    void setGroup(int index);
    void setPoints(const GuidancePeriod &p);

    GuidanceSources sources_;
    std::vector<std::string> filterItems_;
    std::vector<CohortFilter> filterKinds_;
    int transition_ = -1;
    GuidanceNcYears ncYears_;
    std::string ncYear_;
    // The NC year chosen last: choosing the transition again takes it when offered.
    std::string lastNcYear_;
    std::vector<GuidancePeriod> periods_;
    int period_ = -1;
    bool ncYearEnabled_ = false, selectionEnabled_ = false, infoEnabled_ = false;
    // No selection is chosen until an NC year is.
    bool selectionChosen_ = false;
    std::vector<std::string> classes_;
    std::vector<std::string> conditionItems_;
    std::vector<GroupChoice> groups_{{"No grouping required", ""}};
    std::vector<std::string> basisNeeds_;
    std::string keptBasisNeed_ = "Ignore";
    std::string graphType_ = "Subject";
    bool showTarlo_ = false;
    CohortQuery query_;
};

}  // namespace tarlo::analysis
