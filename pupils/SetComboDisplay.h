#pragma once
// The per-pupil window's read-only look of a combo, line edit or check box: it cannot be
// opened or changed and shows its text in blue; an editable one shows the window's text colour.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStyle>

namespace tarlo::pupils {

inline void paintReadOnly(QWidget *w, bool readOnly) {
    QPalette p = w->palette();
    const QColor text = readOnly ? QColor(Qt::blue) : w->style()->standardPalette().color(QPalette::Text);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Text, text);
        p.setColor(g, QPalette::ButtonText, text);
        p.setColor(g, QPalette::WindowText, text);
    }
    w->setPalette(p);
}

// SetComboDisplay
inline void setComboDisplay(QComboBox *combo, bool readOnly) {
    combo->setEnabled(!readOnly);
    paintReadOnly(combo, readOnly);
}

inline void setEditDisplay(QLineEdit *edit, bool readOnly) {
    edit->setReadOnly(readOnly);
    paintReadOnly(edit, readOnly);
}

inline void setCheckDisplay(QCheckBox *box, bool readOnly) { box->setEnabled(!readOnly); }

}  // namespace tarlo::pupils
