#pragma once
// Plain text (UTF-8): each visual line of a page with its texts at their columns, pages
// separated by a form feed.

#include "reports/render/ReportExporter.h"

namespace tarlo::reports {

class TextExporter : public ReportExporter {
public:
    std::string description() const override { return "Text Files"; }
    std::string extension() const override { return "txt"; }
    void write(PageStream &pages, const std::string &path, const ExportInfo &info) override;
};

// One page as text lines.
std::string pageAsText(const Page &page);

}  // namespace tarlo::reports
