/*
 * Shows a ScopeChooser as a modal Qt dialog and keeps no choice of its own. User actions are
 * passed to the chooser, then render() copies its state back into the widgets, and only after that
 * is a request to open the name list taken. The combo boxes are filled once from the open lookup
 * tables; each item carries its record number, which is what a pick hands back. qtScopeChooser
 * wraps the dialog as the function that chooseAnalysisScope runs.
 */
#include "reports/groupreport/TfmGetSchoolNum3.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/base/CursorReading.h"
#include "core/modules/TableComponent.h"
#include "platform/qt/QtText.h"
#include "reports/groupreport/TfmGetSchoolNum2.h"
#include "platform/qt/SelectOnEntry.h"

namespace tarlo::reports::groupreport {

// The chooser is held by reference and must outlive the dialog.
TfmGetSchoolNum3::TfmGetSchoolNum3(ScopeChooser &logic, QWidget *parent) : QDialog(parent), logic_(logic) {
    setObjectName(logic.vorn() ? QStringLiteral("TfmGetSchoolNum3") : QStringLiteral("TfmGetSchoolNum2"));
    setWindowTitle(qt::toQString(logic.caption()));
    setProperty("helpContext", ScopeChooser::helpContext());

    auto *group = new QGroupBox(tr("Include results..."), this);
    rbAll_ =
        new QRadioButton(logic.vorn() ? tr("For all schools in all Local Authorities") : tr("For all schools"), group);
    rbAll_->setObjectName(QStringLiteral("rbAll"));
    rbAuthority_ = new QRadioButton(tr("For all schools in selected Local Authority "), group);
    rbAuthority_->setObjectName(QStringLiteral("rbAuthority"));
    rbSchool_ = new QRadioButton(tr("For selected school only"), group);
    rbSchool_->setObjectName(QStringLiteral("rbSchool"));
    lblAuthority_ = new QLabel(tr("LA Number:"), group);
    lblSchool_ = new QLabel(tr("DfE number:"), group);
    edLeaNum_ = new QLineEdit(group);
    edLeaNum_->setObjectName(QStringLiteral("edLeaNum"));
    // The limits here and below match the lengths at which the chooser seeks, 3 and 7.
    edLeaNum_->setMaxLength(3);
    edSchoolNum_ = new QLineEdit(group);
    edSchoolNum_->setObjectName(QStringLiteral("edSchoolNum"));
    edSchoolNum_->setMaxLength(7);
    // A number is replaced, not edited: a full box would refuse the first digit typed after a click.
    qt::selectWholeTextOnEntry(edSchoolNum_);
    const int digits = edSchoolNum_->fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 12;
    edLeaNum_->setFixedWidth(digits);
    edSchoolNum_->setFixedWidth(digits);
    cbAuthority_ = new QComboBox(group);
    cbAuthority_->setObjectName(QStringLiteral("cbAuthority"));
    cbSchool_ = new QComboBox(group);
    cbSchool_->setObjectName(QStringLiteral("cbSchool"));
    cbSchool_->setMaxVisibleItems(15);
    cbAuthority_->setMinimumWidth(320);
    cbSchool_->setMinimumWidth(320);
    fill(cbAuthority_, ScopeKind::Authority);
    fill(cbSchool_, ScopeKind::School);

    auto *grid = new QGridLayout(group);
    grid->addWidget(rbAll_, 0, 0, 1, 3);
    int row = 1;
    // On an LA module the authority widgets exist but are hidden, so fill() and render() can use
    // them without null tests.
    if (logic.vorn()) {
        grid->addWidget(rbAuthority_, row++, 0, 1, 3);
        grid->addWidget(lblAuthority_, row, 0);
        grid->addWidget(edLeaNum_, row, 1);
        grid->addWidget(cbAuthority_, row++, 2);
    } else {
        for (QWidget *w : std::initializer_list<QWidget *>{rbAuthority_, lblAuthority_, edLeaNum_, cbAuthority_})
            w->hide();
    }
    grid->addWidget(rbSchool_, row++, 0, 1, 3);
    grid->addWidget(lblSchool_, row, 0);
    grid->addWidget(edSchoolNum_, row, 1);
    grid->addWidget(cbSchool_, row, 2);
    grid->setColumnStretch(2, 1);

    bbOK_ = new QPushButton(tr("OK"), this);
    bbOK_->setObjectName(QStringLiteral("bbOK"));
    bbOK_->setDefault(true);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("bbCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bbOK_);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);

    // toggled also fires for the button going off and for setChecked in render(); both are
    // ignored. Focus moves after render(), because the edit is disabled until then and a disabled
    // widget cannot take focus.
    auto radio = [this](QRadioButton *b, ScopeKind kind, QLineEdit *focus) {
        connect(b, &QRadioButton::toggled, this, [this, kind, focus](bool on) {
            if (!on || rendering_) return;
            logic_.RadioButtonClick(kind);
            render();
            if (focus) focus->setFocus();
        });
    };
    radio(rbAll_, ScopeKind::All, nullptr);
    radio(rbAuthority_, ScopeKind::Authority, edLeaNum_);
    radio(rbSchool_, ScopeKind::School, edSchoolNum_);
    auto row_ = [this](QLineEdit *edit, QComboBox *combo, ScopeKind which) {
        // textEdited reports typing only, so the setText in render() does not come back here.
        connect(edit, &QLineEdit::textEdited, this, [this, combo, which](const QString &text) {
            if (which == ScopeKind::Authority)
                logic_.edLeaNumChange(text.toStdString());
            else
                logic_.edSchoolNumChange(text.toStdString());
            render();
            // The request is taken before setFocus, whose focus event passes through eventFilter:
            // the flag is already down there, so the list is not opened twice.
            if (logic_.takeDropDown(which)) {
                combo->setFocus();
                combo->showPopup();
            }
        });
        connect(combo, &QComboBox::activated, this, [this, combo, which](int i) {
            const QVariant recno = combo->itemData(i);
            const std::optional<std::uint32_t> r =
                recno.isValid() ? std::optional<std::uint32_t>(recno.toUInt()) : std::nullopt;
            // The drop-down call must come first: it wipes the number and flag, which the close-up
            // call then fills from the picked record.
            if (which == ScopeKind::Authority) {
                logic_.cbAuthorityDropDown();
                logic_.cbAuthorityCloseUp(r);
            } else {
                logic_.cbSchoolDropDown();
                logic_.cbSchoolCloseUp(r);
            }
            render();
        });
    };
    row_(edLeaNum_, cbAuthority_, ScopeKind::Authority);
    row_(edSchoolNum_, cbSchool_, ScopeKind::School);
    cbAuthority_->installEventFilter(this);
    cbSchool_->installEventFilter(this);
    connect(bbOK_, &QPushButton::clicked, this, &TfmGetSchoolNum3::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    render();
}

// Walks the table in name order, then puts back the order and the record, since the chooser works
// on the same cursor. A closed table leaves the list empty.
void TfmGetSchoolNum3::fill(QComboBox *combo, ScopeKind which) {
    combo->clear();
    core::TableComponent &t = which == ScopeKind::Authority ? logic_.authorityTable() : logic_.schoolTable();
    if (!t.isOpen()) return;
    const bool authority = which == ScopeKind::Authority;
    const std::uint32_t at = t.isEmpty() ? 0 : t.recno();
    const std::string order = t.order();
    t.setOrder(authority ? "LEA" : "NAME");
    for (t.first(); !t.eof(); t.next()) {
        const std::string name = core::trimmedText(t, authority ? "LEA" : "NAME");
        const std::string number = core::trimmedText(t, authority ? "LEA_NUM" : "SCHOOL_NUM");
        combo->addItem(qt::toQString(name + "  (" + number + ")"), QVariant::fromValue(t.recno()));
    }
    t.setOrder(order);
    if (at) t.goTo(at);
    // Adding to an empty combo box makes its first item current; -1 shows that nothing is chosen
    // yet.
    combo->setCurrentIndex(-1);
}

// While rendering_ is set, the radio handlers ignore the changes made here, so a redraw cannot
// start another choice.
void TfmGetSchoolNum3::render() {
    rendering_ = true;
    const ScopeChooser &l = logic_;
    rbAll_->setChecked(l.kind() == ScopeKind::All);
    rbAuthority_->setChecked(l.kind() == ScopeKind::Authority);
    rbSchool_->setChecked(l.kind() == ScopeKind::School);
    for (QWidget *w : std::initializer_list<QWidget *>{lblAuthority_, edLeaNum_, cbAuthority_})
        w->setEnabled(l.authorityControlsEnabled());
    for (QWidget *w : std::initializer_list<QWidget *>{lblSchool_, edSchoolNum_, cbSchool_})
        w->setEnabled(l.schoolControlsEnabled());
    auto show = [](QLineEdit *edit, QComboBox *combo, const ScopeChooser::Row &row) {
        // setText moves the caret to the end, so a text that already matches is left alone while
        // the user types in its middle.
        if (edit->text() != qt::toQString(row.number)) edit->setText(qt::toQString(row.number));
        int current = -1;
        // fill() builds the items as "name  (number)". Matching up to the bracket keeps "Oak" from
        // picking "Oak Park  (3021234)"; the two formats must change together.
        if (!row.name.empty())
            for (int i = 0; i < combo->count(); ++i)
                if (combo->itemText(i).startsWith(qt::toQString(row.name + "  ("))) current = i;
        combo->setCurrentIndex(current);
    };
    show(edLeaNum_, cbAuthority_, l.authority());
    show(edSchoolNum_, cbSchool_, l.school());
    bbOK_->setEnabled(l.okEnabled());
    rendering_ = false;
}

// Entering a name list while its row has no number clears the name and opens the list. Focus
// returning from a closed popup has PopupFocusReason and is left out: otherwise closing the list
// without a pick would open it again.
bool TfmGetSchoolNum3::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::FocusIn && (watched == cbAuthority_ || watched == cbSchool_) &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
        const ScopeKind which = watched == cbAuthority_ ? ScopeKind::Authority : ScopeKind::School;
        if (which == ScopeKind::Authority)
            logic_.cbAuthorityEnter();
        else
            logic_.cbSchoolEnter();
        render();
        if (logic_.takeDropDown(which)) {
            auto *combo = static_cast<QComboBox *>(watched);
            // The popup waits until the focus event is done; focus may have moved on by then,
            // hence the test. With the combo as context, the call is dropped if the box is
            // destroyed first.
            QTimer::singleShot(0, combo, [combo] {
                if (combo->hasFocus()) combo->showPopup();
            });
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The globals are written before the dialog closes, so they are set when exec() returns Accepted.
// If OK is not enabled the dialog stays open.
void TfmGetSchoolNum3::accept() {
    if (logic_.bbOKClick()) QDialog::accept();
}

// The parent is asked for at each run, not when the function is made; an empty function gives a
// dialog without a parent.
RunScopeChooser qtScopeChooser(std::function<QWidget *()> parent) {
    return [parent = std::move(parent)](ScopeChooser &logic) {
        QWidget *p = parent ? parent() : nullptr;
        if (logic.vorn()) {
            TfmGetSchoolNum3 dialog(logic, p);
            return dialog.exec() == QDialog::Accepted;
        }
        TfmGetSchoolNum2 dialog(logic, p);
        return dialog.exec() == QDialog::Accepted;
    };
}

}  // namespace tarlo::reports::groupreport
