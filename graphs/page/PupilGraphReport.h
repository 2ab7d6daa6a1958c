#pragma once
// The frame the printed level graphs of one pupil share: one A4 landscape page per pupil of the
// current year table as the caller restricted it (or for the record on screen), with the system
// name, the pupil's heading, the basis-of-need line, the note, the chart with its captions
// underneath, and the pupil's details. A form fills the texts and the chart for each pupil.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphs/kinds/PupilChartParts.h"
#include "graphs/kinds/PupilGraphPages.h"
#include "reports/common/ReportFooter.h"
#include "reports/document/Report.h"

namespace tarlo::graphs {

// Which records print: every record of taMinus0 as it stands (the dispatcher), or only the one
// it stands on (the per-pupil window).
enum class PupilGraphRecords { All, Current };

// One pupil's page as a form works it out.
struct PupilGraphPage {
    PupilGraphPageTexts texts;
    ChartSpec chart;
    std::vector<CategoryCaption> captions;
};

class PupilGraphReport {
public:
    virtual ~PupilGraphReport();
    reports::Report &report() { return *report_; }
    // The basis need the page names (the choice in force for the run).
    const std::string &basisChoice() const { return basisChoice_; }

protected:
    PupilGraphReport(PupilChartParts parts, std::string title, PupilGraphRecords records, std::string basisChoice,
                     const reports::FooterClock &clock);
    // The pupil the current year table stands on.
    virtual PupilGraphPage page() = 0;
    std::string pupilName() const;
    // The key SetBasisNeed gives the pupil on taMinus0 for the run's choice.
    std::string basisKey() const;
    LevelGraphSources sources() const;

    PupilChartParts parts_;

private:
    std::unique_ptr<reports::Report> report_;
    std::string basisChoice_;
};

// Draws the chart into `target`, its captions (when any) in a strip under the plot with a rule
// before each run of categories.
void paintChartWithCaptions(const ChartSpec &chart, const std::vector<CategoryCaption> &captions, QPainter &painter,
                            const QRectF &target);

}  // namespace tarlo::graphs
