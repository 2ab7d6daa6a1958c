#pragma once
// The data recording and checking sheet ("IndividualPupilDataRecordingSheet"): one page per
// pupil with the pupil's needs and, for every aspect, the current assessment and the targets,
// so that teachers check what is recorded and write in what is missing. Empty cells carry a
// line to write on; data that comes from the school's information system is in italics; an
// unverified automatic target is red.
//
// `TfmPupilRep2Dialog` (the long-lived options: whether last year's results and the targets
// set last year for this summer print) has its logic here and its window in reports/qt.
//
// The sheets are a table with a record per pupil laid out by the table report, so that Excel and
// CSV saves hold each pupil's details and levels as cells.

#include <memory>
#include <string>

#include "core/GlobalVariables.h"
#include "core/table/ReportTable.h"
#include "reports/common/ReportFooter.h"
#include "reports/common/TableReport.h"
#include "reports/defs/PupilReportParts.h"

namespace tarlo::reports {

inline constexpr const char *kPupilRep2Title = "TARLO data recording and checking sheets";
inline constexpr const char *kPupilRep2UnverifiedNote =
    "Note: Target values shown in red are unverified targets based on TARLO-generated expected outcome levels";
inline constexpr const char *kPupilRep2DialogText1 =
    "It is recommended that when printing data collection sheets for completion by teachers that results and "
    "targets set in the previous year are not included on the data collection sheet, to prevent assessments for the "
    "current year being influenced by previous assessments or targets.";
inline constexpr const char *kPupilRep2DialogText2 =
    "Display of results for the previous year and targets for the current year set in the previous year can however "
    "be useful as part of the data checking and moderation process.";

// The options dialog's state, kept for the whole run (created with the box unticked).
struct PupilRep2Options {
    bool chkShowHistoric = false;
};
// "Show results for 2010 and targets for 2011 set in 2010"
std::string showHistoricCaption(const core::YearGlobals &years);

// What the sheet reads besides the tables.
struct PupilRep2Input {
    std::string fullSystemTitle;
    ReportFooterContext footer;
    FooterClock clock = localFooterTime;
    // The main window's captions of the SIMS and CTF import actions, named in the introduction.
    std::string simsActionCaption = "Copy/refresh data from SIMS";
    std::string ctfActionCaption = "Copy/refresh data from CTF or Spring School Census (SC1) file";
};

// The system title and footer of the running program.
PupilRep2Input pupilRep2Input(const PupilReportParts &parts);

// The sheets' table: a record per pupil of the pupil data's taMinus0 as it stands (the pupils
// chosen to print), its block holding the needs, class, NC year, SEN status and provision, then a
// row per aspect under the subject headings with the columns that print, and the note on red
// targets when the pupil has unverified automatic targets. taMinus1 is sought to each pupil for
// last year's columns.
table::ReportTable recordingSheetTable(const PupilReportParts &parts, bool showHistory);

class TfmPupilRep2 {
public:
    // `options.chkShowHistoric` is the dialog's tick.
    TfmPupilRep2(const PupilReportParts &parts, const PupilRep2Options &options, PupilRep2Input input);
    ~TfmPupilRep2();
    TfmPupilRep2(const TfmPupilRep2 &) = delete;
    TfmPupilRep2 &operator=(const TfmPupilRep2 &) = delete;

    Report &report();
    const table::ReportTable &table() const;
    // HistoryYearCount >= 1 and the dialog's box ticked.
    bool showHistory() const { return showHistory_; }
    // The introduction's lines.
    const std::vector<std::string> &introLines() const { return intro_; }

private:
    void FormCreate();

    PupilReportParts parts_;
    PupilRep2Input input_;
    bool showHistory_ = false;
    std::vector<std::string> intro_;
    std::unique_ptr<TableReport> form_;
};

}  // namespace tarlo::reports
