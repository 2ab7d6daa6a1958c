#pragma once
// "Individual Pupil Evidence Report": one pupil's evidence items, of the year the per-pupil
// window shows or of all years (then under a "Year" heading per year), each with its kind of
// file, a picture (the thumbnail, the sound picture or the file's icon; the error picture when
// the file is missing), its summary and details, and a tick under each aspect it is evidence
// for. A4 landscape; pages are numbered 1..n, the first with the title and introduction, the
// others with the short continuation header.
//
// Before it the window asks `TfmEvidenceReportDialog` (logic here, window in reports/qt)
// whether to report the year shown or all years.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "core/base/Year.h"
#include "reports/common/PupilReportOutput.h"
#include "reports/common/ReportFooter.h"
#include "reports/defs/EvidenceReportMedia.h"
#include "reports/defs/PupilReportParts.h"

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::reports {

// The dialog's parameters and answer.
struct EvidenceReportDialogState {
    core::Year EvidenceDialogYear;     // the academic year the window shows
    std::string EvidenceDialogAction;  // "Print" or "Save"
    bool evidenceForYear = true;       // rbEvidenceForYear, else rbAllEvidence

    std::string caption() const;      // "Set options for printing Evidence..." / "... saving ..."
    std::string yearCaption() const;  // "Report Evidence for " + year
    // After "Report": EvidenceReportScope ("Year" or "All") and EvidenceReportYear.
    std::string scope() const { return evidenceForYear ? "Year" : "All"; }
    core::Year year() const { return evidenceForYear ? EvidenceDialogYear : core::Year(); }
};
inline constexpr const char *kAllEvidenceCaption = "Report Evidence for all years";
inline constexpr const char *kEvidenceDialogGroup = "Select type of Evidence report...";
inline constexpr const char *kEvidenceFileMissingText = "Evidence file missing";

struct EvidenceReportInput {
    std::string fullSystemTitle;
    std::string forename;
    std::string surname;
    std::string EvidenceReportScope = "Year";  // "Year" or "All"
    core::Year EvidenceReportYear;             // the empty year with the scope "All"
    ReportFooterContext footer;
    FooterClock clock = localFooterTime;
};

// The records of `evidence` (as it stands: the pupil's items) that the report prints: those of
// `year`, in the table's order; with the empty year every item, a year's items together and the
// years in ascending order.
std::vector<std::uint32_t> chooseEvidenceRows(dbf::Cursor &evidence, core::Year year);

class TfmPupilEvidenceReport : public PupilReportForm {
public:
    // `evidence` is taEvidence (one year) or taEvidence2 (all years), following the pupil; the
    // report prints the items of the scope's year only, or every year's under its year line.
    // `aspectFields` are the 26 result fields in aspect order.
    TfmPupilEvidenceReport(dbf::Cursor &evidence, const std::vector<std::string> &aspectFields,
                           EvidenceReportInput input, EvidenceReportMedia media);
    ~TfmPupilEvidenceReport() override;

    Report &report() override { return *report_; }
    const std::string &titleText() const { return title_; }

private:
    void FormCreate();
    void DetailBand1BeforePrint(BandEvent &e);

    dbf::Cursor &evidence_;
    std::vector<std::string> aspectFields_;
    EvidenceReportInput input_;
    EvidenceReportMedia media_;
    std::string title_;
    QImage tick_;
    std::unique_ptr<Report> report_;
};

// The report for the pupil on screen, over the pupil data's evidence tables.
std::unique_ptr<TfmPupilEvidenceReport> makePupilEvidenceReport(const PupilReportParts &parts, const std::string &scope,
                                                                core::Year year, EvidenceReportMedia media);

}  // namespace tarlo::reports
