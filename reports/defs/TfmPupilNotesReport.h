#pragma once
// The two single-pupil list reports of the per-pupil window, twins that differ only in their
// table, titles and columns: `TfmPupilNotesReport` (the pupil's notes) and
// `TfmPupilQualificationsReport` (the pupil's additional qualifications). A4 portrait: the
// title and introduction on the first page, a short continuation header from the second, the
// column headings on every page, one row per record of the table as the window filtered and
// ordered it (long notes stretch their row), and the common footer with the page number. A
// pupil without rows still gets the title, introduction, headings and footer. Both are tables
// (the rows are read when the report is made), so Excel and CSV saves keep dates as dates.

#include <memory>
#include <string>
#include <vector>

#include "reports/common/PupilReportOutput.h"
#include "reports/common/ReportFooter.h"
#include "reports/common/TableReport.h"

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::reports {

struct PupilListReportInput {
    std::string fullSystemTitle;  // "Tarlo 2011"
    std::string forename;
    std::string surname;
    ReportFooterContext footer;
    FooterClock clock = localFooterTime;
};

class TfmPupilListReport : public PupilReportForm {
public:
    Report &report() override { return form_->report(); }
    const std::string &titleText() const { return title_; }
    const std::string &introText() const { return intro_; }

protected:
    struct Column {
        const char *heading;
        const char *field;
        double width;  // share of the body width
        bool stretches;
    };
    TfmPupilListReport(dbf::Cursor &table, const PupilListReportInput &in, std::string title, std::string intro,
                       const std::vector<Column> &columns);

private:
    void FormCreate(dbf::Cursor &table, const PupilListReportInput &in, const std::vector<Column> &columns);

    std::unique_ptr<TableReport> form_;
    std::string title_;
    std::string intro_;
};

// The rows of a cursor as it stands (its filter and order), a cell per field by its type; the
// cursor is left on the record it was on.
table::ReportTable cursorTable(dbf::Cursor &cursor, std::vector<table::Column> columns, const std::vector<std::string> &fields);

class TfmPupilNotesReport : public TfmPupilListReport {
public:
    // `taNotes` filtered to the pupil.
    TfmPupilNotesReport(dbf::Cursor &taNotes, const PupilListReportInput &in);
};

class TfmPupilQualificationsReport : public TfmPupilListReport {
public:
    // `taAddQuals` filtered to the pupil.
    TfmPupilQualificationsReport(dbf::Cursor &taAddQuals, const PupilListReportInput &in);
};

}  // namespace tarlo::reports
