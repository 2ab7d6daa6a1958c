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
    for (const TextRun *r : runs) {
        // A run joins the line when its top lies within the line's first third.
        if (!lines.empty() && r->rect.top() < lines.back().top + std::max(3.0, lines.back().height / 3.0)) {
            lines.back().runs.push_back(r);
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

}  // namespace tarlo::reports
