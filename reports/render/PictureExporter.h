#pragma once
// One picture file per page: PNG, or SVG (vectors, in place of the Windows metafile).

#include "reports/render/ReportExporter.h"

namespace tarlo::reports {

class PictureExporter : public ReportExporter {
public:
    enum class Format { Png, Svg };
    explicit PictureExporter(Format format, int pngDpi = 150) : format_(format), pngDpi_(pngDpi) {}
    std::string description() const override {
        return format_ == Format::Png ? "PNG Pictures, one per page" : "SVG Pictures, one per page";
    }
    std::string extension() const override { return format_ == Format::Png ? "png" : "svg"; }
    bool filePerPage() const override { return true; }
    void write(PageStream &pages, const std::string &path, const ExportInfo &info) override;

private:
    Format format_;
    int pngDpi_;
};

// A page as a picture at a zoom (1.0 = 96 dpi), white background.
QImage renderPageImage(const Page &page, double zoom);

}  // namespace tarlo::reports
