#pragma once
// What the note, qualification and qualification-type editors share: the mode they open in, and
// their placement centred over a grid of the per-pupil window.

#include <string>

namespace tarlo::pupils {

enum class EditorMode { Add, Edit };

// "Add" or "Edit": the first word of the editors' captions.
inline std::string modeText(EditorMode mode) { return mode == EditorMode::Add ? "Add" : "Edit"; }

// A rectangle on the screen.
struct ScreenBounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct ScreenPoint {
    int left = 0;
    int top = 0;
    bool operator==(const ScreenPoint &) const = default;
};

// Where a dialog of `width` by `height` goes to sit centred on `bounds`; each half is rounded
// toward zero (a dialog 5 pixels wider than the grid starts 2 pixels left of it).
inline ScreenPoint centredOn(const ScreenBounds &bounds, int width, int height) {
    return {bounds.left + (bounds.width - width) / 2, bounds.top + (bounds.height - height) / 2};
}

}  // namespace tarlo::pupils
