#pragma once
// The texts of a page grouped into visual lines in reading order, for the outputs that flow text
// (plain text, RTF, HTML).

#include <vector>

#include "reports/document/PageModel.h"

namespace tarlo::reports {

struct VisualLine {
    double top = 0;
    double height = 0;
    std::vector<const TextRun *> runs;  // left to right
};

std::vector<VisualLine> visualLines(const Page &page);

}  // namespace tarlo::reports
