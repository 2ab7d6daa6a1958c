#pragma once
// A message an analysis window's choice asks to be told (a refusal, a caution, an empty cohort),
// kept by the Qt-free options until the window tells them in order.

#include <string>
#include <vector>

#include "core/ui/UserInterface.h"

namespace tarlo::analysis {

struct OptionNotice {
    ui::MessageKind kind;
    std::string text;
    int helpContext = 0;
};

inline void tellNotices(ui::UserInterface &ui, const std::vector<OptionNotice> &notices) {
    for (const OptionNotice &n : notices) ui.inform(n.kind, n.text, n.helpContext);
}

}  // namespace tarlo::analysis
