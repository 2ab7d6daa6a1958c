#pragma once
// Gives every item of a menu, and of the menus below it, an access key unique within its menu.
// Call it again once the items' captions or visibility change.

class QMenu;
class QMenuBar;

namespace tarlo::qt {

void giveAccessKeys(QMenu *menu);
void giveAccessKeys(QMenuBar *bar);

}  // namespace tarlo::qt
