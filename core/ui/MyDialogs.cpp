/*
 * Turns modal results into captions from an 11-entry table, works out where a centred row of
 * buttons goes, and hands complete messages to the user interface. Captions are found by position,
 * so the caption table and the search order in ModalResultToBtn must keep the same sequence. The
 * layout is plain arithmetic on widths the caller has measured.
 */
#include "core/ui/MyDialogs.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "core/ui/UserInterface.h"

namespace tarlo::ui {

const ButtonCaptions &standardButtonCaptions() {
    static const ButtonCaptions captions = {
        "&Yes", "&No", "OK", "Cancel", "&Abort", "&Retry", "&Ignore", "&All", "N&o to All", "Yes to &All", "&Help",
    };
    return captions;
}

int ModalResultToBtn(int modalResult) {
    // Modal results in caption-table order; None (0) is the Help button.
    static constexpr std::array<int, 11> order = {6, 7, 1, 2, 3, 4, 5, 8, 9, 10, 0};
    // Modal result 6 is found at index 0 and 1 at index 2, which are "&Yes" and "OK" in the
    // standard table.
    const auto it = std::find(order.begin(), order.end(), modalResult);
    if (it == order.end())
        throw std::logic_error("ModalResultToBtn: unknown modalresult " + std::to_string(modalResult) + " (MyDialogs)");
    return static_cast<int>(it - order.begin());
}

const std::string &buttonCaption(Button b, const ButtonCaptions &captions) {
    const int modalResult = b == Button::Help ? 0 : static_cast<int>(b);
    return captions[static_cast<std::size_t>(ModalResultToBtn(modalResult))];
}

ButtonRowLayout layoutButtonRow(std::span<const int> captionWidths, int designedWidth, int designedGap,
                                int clientWidth) {
    ButtonRowLayout row;
    const int n = static_cast<int>(captionWidths.size());
    if (n == 0) return row;
    row.width = designedWidth;
    for (int w : captionWidths) row.width = std::max(row.width, w + 16);
    const int gap = n >= 2 ? designedGap : 0;
    const int total = n * row.width + (n - 1) * gap;
    int left = (clientWidth - total) / 2;
    // Caption widths 20 and 60, designed width 75, gap 6 and client width 150 give buttons of 76
    // and a total of 158, so left is -4: the dialog grows by 24 to 174 and the buttons start at 8
    // and 90, leaving 8 on the right.
    if (left < 0) {
        row.dialogGrowth = -2 * left + 16;
        left = 8;
    }
    for (int i = 0; i < n; ++i) {
        row.lefts.push_back(left);
        left += row.width + gap;
    }
    return row;
}

Button MyMessageDlg(UserInterface &ui, std::string caption, std::string text, MessageKind kind, Buttons buttons,
                    Button defaultButton, int helpContext) {
    return ui.message({.kind = kind,
                       .caption = std::move(caption),
                       .text = std::move(text),
                       .buttons = buttons,
                       .defaultButton = defaultButton,
                       .helpContext = helpContext});
}

}  // namespace tarlo::ui
