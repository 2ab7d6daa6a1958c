/*
 * Puts the window's go-to places into menus, each item calling the host back with its position in
 * the caption list. A page's right click refreshes the submenu at the head of its lasting menu,
 * then shows it. The host is held by reference, so it must outlive the items.
 */
#include "pupils/GoToMenu.h"

#include <QMenu>
#include <QWidget>

#include "platform/qt/QtText.h"
#include "pupils/PupilFrame.h"

namespace tarlo::pupils {

namespace {

constexpr const char *kGoToItem = "Go to...";

}  // namespace

void fillGoToMenu(QMenu &menu, PupilWindowHost &host) {
    menu.clear();
    // Menus taller than the screen scroll rather than break into columns.
    menu.setStyleSheet(QStringLiteral("QMenu { menu-scrollable: 1; }"));
    const auto captions = host.goToCaptions();
    for (std::size_t i = 0; i < captions.size(); ++i) {
        QAction *item = menu.addAction(qt::toQString(captions[i]));
        const int index = static_cast<int>(i);
        QObject::connect(item, &QAction::triggered, &menu, [&host, index] { host.goTo(index); });
    }
}

void insertGoToSubmenu(QMenu &menu, PupilWindowHost &host) {
    const QList<QAction *> items = menu.actions();
    for (int i = 0; i < items.size(); ++i)
        if (items[i]->text() == QLatin1String(kGoToItem)) {
            // Indexes refer to the list copied before any removal, so taking the separator out
            // first does not shift the item's own position.
            if (i + 1 < items.size() && items[i + 1]->isSeparator()) menu.removeAction(items[i + 1]);
            menu.removeAction(items[i]);
            break;
        }
    auto *sub = new QMenu(QString::fromLatin1(kGoToItem), &menu);
    fillGoToMenu(*sub, host);
    // With "Copy" left, both inserts go before it, giving "Go to...", separator, "Copy"; in an
    // empty menu the null anchor makes them append in the same order.
    QAction *first = menu.actions().isEmpty() ? nullptr : menu.actions().first();
    menu.insertMenu(first, sub);
    menu.insertSeparator(first);
}

QMenu *attachPagePopup(QWidget *area, const char *name, const QList<QAction *> &actions,
                       std::function<PupilWindowHost *()> host) {
    auto *menu = new QMenu(area);
    menu->setObjectName(QString::fromLatin1(name));
    menu->addActions(actions);
    area->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(area, &QWidget::customContextMenuRequested, menu, [area, menu, host](const QPoint &at) {
        // Built afresh each time: the go-to list follows the history depth and target settings.
        if (PupilWindowHost *h = host ? host() : nullptr) insertGoToSubmenu(*menu, *h);
        menu->exec(area->mapToGlobal(at));
    });
    return menu;
}

}  // namespace tarlo::pupils
