#pragma once
// The options the per-pupil window's four chart pages share, and the texts above each chart.
// One object serves all four pages, so that a choice made on one page shows on the others:
// the results graph's mode, "Show targets" (two actions ticked alike), fixed or scaled axes
// (three pairs of actions and the progress-graph dialog alike), the progress graphs' display
// range (two combos alike) and the percentile lines. The options go back to their defaults at
// each showing of the window and survive moves between pupils.

#include <string>

namespace tarlo::core {
struct AnalysisSettings;
}
namespace tarlo::graphs {
class ProgressGraphOptions;
}

namespace tarlo::pupils {

inline constexpr const char *kResultsMode = "Results";
inline constexpr const char *kComparisonMode = "Comparison";

class GraphPageOptions {
public:
    // Back to the defaults: "Results", targets off, scaled axes, "All", trend lines only.
    void reset();

    // acResults / acComparison.
    void acResults();
    void acComparison();
    const std::string &resultsMode() const { return mode_; }
    bool comparison() const { return mode_ == kComparisonMode; }

    // acShowTargetsPGraph2 / acShowTargetsPercentileGraph: both actions take the tick.
    void setShowTargets(bool ticked);
    // What the charts draw.
    bool showTargets() const { return showTargets_; }
    // The tick both actions show.
    bool showTargetsTicked() const { return showTargetsTicked_; }

    // The Fixed and Scaled actions of all three pages; the progress-graph dialog follows when
    // given.
    void setScaled(bool scaled, graphs::ProgressGraphOptions *dialog);
    bool scaled() const { return scaled_; }

    // Fixed, Scaled and Show targets of the results graph: usable in "Results" only.
    bool resultsActionsEnabled() const { return !comparison(); }

    // cbDisplayPGraph4 / cbDisplayPGraph7: 0 "All", 1 "Core", 2 "Non-core".
    void setDisplay(int index, graphs::ProgressGraphOptions *dialog);
    int display() const { return display_; }

    // acTrendLines, acSmoothedLines, acShowPoints.
    bool trendLines = true;
    bool smoothedLines = false;
    bool percentilePoints = false;

private:
    std::string mode_ = kResultsMode;
    bool showTargets_ = false;
    bool showTargetsTicked_ = false;
    bool scaled_ = true;
    int display_ = 0;
};

// The three lines over a chart: title, basis line (red when percentiles are missing) and note.
struct PageHeader {
    std::string title;
    std::string basis;
    bool basisRed = false;
    std::string note;
};

struct CurrentDataHeaderInput {
    std::string name;  // FORENAME + " " + SURNAME
    std::string mode;  // "Results" or "Comparison"
    bool showTargets = false;
    bool currentTargetsOn = false;
    bool yearAheadTargetsOn = false;
    std::string currentYear;
    std::string nextYear;
    std::string basisChoice = "Ignore";
};
PageHeader currentDataHeader(const CurrentDataHeaderInput &in, const core::AnalysisSettings &analysis);

// The progress graphs; `expectedProgress` is the dialog's "Show comparison against expected
// progress".
PageHeader progressHeader(bool bySubject, const std::string &name, bool expectedProgress,
                          const std::string &basisChoice, const core::AnalysisSettings &analysis);

// The percentile graph; `available` is false when no percentile row exists for the subject and
// basis need.
PageHeader percentileHeader(const std::string &name, const std::string &abbreviation, bool showTargets,
                            const std::string &basisChoice, bool available, const core::AnalysisSettings &analysis);

}  // namespace tarlo::pupils
