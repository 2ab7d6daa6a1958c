#pragma once
// The options of the level graphs, as the two long-lived option dialogs hold them: which years
// and targets a progress graph shows (colours and legend titles), the axis scale, the aspect or
// subject range and expected progress; and the kind of results graph. The Qt dialogs only bind
// their controls to these objects.

#include <array>
#include <string>

#include "graphs/model/ChartSpec.h"

namespace tarlo::core {
struct TargetFlags;
struct YearGlobals;
}  // namespace tarlo::core
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::graphs {

// Settings the dialogs write and the graphs read.
struct GraphSettings {
    bool ScaledAxes = true;
    int AspectGraphRange = 0;  // 0 all, 1 core only, 2 non-core only
    int SubjectGraphRange = 0;
};

inline constexpr const char *kNoYearSelectedMessage = "You must select at least one year's data to show on the graph";
inline constexpr const char *kTooManyYearsMessage =
    "Progress graphs can display a maximum of five year's data.  Please de-select one or more year";

struct ProgressYearRow {
    bool visible = false;
    std::string label;  // academic year, "14/15"
    bool active = false;
    Rgb colour = 0;
    std::string title;
};

class ProgressGraphOptions {
public:
    // The dialog's creation: year positions, defaults and rows for the effective year.
    ProgressGraphOptions(const core::YearGlobals &years, const core::TargetFlags &targets, GraphSettings &settings);

    // Year positions: 0 the year-ahead target, 1 the current-year target, 2 this year, 2 + n
    // the year n years back.
    static constexpr int kPositions = 19;
    std::array<Rgb, kPositions> ProgressYearColours{};
    std::array<std::string, kPositions> ProgressYearTitles;

    // Rows of the custom panel: minus[n] for n = 1..16 (minus[0] unused).
    std::array<ProgressYearRow, 17> minus;
    ProgressYearRow thisYear, plus1, plus2;

    bool scaled = true;  // rbScaled, else rbFixed
    bool progressEnabled = false;
    bool progressChecked = false;  // chkProgress
    bool customGraph = false;      // rbCustomGraph, else rbDefaultGraph
    int displayIndex = 0;          // cbDisplayPGraph

    // Set by the caller before showing.
    bool ProgressDialogForReport = false;
    bool ProgressDialogShowsDisplay = false;

    void SetDefaultGraphSettings();
    void setScaled(bool on);
    void setDisplayIndex(int index);

    // What is shown: the display and scale boxes and which buttons.
    struct Shown {
        bool displayBox = false;
        bool scaleBox = false;
        bool graphAndBack = false;  // else OK alone
    };
    Shown shown() const;

    int tickedCount() const;
    // "Graph" or "OK": true closes the dialog with OK; otherwise the user has been told why.
    bool confirm(ui::UserInterface &ui) const;

private:
    GraphSettings &settings_;
    int history_ = 0;
};

class ResultsGraphOptions {
public:
    enum class Kind { Fixed, Scaled, Comparison };

    ResultsGraphOptions(const core::YearGlobals &years, const core::TargetFlags &targets);

    Kind kind = Kind::Scaled;  // creation selects "automatically scaled axes"
    bool showTargets = false;
    bool showTargetsVisible = true;
    int clientHeight = 194;

    // The tick box's caption when shown, and whether it can be used.
    std::string showTargetsCaption() const;
    bool showTargetsEnabled() const;

private:
    const core::YearGlobals &years_;
    const core::TargetFlags &targets_;
};

}  // namespace tarlo::graphs
