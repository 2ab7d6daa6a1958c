/*
 * Holds the decisions of a print preview as functions of plain values, free of any window: the
 * zoom, the page texts, the page asked for, the meaning of a key and when a progress text changes.
 * Only ProgressPanel keeps state between calls; the rest depend on their arguments alone.
 */
#include "reports/common/PreviewLogic.h"

#include <algorithm>
#include <cctype>

namespace tarlo::reports {

ZoomMode initialZoom(bool landscape, int screenWidth) {
    // On a screen 1024 wide, a landscape page starts fitted to the width and a portrait page at
    // full size.
    if (landscape) return screenWidth > 800 && screenWidth < 1100 ? ZoomMode::Width : ZoomMode::Hundred;
    return screenWidth <= 800 ? ZoomMode::Width : ZoomMode::Hundred;
}

// The page sizes are divisors and must not be zero. With a page 800 wide in a viewport of 816,
// Width gives (816 - 16) / 800 = 1.0; Fit takes the smaller of the two ratios so that both sides
// fit. The floor of 0.05 keeps the factor positive when the viewport is narrower than the gap.
double zoomFactor(ZoomMode mode, double pageWidth, double pageHeight, double viewportWidth, double viewportHeight) {
    constexpr double kGap = 16;  // room around the page
    switch (mode) {
    case ZoomMode::Hundred: return 1.0;
    case ZoomMode::Width: return std::max(0.05, (viewportWidth - kGap) / pageWidth);
    case ZoomMode::Fit:
        return std::max(0.05, std::min((viewportWidth - kGap) / pageWidth, (viewportHeight - kGap) / pageHeight));
    }
    return 1.0;
}

std::string pageStatus(int current, int count) {
    return "Page " + std::to_string(current) + " of " + std::to_string(count);
}

std::string goToPageCaption(int count) { return "Select a page from 1 to " + std::to_string(count); }

// Any answer that is not a page number in range leads to page 1, a cancelled question included.
// Spaces at either end are dropped, so " 7 " gives 7 when there are that many pages, while "+7"
// and "7a" give 1.
int goToPageAnswer(const std::optional<std::string> &answer, int count) {
    if (!answer) return 1;
    std::string s = *answer;
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    s = s.substr(i);
    // At most nine digits are let through, so the largest value, 999999999, fits a 32-bit int and
    // std::stoi cannot throw.
    if (s.empty() || s.size() > 9 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 1;
    const int n = std::stoi(s);
    return n >= 1 && n <= count ? n : 1;
}

// Ctrl changes the meaning of the two page keys only; the other keys act the same with or without
// it.
PreviewKeyAction previewKeyAction(PreviewKey key, bool ctrlAlone) {
    switch (key) {
    case PreviewKey::Escape: return PreviewKeyAction::Close;
    case PreviewKey::PageUp: return ctrlAlone ? PreviewKeyAction::FirstPage : PreviewKeyAction::PreviousPage;
    case PreviewKey::PageDown: return ctrlAlone ? PreviewKeyAction::LastPage : PreviewKeyAction::NextPage;
    case PreviewKey::Home: return PreviewKeyAction::FirstPage;
    case PreviewKey::End: return PreviewKeyAction::LastPage;
    case PreviewKey::Left: return PreviewKeyAction::ScrollLeft;
    case PreviewKey::Right: return PreviewKeyAction::ScrollRight;
    case PreviewKey::Up: return PreviewKeyAction::ScrollUp;
    case PreviewKey::Down: return PreviewKeyAction::ScrollDown;
    case PreviewKey::Other: break;
    }
    return PreviewKeyAction::None;
}

// Returns the text to show, or nothing when the display should stay as it is. An empty string is
// therefore a real answer: it wipes the text at 0 and 100, once.
std::optional<std::string> ProgressPanel::update(int percent) {
    if (percent == 0 || percent == 100) {
        if (percent == 100) lastShown_ = 100;
        if (text_.empty()) return std::nullopt;
        text_.clear();
        return text_;
    }
    // Limits updates to steps of at least five: after "12%", 16 changes nothing and 17 shows
    // "17%".
    if (percent >= lastShown_ + 5) {
        lastShown_ = percent;
        text_ = std::to_string(percent) + "%";
        return text_;
    }
    return std::nullopt;
}

}  // namespace tarlo::reports
