/*
 * Builds a page of four editable grade boxes and keeps them in step with logic_, which holds the
 * grades and the read-only state. A picked or typed grade goes to logic_.choose, and render then
 * repaints every box from logic_, so the widgets never keep a grade of their own. The frame calls
 * initialise, prepare, showTab, refresh and release pass to logic_, repaint, or do both. Two
 * flags, rendering_ and choosing_, stop the signal handlers from acting on changes that the page
 * itself causes.
 */
#include "pupils/TfrmKeyStage4Data.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "platform/qt/QtText.h"
#include "platform/qt/Utf8Limit.h"
#include "pupils/SetComboDisplay.h"

namespace tarlo::pupils {

TfrmKeyStage4Data::TfrmKeyStage4Data(core::TdmPupilData &pupilData, const core::LookupLists &lookups,
                                     ui::UserInterface &ui, QWidget *parent)
    : QWidget(parent), logic_(pupilData, lookups, ui) {
    setObjectName(QStringLiteral("frmKeyStage4Data"));
    setProperty("helpContext", KeyStage4Data::helpContext());
    setToolTip(qt::toQString(KeyStage4Data::tabHint()));
    auto *outer = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    outer->addLayout(row);
    outer->addStretch(1);
    // Within a subject the array order is the row order: the predicted grade goes in row 0 and the
    // result in row 1.
    const std::pair<const char *, std::array<GcseBox, 2>> groups[] = {
        {"GCSE English", {GcseBox::EnglishPredicted, GcseBox::EnglishResult}},
        {"GCSE Mathematics", {GcseBox::MathsPredicted, GcseBox::MathsResult}}};
    for (const auto &[caption, boxes] : groups) {
        auto *group = new QGroupBox(QString::fromLatin1(caption), this);
        auto *grid = new QGridLayout(group);
        int r = 0;
        for (GcseBox box : boxes) {
            const bool predicted = box == GcseBox::EnglishPredicted || box == GcseBox::MathsPredicted;
            grid->addWidget(new QLabel(predicted ? tr("Predicted grade") : tr("Result"), group), r, 0);
            auto *combo = new QComboBox(group);
            combo->setObjectName(QString::fromLatin1(gcseBoxInfo(box).combo));
            QFont bold = combo->font();
            bold.setBold(true);
            combo->setFont(bold);
            combo->setFixedWidth(56);
            combo->setMaxVisibleItems(8);
            // A grade may be typed as well as chosen; the field holds two bytes.
            combo->setEditable(true);
            // Without NoInsert, pressing Return would add the typed text to the drop-down list as
            // a new item.
            combo->setInsertPolicy(QComboBox::NoInsert);
            // An editable combo has a completer by default, which could extend a typed letter to a
            // longer grade from the list.
            combo->setCompleter(nullptr);
            qt::limitUtf8Bytes(combo->lineEdit(), 2);
            // activated comes from a user's choice, not from setCurrentIndex. Rendering afterwards
            // shows what logic_ holds, whether or not it took the choice.
            connect(combo, &QComboBox::activated, this, [this, combo, box](int index) {
                if (rendering_) return;
                logic_.choose(box, combo->itemText(index).toStdString());
                render();
            });
            // A typed grade is taken when the box is left or Return is pressed.
            connect(combo->lineEdit(), &QLineEdit::editingFinished, this, [this, combo, box] {
                // (A refusal's message takes the focus and finishes the editing again.)
                if (rendering_ || choosing_ || combo->lineEdit()->isReadOnly()) return;
                const std::string typed = combo->lineEdit()->text().toStdString();
                // editingFinished also comes when a box is left untouched, so an unchanged grade
                // stops here and choose is not called.
                if (typed == logic_.value(box)) return;
                choosing_ = true;
                logic_.choose(box, typed);
                choosing_ = false;
                render();
            });
            grid->addWidget(combo, r, 1);
            // The enum value is the array index, and render casts the index back, so the GcseBox
            // values must run from 0 to kGcseBoxCount - 1.
            combos_[static_cast<std::size_t>(box)] = combo;
            ++r;
        }
        row->addWidget(group);
    }
    row->addStretch(1);
}

void TfrmKeyStage4Data::initialise(PupilWindowHost &host) {
    logic_.initialise(host);
    for (QComboBox *c : combos_) {
        // Clearing and filling the list moves the current index; the blocker keeps those signals
        // from listeners.
        const QSignalBlocker quiet(c);
        c->clear();
        for (const std::string &item : logic_.items()) c->addItem(qt::toQString(item));
    }
}

void TfrmKeyStage4Data::prepare(const PupilWindowModes &modes) {
    logic_.prepare(modes);
    render();
}

void TfrmKeyStage4Data::showTab(int, YearPage) { render(); }

void TfrmKeyStage4Data::refresh() { render(); }

void TfrmKeyStage4Data::release() { logic_.release(); }

// The blocker silences the combo but not its line edit, which is a separate object; rendering_
// covers handlers reached through that.
void TfrmKeyStage4Data::render() {
    rendering_ = true;
    for (int b = 0; b < kGcseBoxCount; ++b) {
        QComboBox *c = combos_[static_cast<std::size_t>(b)];
        const QSignalBlocker quiet(c);
        // A value outside the list (an old or imported row) is shown as it is, in red.
        const GcseBox box = static_cast<GcseBox>(b);
        const QString value = qt::toQString(logic_.value(box));
        // findText gives -1 for a grade not in the list, which leaves no item selected. The edit
        // text must be set after the index, because changing the index overwrites it.
        c->setCurrentIndex(c->findText(value));
        c->setEditText(value);
        setComboDisplay(c, logic_.readOnly());
        c->lineEdit()->setReadOnly(logic_.readOnly());
        const bool flagged = logic_.flagged(box);
        QPalette p = c->lineEdit()->palette();
        // Red wins over blue, so a flagged grade stays red when read-only. The standard colour is
        // set again otherwise, or an earlier red or blue would remain.
        const QColor text = flagged             ? QColor(Qt::red)
                            : logic_.readOnly() ? QColor(Qt::blue)
                                                : c->style()->standardPalette().color(QPalette::Text);
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            p.setColor(g, QPalette::Text, text);
        c->lineEdit()->setPalette(p);
        c->setToolTip(flagged ? qt::toQString(KeyStage4Data::flagHint()) : QString());
    }
    rendering_ = false;
}

}  // namespace tarlo::pupils
