#pragma once
// HTML: one file, each page a block of the page's size with its texts, rules, boxes, images
// and charts placed where they print; texts come in reading order.

#include "reports/render/ReportExporter.h"

namespace tarlo::reports {

class HtmlExporter : public ReportExporter {
public:
    std::string description() const override { return "HTML Files"; }
    std::string extension() const override { return "html"; }
    void write(PageStream &pages, const std::string &path, const ExportInfo &info) override;
};

std::string htmlEscape(const std::string &s);

}  // namespace tarlo::reports
