#pragma once
// The suite's message box with a caption, help context and default button of its own, and the
// button captions and button-row layout that every message box of the suite uses.

#include <array>
#include <span>
#include <string>
#include <vector>

#include "core/ui/Message.h"

namespace tarlo::ui {

class UserInterface;

// Button captions, indexed by ModalResultToBtn. A build in another language replaces the table.
using ButtonCaptions = std::array<std::string, 11>;
const ButtonCaptions &standardButtonCaptions();

// Index into the caption table of a modal result (Yes 6, No 7, OK 1, Cancel 2, Abort 3, Retry 4,
// Ignore 5, All 8, No to all 9, Yes to all 10, None 0 for Help). Throws std::logic_error
// "ModalResultToBtn: unknown modalresult <n>" for any other number.
int ModalResultToBtn(int modalResult);
const std::string &buttonCaption(Button b, const ButtonCaptions &captions = standardButtonCaptions());

// The row of buttons re-laid to fit their captions: every button as wide as the widest caption
// + 16 (never narrower than designed), centred; a row wider than the dialog widens the dialog
// and starts at 8.
struct ButtonRowLayout {
    int width = 0;
    std::vector<int> lefts;
    int dialogGrowth = 0;  // pixels added to the dialog's width
};
// captionWidths: each button's caption measured as a single line; designedGap: the left of the
// second button less the right of the first as designed (unused with one button).
ButtonRowLayout layoutButtonRow(std::span<const int> captionWidths, int designedWidth, int designedGap,
                                int clientWidth);

// A message box with the caller's caption (empty: the kind's standard one) and default button.
Button MyMessageDlg(UserInterface &ui, std::string caption, std::string text, MessageKind kind, Buttons buttons,
                    Button defaultButton, int helpContext = 0);

}  // namespace tarlo::ui
