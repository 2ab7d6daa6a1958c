#pragma once
// A box whose whole value is replaced rather than edited (a DfE number, a code): entering it by
// Tab or by a click selects all of its text, so that what is typed next replaces the value
// instead of being refused by a full box or typed into the middle of it.

class QLineEdit;

namespace tarlo::qt {

void selectWholeTextOnEntry(QLineEdit *edit);

}  // namespace tarlo::qt
