/*
 * Lays out the qualification dialog and keeps its controls and an AddQualsEditor in step. The
 * controls are filled from the logic object, and each choice or keystroke is passed back to it at
 * once, so Save only has to ask it to check and write. When it refuses, the dialog stays open and
 * the focus goes to the control it names. Cancelling goes through EditedInputs before the dialog
 * closes.
 */
#include "pupils/additional/TfmAddQualsEditor.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/qt/EditedInputs.h"
#include "platform/qt/QtText.h"
#include "platform/qt/Utf8Limit.h"

namespace tarlo::pupils {

namespace {

// Makes a drop-down list owned by its parent. A current value that is not among the items gives
// index -1 from findText, which leaves the list with nothing chosen.
QComboBox *listCombo(QWidget *parent, const char *name, const std::vector<std::string> &items,
                     const std::string &current, int rows) {
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setMaxVisibleItems(rows);
    for (const std::string &item : items) combo->addItem(qt::toQString(item));
    combo->setCurrentIndex(combo->findText(qt::toQString(current), Qt::MatchExactly));
    return combo;
}

}  // namespace

TfmAddQualsEditor::TfmAddQualsEditor(AddQualsEditor &logic, QWidget *parent) : QDialog(parent), logic_(logic) {
    setObjectName(QStringLiteral("TfmAddQualsEditor"));
    setWindowTitle(qt::toQString(logic.caption()));
    // This replaces the whole set of window flags, so Qt::Dialog has to be named again along with
    // the title, system menu and close button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setProperty("helpContext", AddQualsEditor::helpContext());

    cbAcadYear_ = listCombo(this, "cbAcadYear", logic.academicYears(), logic.acadYear(), 20);
    lblNcYear_ = new QLabel(qt::toQString(logic.ncYear()), this);
    lblNcYear_->setObjectName(QStringLiteral("lblNcYear"));
    QPalette blue = lblNcYear_->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    lblNcYear_->setPalette(blue);
    cbQualType_ = listCombo(this, "cbQualType", logic.qualificationTypes(), logic.qualType(), 16);
    sbNewUserQualType_ = new QToolButton(this);
    sbNewUserQualType_->setObjectName(QStringLiteral("sbNewUserQualType"));
    sbNewUserQualType_->setText(tr("New type"));
    sbNewUserQualType_->setToolTip(tr("Create a new qualification type"));
    cbNQFLevel_ = listCombo(this, "cbNQFLevel", logic.nqfLevels(), logic.nqfLevel(), 12);
    edNote_ = new QPlainTextEdit(this);
    edNote_->setObjectName(QStringLiteral("edNote"));
    edNote_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edNote_->setTabChangesFocus(true);
    edNote_->setPlainText(qt::toQString(logic.note()));
    // Room for three lines of text and 12 pixels more: a line spacing of 16 gives 60.
    edNote_->setFixedHeight(edNote_->fontMetrics().lineSpacing() * 3 + 12);
    qt::limitUtf8Bytes(edNote_, AddQualsEditor::noteBytes());

    bbOK_ = new QPushButton(tr("Save"), this);
    bbOK_->setObjectName(QStringLiteral("bbOK"));
    bbOK_->setDefault(true);
    bbOK_->setToolTip(tr("Save changes and close this form"));
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("bbCancel"));
    cancel->setToolTip(tr("Close form without saving changes"));

    // Qt emits activated only for a choice by the user, not when code sets the index, so filling a
    // list does not call back into the logic. The index counts through academicYears(), whose
    // order the list must keep.
    connect(cbAcadYear_, &QComboBox::activated, this, [this](int index) {
        logic_.cbAcadYearChange(index);
        // Read after the change has been passed on, because the NC year depends on the academic
        // year chosen.
        lblNcYear_->setText(qt::toQString(logic_.ncYear()));
    });
    connect(cbQualType_, &QComboBox::activated, this,
            [this] { logic_.setQualType(cbQualType_->currentText().toStdString()); });
    connect(cbNQFLevel_, &QComboBox::activated, this,
            [this] { logic_.setNqfLevel(cbNQFLevel_->currentText().toStdString()); });
    // Connected after the starting text was put in, so loading the note does not count as typing.
    connect(edNote_, &QPlainTextEdit::textChanged, this,
            [this] { logic_.setNote(edNote_->toPlainText().toStdString()); });
    // The handler uses edited_, which is set only at the end of the constructor; no click can
    // arrive before then. If no new type was made, the list and the choice stay as they are.
    connect(sbNewUserQualType_, &QToolButton::clicked, this, [this] {
        if (!logic_.sbNewUserQualTypeClick()) return;
        fillTypes();
        // The new type is chosen for the qualification: the user's choice, like one from the list.
        edited_->markEdited();
    });
    connect(bbOK_, &QPushButton::clicked, this, &TfmAddQualsEditor::accept);
    connect(cancel, &QPushButton::clicked, this, &TfmAddQualsEditor::reject);

    auto *type = new QHBoxLayout;
    type->addWidget(cbQualType_, 1);
    type->addWidget(sbNewUserQualType_);
    auto *form = new QFormLayout;
    form->addRow(tr("Academic year achieved"), cbAcadYear_);
    form->addRow(tr("NC Year when achieved"), lblNcYear_);
    form->addRow(tr("Qualification type"), type);
    form->addRow(tr("NQF level"), cbNQFLevel_);
    form->addRow(tr("Details of qualification"), edNote_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bbOK_);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    cbQualType_->setMinimumWidth(cbQualType_->fontMetrics().averageCharWidth() * 30);
    // The height comes from sizeHint, so the layouts must be complete by now.
    resize(520, sizeHint().height());
    // Made last, once the inputs exist and hold their starting values.
    edited_ = new qt::EditedInputs(this);
}

void TfmAddQualsEditor::fillTypes() {
    // Clearing also drops the selection, so the type held by the logic is looked up and chosen
    // again afterwards.
    cbQualType_->clear();
    for (const std::string &item : logic_.qualificationTypes()) cbQualType_->addItem(qt::toQString(item));
    cbQualType_->setCurrentIndex(cbQualType_->findText(qt::toQString(logic_.qualType()), Qt::MatchExactly));
}

// None gives a null pointer, which accept takes as leaving the focus where it is.
QWidget *TfmAddQualsEditor::control(AddQualsEditor::Control c) const {
    switch (c) {
    case AddQualsEditor::Control::AcadYear: return cbAcadYear_;
    case AddQualsEditor::Control::QualType: return cbQualType_;
    case AddQualsEditor::Control::NqfLevel: return cbNQFLevel_;
    case AddQualsEditor::Control::Note: return edNote_;
    case AddQualsEditor::Control::None: break;
    }
    return nullptr;
}

void TfmAddQualsEditor::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!logic_.placed()) return;
    // The frame's size is used so that title bar and borders count in the centring. A dialog 520
    // wide over a grid at 100 and 600 wide goes to 100 + 80 / 2 = 140.
    const ScreenPoint at = logic_.position(frameGeometry().width(), frameGeometry().height());
    move(at.left, at.top);
}

void TfmAddQualsEditor::accept() {
    if (logic_.bbOKClick())
        QDialog::accept();
    else if (QWidget *w = control(logic_.focusControl()))
        w->setFocus();
}

// Cancel, Escape and the close box: a qualification entered is not thrown away unasked.
void TfmAddQualsEditor::reject() {
    // The callback saves through accept, so saving from the closing question meets the same checks
    // as the Save button.
    if (!edited_->mayClose(logic_.userInterface(), [this] { accept(); })) return;
    QDialog::reject();
}

bool runAddQualsEditor(AddQualsEditor &logic) {
    // With no active window the parent is null and the dialog stands alone. The logic object is
    // only referred to and must outlive the dialog.
    TfmAddQualsEditor dialog(logic, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace tarlo::pupils
