#pragma once
// A box the user cannot type into looks it, whether it holds a value or is empty: every read-only
// line edit of the program takes the window's colour for its background (the desktop's look for a
// box that only shows a value), and goes back to the white of an input box when it becomes
// editable again. Installed once on the application object, so no form has to paint its boxes.

class QApplication;
class QLineEdit;

namespace tarlo::components {

// Idempotent: the second call on the same application changes nothing. Boxes that exist already
// take the look at once.
void installReadOnlyLook(QApplication &app);

// The look for `edit` as it is now (read-only or not); what the installed filter does on each change.
void applyReadOnlyLook(QLineEdit *edit);

}  // namespace tarlo::components
