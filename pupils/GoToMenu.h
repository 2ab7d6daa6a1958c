#pragma once
// The "Go to..." submenu that begins every pop-up menu of the per-pupil window's pages, and the
// window's own go-to menu: one item per place of the go-to list. A long list scrolls instead of
// running off the screen.

#include <functional>

#include <QList>

class QAction;
class QMenu;
class QWidget;

namespace tarlo::pupils {

class PupilWindowHost;

// Fills `menu` with the go-to places; choosing one goes there.
void fillGoToMenu(QMenu &menu, PupilWindowHost &host);
// Removes an earlier "Go to..." item (and the separator after it) from `menu`, then inserts a
// fresh one first, with a separator after it.
void insertGoToSubmenu(QMenu &menu, PupilWindowHost &host);

// A page's or grid's pop-up menu: a right click on `area` opens a menu named `name` (the
// window's "Go to..." submenu first, then `actions`, the page's own). `host` gives the window
// once the page knows it (null: the menu opens without "Go to...").
QMenu *attachPagePopup(QWidget *area, const char *name, const QList<QAction *> &actions,
                       std::function<PupilWindowHost *()> host);

}  // namespace tarlo::pupils
