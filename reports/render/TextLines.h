#pragma once
// The texts of a page grouped into visual lines in reading order, for the outputs that flow text
// (plain text, RTF, HTML); and into rows of cells by band, for the outputs of cells (Excel,
// CSV) when a free-form report has no table.

#include <string>
#include <vector>

#include "reports/document/PageModel.h"

namespace tarlo::reports {

struct VisualLine {
    double top = 0;
    double height = 0;
    std::vector<const TextRun *> runs;  // left to right
};

std::vector<VisualLine> visualLines(const Page &page);

// One cell of a band's row: the lines of one control joined with "\n".
struct BandCell {
    double left = 0;
    std::string control;
    std::string text;
    const TextRun *first = nullptr;  // the first line, for its font and colour
};

// A row of cells per placed band that prints text, top to bottom; cells left to right.
std::vector<std::vector<BandCell>> bandRows(const Page &page);

}  // namespace tarlo::reports
