#pragma once
// The page model: what one page of a laid-out report holds, in design units from the page's
// top-left corner. Every output renders it; tests read it.

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QPicture>
#include <QRectF>
#include <string>
#include <vector>

#include "reports/document/Control.h"
#include "reports/document/ReportTypes.h"

namespace tarlo::reports {

// One band as placed on the page; items name it by index.
struct PlacedBand {
    std::string name;
    double top = 0;
    double height = 0;
};

// One line of text, already wrapped: renderers draw it as it stands.
struct TextRun {
    QRectF rect;  // the line's box; rotated runs read bottom to top within it
    std::string text;
    FontSpec font;
    QColor color;
    HAlign alignment = HAlign::Left;
    bool rotated = false;
    std::string control;
    int band = -1;
    // The control's text went on beyond its box: lines that did not fit were left out after
    // this one.
    bool cut = false;
    // Degrees counter-clockwise of a rotated run (90: bottom to top within the box).
    double rotation = 90.0;
};

struct LineItem {
    QLineF line;
    QColor color;
    double width = 1.0;
    int band = -1;
};

struct BoxItem {
    QRectF rect;
    ShapeKind shape = ShapeKind::Rectangle;
    QColor pen;   // invalid: no outline
    QColor fill;  // invalid: not filled
    double penWidth = 1.0;
    int band = -1;
};

struct ImageItem {
    QRectF rect;
    QImage image;
    int band = -1;
};

// A chart recorded as vectors at its holder's rectangle.
struct PictureItem {
    QRectF rect;
    QPicture picture;
    std::string control;
    int band = -1;
};

struct Page {
    int number = 0;  // from 1
    double width = 0;
    double height = 0;
    std::vector<PlacedBand> bands;
    std::vector<BoxItem> boxes;
    std::vector<ImageItem> images;
    std::vector<PictureItem> pictures;
    std::vector<LineItem> lines;
    std::vector<TextRun> texts;

    // The texts in reading order: by line (top within a tolerance), then left to right.
    std::vector<const TextRun *> textsInReadingOrder() const;
    // Every text of the page joined with "\n" in reading order (tests, text output).
    std::string plainText() const;
    bool hasText(std::string_view text) const;
};

// Pages as an output reads them, one at a time.
class PageStream {
public:
    virtual ~PageStream() = default;
    // The next page, or false at the end.
    virtual bool next(Page &page) = 0;
    // Fraction done, or negative when unknown.
    virtual double progress() const { return -1; }
};

// Pages already made (the preview's).
class StoredPages : public PageStream {
public:
    explicit StoredPages(const std::vector<Page> &pages) : pages_(pages) {}
    bool next(Page &page) override;
    double progress() const override;

private:
    const std::vector<Page> &pages_;
    std::size_t index_ = 0;
};

}  // namespace tarlo::reports
