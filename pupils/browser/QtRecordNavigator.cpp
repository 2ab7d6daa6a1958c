/*
 * Builds a row of four tool buttons that pass a paging key to the caller's function; it knows
 * nothing of the records or of where the list ends.
 */
#include "pupils/browser/QtRecordNavigator.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QWidget>

#include <utility>

namespace tarlo::pupils {

QWidget *makeRecordNavigator(QWidget *parent, std::function<void(PagingKey)> move) {
    auto *navigator = new QWidget(parent);
    navigator->setObjectName(QStringLiteral("DBNavigator1"));
    auto *nav = new QHBoxLayout(navigator);
    nav->setContentsMargins(0, 0, 0, 0);
    const std::pair<const char *, PagingKey> moves[] = {
        {"|<", PagingKey::First}, {"<", PagingKey::Prior}, {">", PagingKey::Next}, {">|", PagingKey::Last}};
    for (const auto &[text, key] : moves) {
        auto *b = new QToolButton(navigator);
        b->setText(QLatin1String(text));
        // Each button keeps its own copy of the function, because the parameter is gone once the
        // row is returned.
        QObject::connect(b, &QToolButton::clicked, navigator, [move, key = key] { move(key); });
        nav->addWidget(b);
    }
    return navigator;
}

}  // namespace tarlo::pupils
