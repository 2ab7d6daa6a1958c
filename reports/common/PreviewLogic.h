#pragma once
// The preview window's behaviour without widgets: the zoom chosen for the page orientation and
// screen width, the page status, the go-to-page answer, the keys, the progress shown while pages
// are made and when printing is allowed.

#include <optional>
#include <string>

namespace tarlo::reports {

enum class ZoomMode { Fit, Hundred, Width };

// Portrait: fit to width on screens at most 800 pixels wide, else 100 %. Landscape: fit to width
// on screens over 800 and under 1100 pixels, else 100 %.
ZoomMode initialZoom(bool landscape, int screenWidth);

// Pixels per design unit for a page in a viewport (both in pixels of the screen at 96 dpi).
double zoomFactor(ZoomMode mode, double pageWidth, double pageHeight, double viewportWidth, double viewportHeight);

// "Page 3 of 12"
std::string pageStatus(int current, int count);

// "Select a page from 1 to 12"
std::string goToPageCaption(int count);
inline constexpr const char *kGoToPagePrompt = "Go to page >>";
// The page an answer of the go-to box names; anything but a number from 1 to count gives 1.
int goToPageAnswer(const std::optional<std::string> &answer, int count);

enum class PreviewKeyAction {
    None,
    Close,
    FirstPage,
    PreviousPage,
    NextPage,
    LastPage,
    ScrollLeft,
    ScrollRight,
    ScrollUp,
    ScrollDown
};
enum class PreviewKey { Escape, PageUp, PageDown, Home, End, Left, Right, Up, Down, Other };
// ctrlAlone: Ctrl is the only modifier held.
PreviewKeyAction previewKeyAction(PreviewKey key, bool ctrlAlone);

// The generation progress of the status bar: a new percentage shows when it is at least 5 more
// than the last one shown; 0 and 100 empty the panel.
class ProgressPanel {
public:
    // The panel's new text, or nothing when it stays as it is.
    std::optional<std::string> update(int percent);
    const std::string &text() const { return text_; }

private:
    int lastShown_ = 0;
    std::string text_;
};

// Scroll step of a key (a twentieth of the range) and of the wheel (a tenth).
inline int keyScrollStep(int range) { return range / 20; }
inline int wheelScrollStep(int range) { return range / 10; }

}  // namespace tarlo::reports
