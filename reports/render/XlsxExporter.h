#pragma once
// Excel workbook (libxlsxwriter, constant-memory mode): one row per printed band, its texts in
// cells from left to right; the lines of one control share a cell.

#include "reports/render/ReportExporter.h"

namespace tarlo::reports {

class XlsxExporter : public ReportExporter {
public:
    std::string description() const override { return "Excel Workbooks"; }
    std::string extension() const override { return "xlsx"; }
    void write(PageStream &pages, const std::string &path, const ExportInfo &info) override;
};

}  // namespace tarlo::reports
