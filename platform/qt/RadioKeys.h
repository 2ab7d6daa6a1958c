#pragma once
// The arrow keys choose in a radio group where nothing is chosen yet. Qt moves the choice with
// the arrows only from a button that is already checked; from an unchecked one they move the focus
// alone, so a person who arrows to an option and presses Return has chosen nothing. With this, the
// arrows choose the option they move to, as they do once something is chosen.

#include <QList>

class QRadioButton;

namespace tarlo::qt {

// `group`: the group's buttons in their order on the screen.
void arrowKeysChoose(const QList<QRadioButton *> &group);

}  // namespace tarlo::qt
