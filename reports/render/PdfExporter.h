#pragma once
// PDF through QPdfWriter: vectors and searchable text, pages written as they arrive.

#include "reports/render/ReportExporter.h"

namespace tarlo::reports {

class PdfExporter : public ReportExporter {
public:
    std::string description() const override { return "Adobe PDF Files"; }
    std::string extension() const override { return "pdf"; }
    void write(PageStream &pages, const std::string &path, const ExportInfo &info) override;
};

}  // namespace tarlo::reports
