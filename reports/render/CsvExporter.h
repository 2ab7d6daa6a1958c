#pragma once
// Comma-separated values (RFC 4180): UTF-8 with a byte-order mark so that Excel reads accented
// names, CRLF line ends, fields quoted when they hold a comma, a quote or a line break. A report
// with a table writes its column headings, then every row: numbers plainly ("12", "3.50",
// percentages as their figure "45.5"), dates as yyyy-mm-dd, levels and texts as shown, a group
// header's caption in the first field. A free-form report writes one line per printed band, its
// texts left to right.
//
// A text that a spreadsheet would take for a formula (it begins with "=", "+", "-", "@", a tab
// or a carriage return, and is not simply a signed number) is written with a leading
// apostrophe, so that opening the file never runs what somebody typed into a note.

#include "reports/render/ReportExporter.h"

namespace tarlo::reports {

class CsvExporter : public ReportExporter {
public:
    std::string description() const override { return "CSV Files"; }
    std::string extension() const override { return "csv"; }
    void write(PageStream &pages, const std::string &path, const ExportInfo &info) override;
};

// One field as the file holds it (quoted when it must be).
std::string csvField(const std::string &text);

}  // namespace tarlo::reports
