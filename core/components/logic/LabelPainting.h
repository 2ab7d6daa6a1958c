#pragma once
// Geometry of TvtkLabel (a sunken box with its caption centred vertically) and TvtkTeeChartMark
// (a framed box with a drop shadow, sized to its caption), in pixels, as plain data: the widgets
// paint it, tests check it. Rectangles exclude their right and bottom edges; a line list is
// drawn from point to point without its last point.

#include <vector>

namespace tarlo::components {

struct PixelPoint {
    int x = 0, y = 0;
    bool operator==(const PixelPoint &) const = default;
};

struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const PixelRect &) const = default;
};

// The system colours the two labels paint with.
enum class LabelColour { Window, WindowText, BtnShadow, DkShadow3D, Light3D, ShadowGrey };

struct LineList {
    LabelColour colour;
    std::vector<PixelPoint> points;
};

// The pixels a line list of horizontal and vertical segments sets.
std::vector<PixelPoint> linePixels(const LineList &lines);

enum class HorizontalAlignment { Left, Right, Centre };
enum class VerticalLayout { Top, Centre, Bottom };

// ---- TvtkLabel
inline constexpr int kVtkLabelWidth = 68;
inline constexpr int kVtkLabelHeight = 18;
// The sunken border of a w x h label, in drawing order.
std::vector<LineList> vtkLabelBorder(int w, int h);
// Where the caption is measured.
PixelRect vtkLabelMeasureRect(int w, int h);
// Where it is drawn, given the bottom the measurement gave: centred vertically.
PixelRect vtkLabelTextRect(int w, int h, int measuredBottom);

// ---- TvtkTeeChartMark
inline constexpr int kTeeChartMarkHeight = 18;
PixelRect teeChartMarkShadow(int w, int h);
PixelRect teeChartMarkFace(int w, int h);
LineList teeChartMarkFrame(int w, int h);
PixelRect teeChartMarkMeasureRect(int w, int h);
// `measuredBottom` is needed for centre and bottom layouts only.
PixelRect teeChartMarkTextRect(int w, int h, VerticalLayout layout, int measuredBottom);

struct MarkBounds {
    int left = 0, width = 0, height = 0;
};
// The auto-size step: the caption measured (from 0, 0) textWidth x textHeight makes the box
// 14 wider and 3 higher. The left edge stays except for right alignment.
MarkBounds teeChartMarkAutoSize(int left, int oldWidth, HorizontalAlignment alignment, int textWidth, int textHeight);

}  // namespace tarlo::components
