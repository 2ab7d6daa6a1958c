/*
 * Keeps the chart options as plain values and turns them, with the page's data, into the text over
 * a chart. The setters change state without drawing, so a caller has to redraw afterwards; the
 * scale and display setters also pass their value on when given the progress-graph options. The
 * targets choice is held twice, as the tick and as what is drawn, so that a change of mode can
 * hide targets without losing the tick. The header functions keep no state: each fills an empty
 * PageHeader, and where a basis need applies, one test of the choice settles both the basis line
 * and the analysis note.
 */
#include "pupils/graphpages/GraphPageOptions.h"

#include "core/StartupGlobals.h"
#include "core/analysis/AnalysisServices.h"
#include "graphs/kinds/GraphOptions.h"

namespace tarlo::pupils {

// Assigning a fresh object makes the member initialisers in the class the one list of defaults.
// The progress-graph options are a separate object and keep their values here.
void GraphPageOptions::reset() { *this = GraphPageOptions(); }

// Brings back targets that acComparison() hid: with the tick on, Comparison stops the drawing and
// this starts it again.
void GraphPageOptions::acResults() {
    mode_ = kResultsMode;
    showTargets_ = showTargetsTicked_;
}

void GraphPageOptions::acComparison() {
    mode_ = kComparisonMode;
    showTargets_ = false;
}

void GraphPageOptions::setShowTargets(bool ticked) {
    showTargetsTicked_ = ticked;
    showTargets_ = ticked;
}

void GraphPageOptions::setScaled(bool scaled, graphs::ProgressGraphOptions *dialog) {
    scaled_ = scaled;
    if (dialog) dialog->setScaled(scaled);
}

void GraphPageOptions::setDisplay(int index, graphs::ProgressGraphOptions *dialog) {
    // An index outside the three entries falls back to 0: both -1, which a combo box reports when
    // nothing is selected, and 3 become "All". The dialog gets the corrected value, not the raw
    // index.
    display_ = index < 0 || index > 2 ? 0 : index;
    if (dialog) dialog->setDisplayIndex(display_);
}

namespace {

// An empty choice counts the same as "Ignore". The match is exact, so "ignore" in small letters
// would be taken for a real category and named in the basis line.
bool ignoring(const std::string &choice) { return choice.empty() || choice == "Ignore"; }

}  // namespace

PageHeader currentDataHeader(const CurrentDataHeaderInput &in, const core::AnalysisSettings &analysis) {
    PageHeader h;
    if (in.mode == kComparisonMode) {
        h.title = "TARLO current results compared to average attainment values for " + in.name;
        const bool specified = !ignoring(in.basisChoice);
        h.basis = specified ? "Average attainment values are based on category of need " + in.basisChoice
                            : "Average attainment values ignore category of need";
        h.note = core::AnalysisNoteText(analysis, core::AnalysisNote::AverageAttainment, specified);
        return h;
    }
    // In "Results" the basis line stays empty, which makes the page hide its label, and `analysis`
    // is not used.
    h.title = (in.showTargets ? "TARLO current results and targets graph for " : "TARLO current results graph for ") +
              in.name;
    h.note = "Current results for each aspect are represented by bars on this chart.";
    if (in.showTargets) {
        // Both target sets on give one joint sentence, a single set gives its own, and none leaves
        // the note as it is.
        if (in.currentTargetsOn && in.yearAheadTargetsOn)
            h.note += "  Targets for " + in.currentYear + ", where set, are " + "shown as diamonds and targets for " +
                      in.nextYear + ", where set, are shown as circles.";
        else if (in.currentTargetsOn)
            h.note += "  Targets for " + in.currentYear + ", where set, are " + "shown as diamonds.";
        else if (in.yearAheadTargetsOn)
            h.note += "  Targets for " + in.nextYear + ", where set, are " + "shown as circles.";
    }
    return h;
}

PageHeader progressHeader(bool bySubject, const std::string &name, bool expectedProgress,
                          const std::string &basisChoice, const core::AnalysisSettings &analysis) {
    PageHeader h;
    const std::string kind = bySubject ? "subject" : "aspect";
    if (expectedProgress) {
        h.title = "TARLO progress by " + kind + " graph for " + name + " compared to expected progress";
        const bool specified = !ignoring(basisChoice);
        h.basis = specified ? "Expected progress values are based on category of need " + basisChoice
                            : "Expected progress values ignore category of need";
        h.note = core::AnalysisNoteText(analysis, core::AnalysisNote::ProgressPoints, specified);
        return h;
    }
    h.title = "TARLO progress by " + kind + " graph for " + name;
    h.note = "This graph shows progress over time for each of the selected " +
             std::string(bySubject ? "subjects" : "aspects") +
             "; each selected academic year is represented by a bar on this chart.";
    return h;
}

PageHeader percentileHeader(const std::string &name, const std::string &abbreviation, bool showTargets,
                            const std::string &basisChoice, bool available, const core::AnalysisSettings &analysis) {
    PageHeader h;
    h.title = std::string(showTargets ? "TARLO results and targets for '" : "TARLO results for '") + abbreviation +
              "' for " + name + " compared to percentiles";
    const bool specified = !ignoring(basisChoice);
    h.basis = specified ? "Percentiles for '" + abbreviation + "' are based on category of need " + basisChoice
                        : "Percentiles for '" + abbreviation + "' ignore category of need";
    h.note = core::AnalysisNoteText(analysis, core::AnalysisNote::Percentiles, specified);
    if (!available) {
        // Replaces the basis line chosen above; the title and the note stand as already built.
        h.basis =
            "Percentiles for '" + abbreviation + "' are " + "not available for category of need '" + basisChoice + "'";
        h.basisRed = true;
    }
    return h;
}

}  // namespace tarlo::pupils
