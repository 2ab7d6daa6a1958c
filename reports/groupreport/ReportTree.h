#pragma once
// What the group report window offers, as plain lists: the report tree, the four subject
// trees, the group conditions, the orderings and the basis-of-need items. Each depends only on
// the choices made so far, so the window rebuilds a list by calling one function.
//
// A report's kind is its position in the full 27-node tree (headings counted). Nodes whose
// target set is off are left out, so the nodes shown after them move up; the kind never does.

#include <string>
#include <string_view>
#include <vector>

#include "core/base/Year.h"
#include "reports/dispatch/GroupReportRequest.h"

namespace tarlo::reports::groupreport {

inline constexpr int kReportTreeSize = 27;

struct ReportNode {
    int kind = 0;  // position in the full tree
    std::string text;
    std::string reportName;  // empty for a heading
    bool heading() const { return reportName.empty(); }
};

struct ReportTreeInputs {
    bool misSims = false;
    bool misCtf = false;
    bool currentTargetsOn = false;
    bool yearAheadTargetsOn = false;
    core::Year effectiveYear;  // the validation reports name the summers E-1, E and E+1
};

// The nodes shown, in order.
std::vector<ReportNode> reportTree(const ReportTreeInputs &in);
// The report name of a kind ("" for a heading or a kind outside the tree).
std::string reportNameOfKind(int kind);

// ---- subject trees

struct SubjectNode {
    std::string text;
    int depth = 0;
    bool selectable = true;
};

enum class SubjectTreeKind { None, Years, Comparisons, SubjectGroups, Aspects };

// Which tree a report shows; None when the subject choice is disabled for it.
SubjectTreeKind subjectTreeFor(std::string_view reportName);

struct SubjectTreeInputs {
    int effectiveYear = 0;
    int systemYear = 0;  // the installed release year
    int historyYearCount = 0;
    bool currentTargetsOn = false;
    bool yearAheadTargetsOn = false;
};

std::vector<SubjectNode> subjectTree(SubjectTreeKind kind, std::string_view reportName, const SubjectTreeInputs &in);
// "ALL", "LL", ... for the subject-group nodes of the target analysis; empty for any other text.
std::string SubjectGroupCodeOf(std::string_view nodeText);
// The comparison of "TargetProgressReport" chosen at a node position (-1: none chosen).
TargetProgressKind targetProgressKindAt(int position, bool effectiveIsReleaseYear);

// ---- pupil filters, as RepSpec numbers them: 0 "All pupils", 1 "Custom filter...", then the
// per-pupil window's eight filters from 2.
inline constexpr int kFilterAllPupils = 0;
inline constexpr int kFilterCustom = 1;
inline constexpr int kFilterKeyStageRange = 2;
inline constexpr int kFilterKeyStageEquals = 3;
inline constexpr int kFilterNcYearRange = 4;
inline constexpr int kFilterNcYearEquals = 5;
inline constexpr int kFilterClassEquals = 6;
inline constexpr int kFilterLearningDifficulty = 7;
inline constexpr int kFilterOtherNeed = 8;
inline constexpr int kFilterPupilPremium = 9;

// ---- group conditions and orderings

struct GroupCondition {
    std::string text;
    std::string field;  // the group field of the report request
};
std::vector<GroupCondition> groupConditions(int filterKind, std::string_view reportName, bool unselectedIncluded,
                                            const std::string &premiumGroupExpression);

struct Ordering {
    std::string text;
    std::string keyExpression;  // OrderKeyExpression
    std::string keyPrefix;      // OrderKeyPrefix
};
std::vector<Ordering> orderings(std::string_view groupText, std::string_view reportName, int filterKind);

// ---- basis of need

bool usesBasisNeed(std::string_view reportName);
// The items in order; none for a report without a basis of need.
std::vector<std::string> basisNeedItems(std::string_view reportName, int basisNeedSetting, int filterKind,
                                        std::string_view condition1);

}  // namespace tarlo::reports::groupreport
