#pragma once
// Excel workbook (libxlsxwriter, constant-memory mode), one sheet "Report". A report with a
// table writes its typed cells: the column headings in row 1 (frozen), then every row of the
// table with numbers as numbers (in the column's format), dates as dates and percentages as
// Excel percentages; group headers and totals in bold. A free-form report writes one row per
// printed band, its texts in cells from left to right; the lines of one control share a cell.

#include "reports/render/ReportExporter.h"

namespace tarlo::reports {

class XlsxExporter : public ReportExporter {
public:
    std::string description() const override { return "Excel Workbooks"; }
    std::string extension() const override { return "xlsx"; }
    void write(PageStream &pages, const std::string &path, const ExportInfo &info) override;
};

}  // namespace tarlo::reports
