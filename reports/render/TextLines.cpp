/*
 * Gathers a page's loose texts into lines by height, or into rows by band. The results hold
 * pointers to the page's TextRun objects, so the page must stay alive and its texts unchanged
 * while they are in use.
 */
#include "reports/render/TextLines.h"

#include <algorithm>
#include <cmath>

namespace tarlo::reports {

std::vector<VisualLine> visualLines(const Page &page) {
    std::vector<const TextRun *> runs;
    for (const TextRun &t : page.texts) runs.push_back(&t);
    std::stable_sort(runs.begin(), runs.end(),
                     [](const TextRun *a, const TextRun *b) { return a->rect.top() < b->rect.top(); });
    std::vector<VisualLine> lines;
    // With a line at 100 and height 12 the limit is max(3, 4) = 4: a run at 103 joins it, one at
    // 104 opens a new line. The line keeps the top of its first run.
    for (const TextRun *r : runs) {
        // A run joins the line when its top lies within the line's first third.
        if (!lines.empty() && r->rect.top() < lines.back().top + std::max(3.0, lines.back().height / 3.0)) {
            lines.back().runs.push_back(r);
            // Rotated text counts as 12 high, or its long box would stretch the line and draw in
            // the runs below.
            lines.back().height = std::max(lines.back().height, r->rotated ? 12.0 : r->rect.height());
            continue;
        }
        lines.push_back({r->rect.top(), r->rotated ? 12.0 : r->rect.height(), {r}});
    }
    for (VisualLine &l : lines)
        std::stable_sort(l.runs.begin(), l.runs.end(),
                         [](const TextRun *a, const TextRun *b) { return a->rect.left() < b->rect.left(); });
    return lines;
}

std::vector<std::vector<BandCell>> bandRows(const Page &page) {
    std::vector<std::vector<BandCell>> rows;
    for (int b = 0; b < int(page.bands.size()); ++b) {
        std::vector<BandCell> cells;
        for (const TextRun &t : page.texts) {
            if (t.band != b) continue;
            // Runs of one named control merge into a single cell; runs without a control name each
            // get their own.
            auto it =
                std::find_if(cells.begin(), cells.end(), [&](const BandCell &c) { return c.control == t.control; });
            if (it != cells.end() && !t.control.empty())
                it->text += "\n" + t.text;
            else
                cells.push_back({t.rect.left(), t.control, t.text, &t});
        }
        if (cells.empty()) continue;
        std::stable_sort(cells.begin(), cells.end(),
                         [](const BandCell &a, const BandCell &c) { return a.left < c.left; });
        rows.push_back(std::move(cells));
    }
    return rows;
}

}  // namespace tarlo::reports
