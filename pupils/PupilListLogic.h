#pragma once
// The left panel of the per-pupil window without its widgets: the filter combo and its two
// condition combos, the query they put on the current-year table, the range checks, what the
// panel shows in each mode (node text, hidden parts, hint), the navigator and the paging keys.
// QtPupilListPanel renders it; tests drive it over real tables.

#include <functional>
#include <string>
#include <vector>

#include "core/GlobalVariables.h"
#include "core/StartupGlobals.h"
#include "core/LookupLists.h"
#include "pupils/PupilFilter.h"
#include "pupils/PupilListPanel.h"

namespace tarlo::core {
class TableComponent;
}

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::pupils {

// What a node of the list reads.
enum class PupilNodeStyle {
    FullName,           // the pupil's name
    SchoolAndFullName,  // an LA with no school chosen: the school number, then the name
    LaAndPupilId,       // the Vorn-id look-up: the LA number, "-", the pupil id
};

// What the panel shows for the window's mode.
struct PupilListLook {
    bool panelVisible = true;      // the left panel, its splitter and the navigator
    bool filterVisible = true;     // paFilter
    bool surnameVisible = true;    // isSurname
    bool findLabelVisible = true;  // lblFindSurname
    std::string findLabel = "Find surname beginning";
    std::string treeHint = "Click a pupil's name to display their data";
    PupilNodeStyle nodeStyle = PupilNodeStyle::FullName;
};

// The navigator's four buttons, enabled as the current record allows.
struct NavigatorState {
    bool first = false, prior = false, next = false, last = false;
};

// Widths and place of the condition combos in a filter panel of a given width.
struct ConditionGeometry {
    int width1 = 0;  // condition 1
    int width2 = 0;  // condition 2 (ranges)
    int left2 = 0;
};
ConditionGeometry conditionGeometry(int panelWidth, int filterComboWidth, bool range);

inline const char *const kNoPupilsMatch =
    "There are no pupils selected for TARLO assessment who match your criteria - please make another choice";
inline const char *const kStartAfterEnd = "Start point for range cannot be greater than end point for range";
inline const char *const kEndBeforeStart = "End point for range cannot be lower than start point for range";

class PupilListLogic {
public:
    // The parts of the program the panel reads.
    struct Sources {
        const core::LookupLists &lookups;  // school groups, need codes, premium kinds, NC years
        const std::vector<std::string> &otherNeedCodes;
        const core::InstallationFlags &installation;  // school number, LA number, module kind
        const core::YearGlobals &years;
        const core::SettingsGlobals &settings;  // MIS_SIMS, NCYRX_USED
    };

    PupilListLogic(core::TableComponent &taMinus0, ui::UserInterface &ui, Sources sources);

    void setHost(PupilListHost *host) { host_ = host; }

    // ---- at each showing
    // The filter items for the current years, and what the panel shows in the mode.
    void prepare(const PupilWindowModes &modes);
    const PupilListLook &look() const { return look_; }
    const std::vector<std::string> &filterItems() const { return filterItems_; }
    // The list starts with "All pupils" applied; the chart drill-downs keep the opener's query
    // and only pass the read-only rules on.
    void start();

    // ---- the filter combo
    int filterIndex() const { return filterIndex_; }
    PupilFilterKind filterKind() const { return static_cast<PupilFilterKind>(filterIndex_ < 0 ? 0 : filterIndex_); }
    // The user chose a filter (-1: none, ignored). Saves pending changes first; a refused save
    // keeps the filter in force and returns false.
    bool filterChanged(int index);

    // ---- the condition combos
    const std::vector<std::string> &condition1Items() const { return condition1Items_; }
    const std::vector<std::string> &condition2Items() const { return condition2Items_; }
    int condition1Index() const { return condition1_; }
    int condition2Index() const { return condition2_; }
    bool condition1Enabled() const { return filterIndex_ > 0; }
    bool condition2Visible() const { return isRangeFilter(filterKind()) && filterIndex_ > 0; }
    // The user changed a condition: the range check, then the list filtered again.
    bool condition1Changed(int index);
    bool condition2Changed(int index);

    // ---- the routines of the window
    void ConfigureFilterConditions();
    void BuildPupilFilter();
    // False when no pupil matches (the user is told).
    bool ApplyPupilFilter();
    const std::string &PupilFilterExpression() const { return expression_; }
    bool pupilsListed() const { return listed_; }

    // ---- moving through the list
    // Every move to another pupil saves the pending changes first (the window's Save); false
    // when a post was refused, its message shown, and the pupil stays.
    bool saveBeforeMove() { return saveFirst(); }
    void page(PagingKey key);
    NavigatorState navigatorState() const;
    // A node's text for the current record of the table.
    std::string nodeText() const;

    // Something the panel shows changed (items, indexes, look).
    std::function<void()> onChanged;

private:
    PupilFilterLists lists() const;
    FilterRuleInputs ruleInputs() const;
    bool saveFirst();
    void changed();

    core::TableComponent &taMinus0_;
    ui::UserInterface &ui_;
    Sources sources_;
    PupilListHost *host_ = nullptr;
    PupilWindowModes modes_;
    PupilListLook look_;
    std::vector<std::string> filterItems_;
    int filterIndex_ = -1;
    std::vector<std::string> condition1Items_, condition2Items_;
    int condition1_ = -1, condition2_ = -1;
    std::string expression_;
    bool listed_ = false;
};

}  // namespace tarlo::pupils
