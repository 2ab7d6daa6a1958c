/*
 * Works out the borders, faces and caption rectangles of two labels by plain arithmetic. A caption
 * is placed in two steps: the caller measures it in the measure rectangle, then hands the
 * resulting bottom to the text rectangle function, which shifts that rectangle down.
 */
#include "core/components/logic/LabelPainting.h"

namespace tarlo::components {

std::vector<PixelPoint> linePixels(const LineList &lines) {
    std::vector<PixelPoint> out;
    for (std::size_t i = 0; i + 1 < lines.points.size(); ++i) {
        const PixelPoint a = lines.points[i], b = lines.points[i + 1];
        const int dx = (b.x > a.x) - (b.x < a.x), dy = (b.y > a.y) - (b.y < a.y);
        // Steps one pixel at a time and stops before b, so (0,0) to (3,0) sets x 0, 1 and 2. A
        // segment that is neither straight nor exactly diagonal would miss b and never end.
        for (PixelPoint p = a; !(p == b); p.x += dx, p.y += dy) out.push_back(p);
    }
    return out;
}

std::vector<LineList> vtkLabelBorder(int w, int h) {
    // Order matters: each light line starts on the same bottom-left pixel as a dark one and, drawn
    // later, takes it.
    return {
        {LabelColour::BtnShadow, {{0, h - 1}, {0, 0}, {w, 0}}},
        {LabelColour::DkShadow3D, {{1, h - 2}, {1, 1}, {w - 1, 1}}},
        {LabelColour::Light3D, {{1, h - 2}, {w - 2, h - 2}, {w - 2, 2}}},
        {LabelColour::Window, {{0, h - 1}, {w - 1, h - 1}, {w - 1, 1}}},
    };
}

PixelRect vtkLabelMeasureRect(int w, int h) { return {2, 2, w - 4, h - 4}; }

PixelRect vtkLabelTextRect(int w, int h, int measuredBottom) {
    // With h 18 and a measured bottom of 10 this is 2, so the text rectangle runs from 4 to 16.
    const int down = (h - 4 - measuredBottom) / 2;  // C++ division truncates towards zero
    PixelRect r = vtkLabelMeasureRect(w, h);
    return {r.left + 1, r.top + down, r.right + 1, r.bottom + down};
}

PixelRect teeChartMarkShadow(int w, int h) { return {2, 2, w, h}; }

PixelRect teeChartMarkFace(int w, int h) { return {1, 1, w - 1, h - 1}; }

LineList teeChartMarkFrame(int w, int h) {
    return {LabelColour::WindowText, {{0, h - 2}, {0, 0}, {w - 2, 0}, {w - 2, h - 2}, {0, h - 2}}};
}

PixelRect teeChartMarkMeasureRect(int w, int h) { return {7, 1, w - 4, h - 2}; }

PixelRect teeChartMarkTextRect(int w, int h, VerticalLayout layout, int measuredBottom) {
    PixelRect r = teeChartMarkMeasureRect(w, h);
    int down = 0;
    if (layout == VerticalLayout::Bottom)
        down = h - measuredBottom;
    else if (layout == VerticalLayout::Centre)
        down = (h - measuredBottom) / 2;
    return {r.left, r.top + down, r.right, r.bottom + down};
}

MarkBounds teeChartMarkAutoSize(int left, int oldWidth, HorizontalAlignment alignment, int textWidth, int textHeight) {
    MarkBounds b{left, textWidth + 14, textHeight + 3};
    if (alignment == HorizontalAlignment::Right) b.left = left + oldWidth - textWidth;
    return b;
}

}  // namespace tarlo::components
