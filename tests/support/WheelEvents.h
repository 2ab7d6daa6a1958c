#pragma once
// The mouse wheel for tests of windows, delivered as the window system delivers it.

class QWidget;

namespace tarlo::test {

// Turns the mouse wheel over the middle of `widget` by `notches` (positive: away from the user),
// as QApplication delivers a wheel from the window system: first the focus to a widget that takes
// it from the wheel (Qt::WheelFocus), then the event to the widget under the mouse and on to each
// parent until one accepts it.
void turnWheel(QWidget &widget, int notches);

}  // namespace tarlo::test
