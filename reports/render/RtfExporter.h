#pragma once
// RTF through the project's own writer: each visual line of a page becomes a paragraph with
// tab stops at its texts' positions, charts and images become pictures, pages end with a page
// break. Word processors show the texts in reading order.

#include "reports/render/ReportExporter.h"

namespace tarlo::reports {

class RtfExporter : public ReportExporter {
public:
    std::string description() const override { return "Rich Text Format"; }
    std::string extension() const override { return "rtf"; }
    void write(PageStream &pages, const std::string &path, const ExportInfo &info) override;
};

}  // namespace tarlo::reports
