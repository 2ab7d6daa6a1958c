/*
 * Turns picture sizes into window rectangles and back, in whole pixels. originalSize() and
 * fitToDesktop() decide which directions span the work area and leave the frame and the centring
 * to windowFor(); fittedPicture() goes the other way, from a window to the picture drawn in it.
 * The client height given to windowFor() includes the tool bar, while maxClientHeight_ leaves it
 * out.
 */
#include "pupils/evidence/ImageViewerLayout.h"

#include <algorithm>
#include <cstdio>

namespace tarlo::pupils::evidence {

// A work area of 1920x1040, a frame of 16x39 and a tool bar of 30 leave 1904x971 for the picture.
ImageViewerLayout::ImageViewerLayout(Rect workArea, Size frame, int toolBarHeight, int minimumWidth)
    : workArea_(workArea), frame_(frame), toolBar_(toolBarHeight), minimumWidth_(minimumWidth),
      maxClientWidth_(workArea.width - frame.width), maxClientHeight_(workArea.height - frame.height - toolBarHeight) {}

Rect ImageViewerLayout::windowFor(int clientWidth, int clientHeight, bool fullWidth, bool fullHeight) const {
    Rect r;
    if (fullWidth) {
        r.width = workArea_.width;
        r.left = workArea_.left;
    } else {
        // With that frame a client 400 wide gives a window of 416 at left 752; one 100 wide is
        // raised from 116 to the minimum, 261 by default.
        r.width = std::max(clientWidth + frame_.width, minimumWidth_);
        r.left = workArea_.left + (workArea_.width - r.width) / 2;
    }
    if (fullHeight) {
        r.height = workArea_.height;
        r.top = workArea_.top;
    } else {
        r.height = clientHeight + frame_.height;
        r.top = workArea_.top + (workArea_.height - r.height) / 2;
    }
    return r;
}

Rect ImageViewerLayout::originalSize(Size picture) const {
    const bool fullHeight = picture.height >= maxClientHeight_;
    const bool fullWidth = picture.width >= maxClientWidth_;
    return windowFor(picture.width, picture.height + toolBar_, fullWidth, fullHeight);
}

Rect ImageViewerLayout::fitToDesktop(Size picture) const {
    // Guards the divisions below; an empty picture or no room gives a window over the whole work
    // area.
    if (picture.width <= 0 || picture.height <= 0 || maxClientWidth_ <= 0 || maxClientHeight_ <= 0)
        return windowFor(0, toolBar_, true, true);
    const double byWidth = static_cast<double>(picture.width) / maxClientWidth_;
    const double byHeight = static_cast<double>(picture.height) / maxClientHeight_;
    // The larger ratio is the direction that fills first. For 3808x971 in 1904x971 the ratios are
    // 2 and 1, so the width spans and the height becomes 485. Ratios below 1 enlarge a small
    // picture.
    if (byWidth >= byHeight) {
        const int h = static_cast<int>(static_cast<double>(maxClientWidth_) / picture.width * picture.height);
        return windowFor(maxClientWidth_, h + toolBar_, true, false);
    }
    const int w = static_cast<int>(static_cast<double>(maxClientHeight_) / picture.height * picture.width);
    return windowFor(w, maxClientHeight_ + toolBar_, false, true);
}

Size ImageViewerLayout::fittedPicture(Size picture, Rect window) const {
    const int cw = window.width - frame_.width;
    const int ch = window.height - frame_.height - toolBar_;
    if (picture.width <= 0 || picture.height <= 0 || cw <= 0 || ch <= 0) return {};
    // Proportions kept: the picture fills the client area in one direction.
    const double scale = std::min(static_cast<double>(cw) / picture.width, static_cast<double>(ch) / picture.height);
    // The fraction is dropped: 401x300 at a scale of 0.5 is drawn as 200x150.
    return {static_cast<int>(picture.width * scale), static_cast<int>(picture.height * scale)};
}

std::string ImageViewerLayout::captionSuffix(Size picture) {
    return " (" + std::to_string(picture.width) + "x" + std::to_string(picture.height) + ")";
}

std::string mediaErrorText(unsigned code, const std::string &message) {
    char head[32];
    std::snprintf(head, sizeof head, " Error %08x: ", code);
    return head + message;
}

}  // namespace tarlo::pupils::evidence
