/*
 * Composes the wording printed around one pupil's results or progress graph and works out which
 * runs of categories get a caption. Each page function builds its heading from the matching report
 * title and the pupil's name, then picks the basis line and note. Whether the need is named is
 * decided once per page by `basisNeedNamed` and passed on to the note text, so that line and note
 * agree. The functions keep no state between calls.
 */
#include "graphs/kinds/PupilGraphPages.h"

#include "core/GlobalVariables.h"
#include "core/StartupGlobals.h"
#include "core/analysis/AnalysisServices.h"
#include "core/base/Text.h"
#include "core/conversions/Subjects.h"

namespace tarlo::graphs {

// An empty choice counts as "Ignore". The key is trimmed before the test, so "ANY  " also means
// that no need is named, while the choice must match exactly.
bool basisNeedNamed(std::string_view choice, std::string_view key) {
    return choice != "Ignore" && !choice.empty() && core::trimmed(key) != "ANY";
}

// ---- the current results graph

std::string resultsGraphReportTitle(const ResultsGraphPageChoice &c) {
    // Comparison is tested first, so `showTargets` has no effect on the title in that mode.
    if (c.mode == "Comparison") return "TARLO current results compared to average attainment values";
    return c.showTargets ? "TARLO current results and targets graph" : "TARLO current results graph";
}

std::string resultsGraphNote(const ResultsGraphPageChoice &c, const core::TargetFlags &targets,
                             const std::string &currentYear, const std::string &nextYear) {
    std::string note = "Current results for each aspect are represented by bars on this chart.";
    if (!c.showTargets) return note;
    // Both flags must be tested together before either alone, or the sentence would leave out one
    // kind of target. With neither on, the note describes the bars alone even though targets were
    // asked for.
    if (targets.CurrentTargetsOn && targets.YearAheadTargetsOn)
        note += "  Targets for " + currentYear + ", where set, are " + "shown as diamonds and targets for " + nextYear +
                ", where set, are shown as circles.";
    else if (targets.CurrentTargetsOn)
        note += "  Targets for " + currentYear + ", where set, are " + "shown as diamonds.";
    else if (targets.YearAheadTargetsOn)
        note += "  Targets for " + nextYear + ", where set, are " + "shown as circles.";
    return note;
}

PupilGraphPageTexts resultsGraphPage(const ResultsGraphPageChoice &c, const std::string &name,
                                     std::string_view basisChoice, std::string_view basisKey,
                                     const std::string &resultsNote, const core::AnalysisSettings &analysis) {
    PupilGraphPageTexts t;
    t.nameClass = resultsGraphReportTitle(c) + " for " + name;
    // Outside Comparison the basis line stays empty and so does not print; the basis arguments and
    // analysis settings are not used.
    if (c.mode != "Comparison") {
        t.note = resultsNote;
        return t;
    }
    const bool named = basisNeedNamed(basisChoice, basisKey);
    t.basisNeed = named ? "Average attainment values are based on category of need " + core::trimmed(basisKey)
                        : std::string("Average attainment values ignore category of need");
    t.note = core::AnalysisNoteText(analysis, core::AnalysisNote::AverageAttainment, named);
    return t;
}

// ---- the progress graphs

std::string progressDisplayName(bool bySubject, int choice) {
    static const char *const aspects[3] = {"All aspects", "Core aspects only", "Non-core aspects only"};
    static const char *const subjects[3] = {"All subjects", "Core subjects only", "Non-core subjects only"};
    // A choice outside 0..2 falls back to the first name, which also keeps the array index in
    // range.
    if (choice < 0 || choice > 2) choice = 0;
    return (bySubject ? subjects : aspects)[choice];
}

std::string progressGraphReportTitle(bool bySubject) {
    return bySubject ? "TARLO progress by subject graph" : "TARLO progress by aspect graph";
}

PupilGraphPageTexts progressGraphPage(bool bySubject, int displayChoice, bool expectedProgress,
                                      const std::string &name, std::string_view basisChoice,
                                      std::string_view basisKey, const core::AnalysisSettings &analysis) {
    PupilGraphPageTexts t;
    t.nameClass = progressGraphReportTitle(bySubject) + " for " + name;
    if (expectedProgress) t.nameClass += " compared to expected progress";
    // The suffixes build up in order: by subject, with expected progress and choice 1, the heading
    // reads "TARLO progress by subject graph for NAME compared to expected progress (Core subjects
    // only)". Choice 0 shows everything and adds no bracket.
    if (displayChoice > 0) t.nameClass += " (" + progressDisplayName(bySubject, displayChoice) + ")";
    if (!expectedProgress) {
        t.note = "This graph shows progress over time for each of the selected aspects; each selected academic year "
                 "is represented by a bar on this chart.";
    } else {
        const bool named = basisNeedNamed(basisChoice, basisKey);
        t.basisNeed = named ? "Expected progress values are based on category of need " + core::trimmed(basisKey)
                            : std::string("Expected progress values ignore category of need");
        t.note = core::AnalysisNoteText(analysis, core::AnalysisNote::ProgressPoints, named);
    }
    // Appended to whichever note was assigned above, so it must come after both branches. The
    // carriage return starts it on a new line.
    if (bySubject)
        t.note += std::string("\r") + "Note: where results are not available for all aspects in a subject, the " +
                  "number of results on which the subject average is based is shown above " +
                  "the corresponding bar on the graph.";
    return t;
}

std::vector<CategoryCaption> progressGraphCaptions(bool bySubject, int displayChoice,
                                                   const core::SubjectTable &subjects,
                                                   const std::vector<SubjectRowRef> &subjectRows) {
    std::vector<CategoryCaption> out;
    if (bySubject) {
        // The positions below are row numbers in the full subject list, which match the chart's
        // categories when all subjects are drawn.
        if (displayChoice > 0) return out;
        auto rowOf = [&](std::string_view code) {
            for (std::size_t i = 0; i < subjectRows.size(); ++i)
                if (subjectRows[i].code == code) return static_cast<int>(i);
            return -1;
        };
        const int core = rowOf("COR"), foundation = rowOf("FND"), personal = rowOf("PS");
        // With COR at row 3, FND at 4 and PS at 12, the captions cover categories 0 to 3 and 4 to
        // 11. A missing code gives -1, and its caption is left out.
        if (core >= 0) out.push_back({"Core subjects", 0, core});
        if (foundation >= 0 && personal > foundation) out.push_back({"Foundation subjects", foundation, personal - 1});
        return out;
    }
    // The aspects the chart draws, both ends included; `low` becomes category 0.
    const auto [low, high] = aspectRange(displayChoice);
    struct Wanted {
        const char *code;
        const char *caption;
    };
    // Foundation runs on to the personal and social aspects, taking in PSHE and RE.
    const Wanted wanted[] = {{"LL", "Language and Literacy"},
                             {"MA", "Mathematics"},
                             {"SCI", "Science"},
                             {"FND", "Foundation"},
                             {"PS", "Personal and Social"}};
    const core::SubjectGroupRow *personal = subjects.groupByCode("PS");
    for (const Wanted &w : wanted) {
        const core::SubjectGroupRow *g = subjects.groupByCode(w.code);
        if (!g) continue;
        int first = g->lowIndex, last = g->highIndex;
        // The stretched end is the aspect just before PS: if PS starts at 40, the Foundation
        // caption runs to 39.
        if (std::string_view(w.code) == "FND" && personal) last = personal->lowIndex - 1;
        // A group that is not wholly within the drawn aspects gets no caption, rather than a
        // shortened one. For a range from 20, a group at 25 to 30 becomes categories 5 to 10.
        if (first < low || last > high) continue;
        out.push_back({w.caption, first - low, last - low});
    }
    return out;
}

}  // namespace tarlo::graphs
