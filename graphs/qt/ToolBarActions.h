#pragma once
// The tool bar actions of the analysis windows: each made with its object name (the name the
// windows, their menus and the tests find it by), caption and hint, added to the tool bar and
// to the window's list, and found again by name.

#include <QAction>
#include <QString>
#include <QToolBar>

namespace tarlo::graphs::qt {

// `Actions` is the window's list (std::vector or QList of QAction *).
template <class Actions>
QAction *addToolBarAction(QObject *owner, QToolBar *toolBar, Actions &actions, const char *name, const QString &text,
                          const QString &hint, bool checkable = false) {
    auto *a = new QAction(text, owner);
    a->setObjectName(name);
    a->setToolTip(hint);
    a->setCheckable(checkable);
    toolBar->addAction(a);
    actions.push_back(a);
    return a;
}

// The action of that object name; null when there is none.
template <class Actions>
QAction *findAction(const Actions &actions, const QString &name) {
    for (QAction *a : actions)
        if (a->objectName() == name) return a;
    return nullptr;
}

}  // namespace tarlo::graphs::qt
