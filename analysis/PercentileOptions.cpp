/*
 * Keeps the chosen subject and basis need as text and works out their places in the item lists on
 * request. An index outside a list becomes an empty text, which in turn reads back as -1, so no
 * choice needs no separate flag.
 */
#include "analysis/PercentileOptions.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace tarlo::analysis {

namespace {

// Gives the first match when an item is repeated; an empty value means no choice and is not looked
// up.
int placeOf(const std::vector<std::string> &items, const std::string &value) {
    if (value.empty()) return -1;
    const auto it = std::find(items.begin(), items.end(), value);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

std::string itemAt(const std::vector<std::string> &items, int index) {
    return index >= 0 && index < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(index)]
                                                                 : std::string();
}

}  // namespace

PercentileOptions::PercentileOptions(std::vector<std::string> subjects, int basisNeedSetting,
                                     const std::vector<std::string> &needChoices)
    : subjects_(std::move(subjects)), needReadOnly_(basisNeedSetting == 0) {
    // At least two choices are required here because the second is taken as the starting need.
    if (basisNeedSetting != 0 && needChoices.size() > 1) {
        needs_ = needChoices;
        choice_.need = needs_[1];
    } else {
        needs_ = {"Ignore"};
        choice_.need = "Ignore";
    }
}

int PercentileOptions::subjectIndex() const {
    // Two entries of the subject tree may share a name: the place chosen is kept, not sought.
    return itemAt(subjects_, subjectIndex_) == choice_.subject ? subjectIndex_ : placeOf(subjects_, choice_.subject);
}

int PercentileOptions::needIndex() const { return placeOf(needs_, choice_.need); }

// Text and index are set together, since subjectIndex() trusts the stored index only while its
// item still equals the chosen text.
void PercentileOptions::chooseSubject(int index) {
    choice_.subject = itemAt(subjects_, index);
    subjectIndex_ = choice_.subject.empty() ? -1 : index;
}

void PercentileOptions::chooseNeed(int index) { choice_.need = itemAt(needs_, index); }

}  // namespace tarlo::analysis
