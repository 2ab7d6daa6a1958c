#include "platform/qt/MenuAccessKeys.h"

#include <string>
#include <vector>

#include <QAction>
#include <QList>
#include <QMenu>
#include <QMenuBar>

#include "core/ui/AccessKeys.h"

namespace tarlo::qt {

namespace {

// The items shown choose their keys first; the hidden ones (shown to other installations or
// roles) take what is left, so that a long menu's visible items are never short of a key.
void giveKeys(const QList<QAction *> &actions) {
    std::vector<QAction *> items;
    for (const bool shown : {true, false})
        for (QAction *a : actions)
            if (!a->isSeparator() && a->isVisible() == shown) items.push_back(a);
    std::vector<std::string> captions;
    for (QAction *a : items) captions.push_back(a->text().toStdString());
    const std::vector<std::string> keyed = ui::withAccessKeys(captions);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (keyed[i] != captions[i]) items[i]->setText(QString::fromStdString(keyed[i]));
        if (QMenu *sub = items[i]->menu()) giveAccessKeys(sub);
    }
}

}  // namespace

void giveAccessKeys(QMenu *menu) { giveKeys(menu->actions()); }
void giveAccessKeys(QMenuBar *bar) { giveKeys(bar->actions()); }

}  // namespace tarlo::qt
