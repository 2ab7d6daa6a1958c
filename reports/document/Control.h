#pragma once
// A control of a report band: a text, a data-bound text, a shape, an image, a page number or a
// chart holder. Hooks find controls by name and change any of these fields between rows.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <functional>
#include <string>

#include "reports/document/ReportTypes.h"

namespace tarlo::reports {

// Draws a chart into the holder's rectangle; called once when the holder's band is laid out.
using ChartPainter = std::function<void(QPainter &painter, const QRectF &target)>;

enum class ControlKind {
    Text,      // fixed text (a label or a memo)
    DataText,  // the text of a field of the report's data source
    Shape,     // rectangle, rule or ellipse
    Image,
    PageNumber,  // prefix + number, with "of" + total when asked
    Chart,       // filled by the chart layer
};

// What a text wider than its box does.
enum class TextFit {
    Overflow,  // runs on past the box (a label with room beside it)
    // Stays inside its box: with word wrap, lines break only at blanks; a word or line still too
    // wide is set smaller (down to three quarters of its size), and only then cut with "…".
    Fit,
};

enum class ShapeKind { Rectangle, HorizontalLine, VerticalLine, Ellipse };

enum class PageNumberKind {
    Page,         // the page number in the document
    PageOfTotal,  // "<prefix>3 of 12"
    GroupPage,    // the report's page counter within the current group
};

class Control {
public:
    Control(std::string name, ControlKind kind, QRectF rect) : rect(rect), name_(std::move(name)), kind_(kind) {}

    const std::string &name() const { return name_; }
    ControlKind kind() const { return kind_; }

    // Relative to the band's top-left corner.
    QRectF rect;
    // A disabled control does not print.
    bool enabled = true;

    // Text and data text.
    std::string text;
    std::string dataField;
    FontSpec font;
    QColor color = Qt::black;
    HAlign alignment = HAlign::Left;
    bool wordWrap = false;
    TextFit fit = TextFit::Overflow;
    // The control grows downwards to hold all its lines, and the band with it; lines that do
    // not fit on the page continue on the next.
    bool autoStretch = false;
    bool rotated = false;  // reads bottom to top
    // A rotated text's angle, counter-clockwise from the baseline: 90 reads straight up; less slants it
    // up to the right from the box's bottom, and the text may reach past the box on the right.
    double rotation = 90.0;
    // A rotated text may reach below its band, beside the bands that follow it (an axis caption
    // beside a grid printed row by row); it is placed with its band and not cut off there.
    bool reachesBelowBand = false;
    FrameSides frame;
    QColor frameColor = Qt::black;
    double frameWidth = 1.0;

    // Shape.
    ShapeKind shape = ShapeKind::Rectangle;
    QColor penColor = Qt::black;
    double penWidth = 1.0;
    QColor fillColor;  // invalid: not filled

    // Image: scaled into the rectangle, keeping its proportions when asked.
    QImage image;
    bool keepAspect = true;

    // Page number.
    PageNumberKind pageNumberKind = PageNumberKind::Page;

    // Chart holder.
    ChartPainter chart;

private:
    std::string name_;
    ControlKind kind_;
};

}  // namespace tarlo::reports
