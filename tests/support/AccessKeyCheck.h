#pragma once
// The access keys (Alt+letter) of the controls a window shows: each key with the captions that
// carry it, for a test to see that no two controls of one page share a key. Controls on a hidden
// page (of a stacked widget, say) are left out: their keys do not act while it is hidden.

#include <map>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <QWidget>

namespace tarlo::test {

// The letter after a single '&' of a caption, lower case; 0 for none ("&&" is an ampersand).
inline char16_t accessKeyOfCaption(const QString &caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        return caption[i + 1].toLower().unicode();
    }
    return 0;
}

inline std::map<char16_t, std::vector<std::string>> shownAccessKeys(const QWidget &window) {
    std::map<char16_t, std::vector<std::string>> keys;
    for (const QWidget *w : window.findChildren<QWidget *>()) {
        if (!w->isVisibleTo(&window)) continue;
        QString caption;
        if (const auto *button = qobject_cast<const QAbstractButton *>(w))
            caption = button->text();
        else if (const auto *label = qobject_cast<const QLabel *>(w); label && label->buddy())
            caption = label->text();
        else if (const auto *box = qobject_cast<const QGroupBox *>(w))
            caption = box->title();
        if (const char16_t key = accessKeyOfCaption(caption)) keys[key].push_back(caption.toStdString());
    }
    return keys;
}

// The captions of the shown controls that share their key with another ("" when none do).
inline std::string sharedAccessKeys(const QWidget &window) {
    std::string shared;
    for (const auto &[key, captions] : shownAccessKeys(window)) {
        if (captions.size() < 2) continue;
        for (const std::string &c : captions) shared += (shared.empty() ? "" : ", ") + c;
    }
    return shared;
}

// Alt+`key` pressed on `widget` of `window`, as a person presses it. A button reached by its key
// goes down and comes back up a moment later, when it clicks: the events run until every button
// of the window is up again. False when one stays down.
inline bool pressAccessKey(QWidget &window, QWidget *widget, Qt::Key key) {
    QTest::keyClick(widget, key, Qt::AltModifier);
    return QTest::qWaitFor([&window] {
        for (const QAbstractButton *b : window.findChildren<QAbstractButton *>())
            if (b->isDown()) return false;
        return true;
    });
}

}  // namespace tarlo::test
