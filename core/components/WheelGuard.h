#pragma once
// The wheel over a value box changes it only when the user is working in that box. A combo or
// spin box without the focus hands the wheel on to the scroll area it lies in, so that a page of
// boxes scrolls under the mouse as any page does, and no box changes (and is later saved) unseen.
// Installed once on the application object; every combo and spin box of the program then keeps
// to it, including the date and time boxes.

class QApplication;

namespace tarlo::components {

// Idempotent: the second call on the same application changes nothing.
void installWheelGuard(QApplication &app);

}  // namespace tarlo::components
