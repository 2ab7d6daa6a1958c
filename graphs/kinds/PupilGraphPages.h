#pragma once
// The printed pages of one pupil's level graphs, without the page: the report titles, the
// heading over each pupil's chart, the basis-of-need line and the note under it, and the
// subject-group captions under the progress charts. The chart itself comes from LevelGraphs.
//
// A page names the pupil's category of need only when the basis choice is not "Ignore" and the
// key it gives for the pupil is not "ANY"; otherwise it says that the need is ignored.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "graphs/kinds/PGraphUtils.h"

namespace tarlo::core {
struct AnalysisSettings;
struct SubjectTable;
}  // namespace tarlo::core

namespace tarlo::graphs {

// Whether a page's basis line names the need: `choice` is not "Ignore" and the trimmed `key`
// is not "ANY".
bool basisNeedNamed(std::string_view choice, std::string_view key);

struct PupilGraphPageTexts {
    std::string nameClass;  // the heading over the chart
    std::string basisNeed;  // empty: the line does not print
    std::string note;
};

// ---- the current results graph

struct ResultsGraphPageChoice {
    std::string mode = "Results";  // "Results" or "Comparison"
    bool showTargets = false;
    bool scaled = true;
};

// "TARLO current results compared to average attainment values", "... and targets graph" or
// "TARLO current results graph".
std::string resultsGraphReportTitle(const ResultsGraphPageChoice &choice);
// The note of mode "Results": the bars, then the targets that are switched on when shown.
std::string resultsGraphNote(const ResultsGraphPageChoice &choice, const core::TargetFlags &targets,
                             const std::string &currentYear, const std::string &nextYear);
// One pupil's texts: `name` is FORENAME + " " + SURNAME, `basisKey` the key SetBasisNeed gave.
PupilGraphPageTexts resultsGraphPage(const ResultsGraphPageChoice &choice, const std::string &name,
                                     std::string_view basisChoice, std::string_view basisKey,
                                     const std::string &resultsNote, const core::AnalysisSettings &analysis);

// ---- the progress graphs by aspect and by subject

// "All aspects" ... or "All subjects" ...; choice 0..2.
std::string progressDisplayName(bool bySubject, int choice);
std::string progressGraphReportTitle(bool bySubject);
PupilGraphPageTexts progressGraphPage(bool bySubject, int displayChoice, bool expectedProgress,
                                      const std::string &name, std::string_view basisChoice,
                                      std::string_view basisKey, const core::AnalysisSettings &analysis);

// A caption under a run of categories of a progress chart, with a rule before it.
struct CategoryCaption {
    std::string text;
    int first = 0;  // categories of the chart as drawn (0 = its leftmost)
    int last = 0;
    bool operator==(const CategoryCaption &) const = default;
};
// By aspect: "Language and Literacy", "Mathematics", "Science" for core aspects and "Foundation",
// "Personal and Social" for the rest, as far as the display choice shows them. By subject:
// "Core subjects" and "Foundation subjects" over all subjects only.
std::vector<CategoryCaption> progressGraphCaptions(bool bySubject, int displayChoice,
                                                   const core::SubjectTable &subjects,
                                                   const std::vector<SubjectRowRef> &subjectRows);

}  // namespace tarlo::graphs
