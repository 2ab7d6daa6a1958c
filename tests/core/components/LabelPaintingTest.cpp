// The pixels of TvtkLabel's sunken border and TvtkTeeChartMark's framed box, where their
// captions go, and the chart mark's size rule.
#include <gtest/gtest.h>

#include <map>

#include "core/components/logic/LabelPainting.h"

namespace tarlo::components {
namespace {

// The lines drawn in order onto a w x h picture, one letter per colour, '.' where none drew.
std::vector<std::string> picture(int w, int h, const std::vector<LineList> &lines,
                                 std::vector<std::pair<PixelRect, char>> fills = {}) {
    // letter.at() throws for a colour that is not listed, so a new LabelColour used by a border
    // needs a letter here.
    static const std::map<LabelColour, char> letter = {{LabelColour::BtnShadow, 'S'},  {LabelColour::DkShadow3D, 'D'},
                                                       {LabelColour::Light3D, 'L'},    {LabelColour::Window, 'W'},
                                                       {LabelColour::WindowText, 'T'}, {LabelColour::ShadowGrey, 'g'}};
    std::vector<std::string> rows(static_cast<std::size_t>(h), std::string(static_cast<std::size_t>(w), '.'));
    // Fills go down before the lines and in the order given, so a later one covers an earlier one.
    // Their right and bottom edges are exclusive: a fill from 2 to 5 paints 2, 3 and 4.
    for (const auto &[r, c] : fills)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = c;
    for (const LineList &l : lines)
        for (const PixelPoint &p : linePixels(l)) {
            EXPECT_TRUE(p.x >= 0 && p.x < w && p.y >= 0 && p.y < h) << p.x << "," << p.y;
            rows[static_cast<std::size_t>(p.y)][static_cast<std::size_t>(p.x)] = letter.at(l.colour);
        }
    return rows;
}

TEST(LabelPainting, SunkenBorderOfTheValueBox) {
    // Shadow top and left, dark shadow inside them, light and window colour bottom and right.
    const std::vector<std::string> expected = {
        "SSSSSSS", "SDDDDD.", "SD....W", "SD...LW", "SLLLLLW", "WWWWWWW",
    };
    // Dots are pixels no line touches. The one that ends the second row shows that the
    // window-colour line on the right starts only at the third row.
    EXPECT_EQ(picture(7, 6, vtkLabelBorder(7, 6)), expected);
}

TEST(LabelPainting, ValueBoxCentresItsCaptionVertically) {
    const struct {
        int w, h, measuredBottom;
        PixelRect drawn;
    } cases[] = {
        {68, 18, 15, {3, 2, 65, 14}},   // a caption 13 high: (18-4-15)/2 is 0, towards zero
        {68, 40, 15, {3, 12, 65, 46}},  // 10 down
        {68, 10, 13, {3, -1, 65, 3}},   // (10-4-13)/2 is -3, not -4
        {100, 60, 30, {3, 15, 97, 69}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(vtkLabelMeasureRect(c.w, c.h), (PixelRect{2, 2, c.w - 4, c.h - 4}));
        // The top is 2 + (h - 4 - measuredBottom) / 2, and the bottom moves by the same amount.
        // For h 40 and 15 measured the shift is 21 / 2 = 10, which gives 12 and 46.
        EXPECT_EQ(vtkLabelTextRect(c.w, c.h, c.measuredBottom), c.drawn) << c.h << " " << c.measuredBottom;
    }
}

TEST(LabelPainting, ChartMarkIsAFramedBoxWithAShadowBelowAndRight) {
    const int w = 8, h = 6;
    const std::vector<std::string> expected = {
        "TTTTTTT.", "T#####T.", "T#####Tg", "T#####Tg", "TTTTTTTg", "..gggggg",
    };
    // The shadow is passed before the face, which covers most of it. What stays visible is the
    // last column from the third row down and the bottom row from the third column on.
    EXPECT_EQ(
        picture(w, h, {teeChartMarkFrame(w, h)}, {{teeChartMarkShadow(w, h), 'g'}, {teeChartMarkFace(w, h), '#'}}),
        expected);
}

TEST(LabelPainting, ChartMarkCaptionFollowsItsLayout) {
    EXPECT_EQ(teeChartMarkMeasureRect(60, 18), (PixelRect{7, 1, 56, 16}));
    const struct {
        VerticalLayout layout;
        int measuredBottom;
        PixelRect drawn;
    } cases[] = {
        {VerticalLayout::Top, 99, {7, 1, 56, 16}},
        {VerticalLayout::Centre, 14, {7, 3, 56, 18}},
        {VerticalLayout::Centre, 15, {7, 2, 56, 17}},
        {VerticalLayout::Bottom, 14, {7, 5, 56, 20}},
    };
    // Top ignores the measured height, hence the 99. Centre moves the measured rectangle down by
    // (18 - measured) / 2, so 15 gives 1, and Bottom by the whole difference, 18 - 14 = 4.
    for (const auto &c : cases)
        EXPECT_EQ(teeChartMarkTextRect(60, 18, c.layout, c.measuredBottom), c.drawn) << int(c.layout);
}

TEST(LabelPainting, ChartMarkSizesItselfToItsCaption) {
    const struct {
        HorizontalAlignment alignment;
        int left, oldWidth, textWidth, textHeight;
        MarkBounds bounds;
    } cases[] = {
        {HorizontalAlignment::Left, 100, 60, 40, 13, {100, 54, 16}},
        {HorizontalAlignment::Centre, 100, 60, 40, 13, {100, 54, 16}},
        {HorizontalAlignment::Right, 100, 60, 40, 13, {120, 54, 16}},
        {HorizontalAlignment::Left, 5, 10, 0, 13, {5, 14, 16}},
    };
    for (const auto &c : cases) {
        // The size is the text plus 14 across and 3 down: 40 x 13 becomes 54 x 16, and an empty
        // caption is still 14 wide. Left and centre keep the old left edge; the right-aligned case
        // gives 100 + 60 - 40 = 120.
        const MarkBounds b = teeChartMarkAutoSize(c.left, c.oldWidth, c.alignment, c.textWidth, c.textHeight);
        EXPECT_EQ(b.left, c.bounds.left) << int(c.alignment);
        EXPECT_EQ(b.width, c.bounds.width) << int(c.alignment);
        EXPECT_EQ(b.height, c.bounds.height) << int(c.alignment);
    }
}

}  // namespace
}  // namespace tarlo::components
