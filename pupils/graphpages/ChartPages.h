#pragma once
// The four chart pages of the per-pupil window's "Graphs and reports", without widgets: what
// each page draws for the pupil on screen (the chart routines fill its chart description), the
// texts over it, what a click on a bar or point offers, and its member of the Print/Save family.
// The Qt frame (QtChartPage) shows this state and passes the user's choices on.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graphs/kinds/GraphOptions.h"
#include "graphs/kinds/PGraphUtils.h"
#include "graphs/kinds/PctlGrph.h"
#include "graphs/kinds/PupilChartParts.h"
#include "pupils/graphpages/ChartClick.h"
#include "pupils/graphpages/GraphPageOptions.h"
#include "reports/common/PupilReportOutput.h"

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::pupils {

enum class ChartPageKind { CurrentData, ProgressByAspect, ProgressBySubject, Percentiles };

// What the pages use of the rest of the program.
struct GraphPageServices {
    // The help viewer by help context.
    std::function<void(int context)> help;
    // Lists a year's evidence for an aspect or subject group (the evidence listing of the
    // per-pupil window); empty while there is none.
    std::function<void(const EvidenceRequest &)> listEvidence;
};

// What the four pages share: what they read, the options, the progress-graph options and the
// services.
class GraphPagesShared {
public:
    GraphPagesShared(graphs::PupilChartParts parts, ui::UserInterface &ui, GraphPageServices services);

    graphs::PupilChartParts parts;
    ui::UserInterface &ui;
    GraphPageServices services;
    GraphPageOptions options;
    graphs::GraphSettings settings;

    // The progress-graph dialog's options, made for the effective year in force (and made
    // again when it changes).
    graphs::ProgressGraphOptions &progressOptions();
    // At each showing of the window: the options go back to their defaults.
    void resetForShowing();

private:
    std::unique_ptr<graphs::ProgressGraphOptions> progress_;
    int progressYear_ = 0;
};

class ChartPage {
public:
    ChartPage(GraphPagesShared &shared, ChartPageKind kind);
    ~ChartPage();
    ChartPage(const ChartPage &) = delete;
    ChartPage &operator=(const ChartPage &) = delete;

    ChartPageKind kind() const { return kind_; }
    GraphPagesShared &shared() { return shared_; }
    GraphPageOptions &options() { return shared_.options; }

    // The page's caption, hint and help context.
    std::string caption() const;
    std::string hint() const;
    int helpContext() const;

    // At each showing: options reset; the percentile lines linked to their points.
    void prepare();
    // When the window closes: the percentile lines unlinked.
    void release();
    // The page's set-up for the pupil on screen: header, then the chart.
    void refresh(const std::string &basisChoice);

    const graphs::ChartSpec &chart() const;
    const PageHeader &header() const { return header_; }

    // ---- the percentile subject (cbPercentileSubject: the subject tree's nodes, first one
    // chosen at each showing)
    std::vector<std::string> subjectNodes() const;
    const std::string &subjectNode() const { return subjectNode_; }
    // A new node; `byUser` when the user chose it (then the chart is drawn again).
    void chooseSubject(const std::string &nodeText, bool byUser);
    const std::string &scaleName() const;
    bool percentilesAvailable() const { return available_; }
    // Trend, Smoothed, Pctl. points, Print and Save: usable with a subject chosen.
    bool subjectChosen() const;

    // ---- clicks. The bar or point under a right or double click; nothing for other series.
    std::optional<ChartClick> clickAt(int series, int index) const;
    // A double click: the evidence at once (nothing for a bar of a target yet to come).
    void doubleClick(int series, int index);
    void openEvidence(const EvidenceRequest &request);
    void openHelp(int context);

    // ---- Print and Save
    reports::PupilOutput output();
    // The pupil's name on screen.
    std::string forename() const;
    std::string surname() const;

private:
    graphs::LevelGraphSources levelSources();
    graphs::PercentileSources percentileSources();
    std::string pupilName() const;
    void drawPercentiles();
    void plotPercentiles();
    bool testIfPercentilesExist();
    std::unique_ptr<reports::PupilReportForm> makePercentileReport();
    std::unique_ptr<reports::PupilReportForm> makeLevelGraphReport();
    std::optional<EvidenceRequest> evidenceYear(int offset) const;

    GraphPagesShared &shared_;
    ChartPageKind kind_;
    std::string basisChoice_ = "Ignore";
    PageHeader header_;
    graphs::ChartSpec levelChart_;
    // The year slots the progress chart on screen shows, for its clicks.
    graphs::YearSeriesTable slots_;
    std::unique_ptr<graphs::PercentileChart> percentile_;
    std::string subjectNode_;
    bool available_ = true;
};

}  // namespace tarlo::pupils
