/*
 * Reads a page's texts back in order and replays stored pages one by one.
 */
#include "reports/document/PageModel.h"

#include <algorithm>
#include <cmath>

namespace tarlo::reports {

std::vector<const TextRun *> Page::textsInReadingOrder() const {
    std::vector<const TextRun *> out;
    out.reserve(texts.size());
    for (const auto &t : texts) out.push_back(&t);
    // Runs whose tops lie within a few units share a line, read left to right.
    std::stable_sort(out.begin(), out.end(), [](const TextRun *a, const TextRun *b) {
        // Rows are fixed steps of 4 units: tops 8.0 and 11.9 both give 2, while 12.1 gives 3 and
        // starts a new line.
        double ta = std::floor(a->rect.top() / 4.0), tb = std::floor(b->rect.top() / 4.0);
        if (ta != tb) return ta < tb;
        return a->rect.left() < b->rect.left();
    });
    return out;
}

std::string Page::plainText() const {
    std::string s;
    for (const TextRun *t : textsInReadingOrder()) {
        if (!s.empty()) s += '\n';
        s += t->text;
    }
    return s;
}

// Matches a whole run exactly, not part of one.
bool Page::hasText(std::string_view text) const {
    return std::any_of(texts.begin(), texts.end(), [&](const TextRun &t) { return t.text == text; });
}

bool StoredPages::next(Page &page) {
    if (index_ >= pages_.size()) return false;
    page = pages_[index_++];
    return true;
}

// No pages counts as done, which also avoids dividing by zero.
double StoredPages::progress() const { return pages_.empty() ? 1.0 : double(index_) / double(pages_.size()); }

}  // namespace tarlo::reports
