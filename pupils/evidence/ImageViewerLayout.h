#pragma once
// Where the picture viewer stands and how large its picture is drawn, worked out from the
// desktop's work area, the window frame, the tool bar and the picture. The maximum client area
// is taken once, when the viewer is made.

#include <string>

namespace tarlo::pupils::evidence {

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Rect &) const = default;
};

struct Size {
    int width = 0, height = 0;
    bool operator==(const Size &) const = default;
};

class ImageViewerLayout {
public:
    // `frame`: window size less client size; `toolBarHeight` counts in the client.
    ImageViewerLayout(Rect workArea, Size frame, int toolBarHeight, int minimumWidth = 261);

    int maxClientWidth() const { return maxClientWidth_; }
    int maxClientHeight() const { return maxClientHeight_; }

    // "Original size": the picture unstretched; a picture smaller than the maximum client area
    // gets a window just around it, centred, else the window spans the work area.
    Rect originalSize(Size picture) const;
    // "Fit to desktop": the window spans the work area's width or height, whichever the
    // picture's proportions reach first, and the picture is drawn at that scale.
    Rect fitToDesktop(Size picture) const;
    // The picture's drawn size in the client area below the tool bar of a window of `window`.
    Size fittedPicture(Size picture, Rect window) const;
    // " (400x300)"
    static std::string captionSuffix(Size picture);

private:
    Rect windowFor(int clientWidth, int clientHeight, bool fullWidth, bool fullHeight) const;

    Rect workArea_;
    Size frame_;
    int toolBar_;
    int minimumWidth_;
    int maxClientWidth_, maxClientHeight_;
};

// The player's speed: the track bar runs 0..1000, the rate from 0.25 at 0 to about 1.75.
inline constexpr int kSpeedReset = 500;
inline double playbackRate(int trackPosition) { return trackPosition / 667.0 + 0.25; }
// " Error 8007000e: Not enough storage"
std::string mediaErrorText(unsigned code, const std::string &message);

}  // namespace tarlo::pupils::evidence
