/*
 * Asks how a mapping set is to be saved and passes the answer to SaveTransform. Two radio buttons
 * choose the page shown: one takes a new name and description, the other shows the active set's
 * name with its description to edit. Save reads the fields of the chosen option and closes the
 * dialog when the logic reports success. The outcome stays in the caller's SaveTransform, held
 * here by reference, so it must outlive the dialog.
 */
#include "import/assessment/TfmSaveTransform.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "platform/qt/EditedInputs.h"
#include "platform/qt/QtText.h"

namespace tarlo::imports::assessment {

using qt::toQString;
using qt::toStdString;

TfmSaveTransform::TfmSaveTransform(SaveTransform &logic, ui::UserInterface &ui, int helpContext, QWidget *parent)
    : QDialog(parent), logic_(logic), ui_(ui), help_(helpContext) {
    setObjectName("fmSaveTransform");
    setWindowTitle(toQString(logic_.caption()));
    setProperty("helpContext", helpContext);
    auto *layout = new QVBoxLayout(this);
    gbSave = new QGroupBox(toQString(logic_.caption()), this);
    auto *options = new QVBoxLayout(gbSave);
    rbSaveNew = new QRadioButton("Save As &New Mapping Set", gbSave);
    rbSaveModifications = new QRadioButton("Save &Modifications to Mapping Set", gbSave);
    options->addWidget(rbSaveNew);
    options->addWidget(rbSaveModifications);
    layout->addWidget(gbSave);

    pages = new QStackedWidget(this);
    auto *newPage = new QWidget(pages);
    auto *newForm = new QFormLayout(newPage);
    edName = new QLineEdit(newPage);
    edName->setObjectName("edName");
    edName->setMaxLength(20);
    edDescription = new QLineEdit(newPage);
    edDescription->setObjectName("edDescription");
    edDescription->setMaxLength(255);
    newForm->addRow("Name:", edName);
    newForm->addRow("Description:", edDescription);
    pages->addWidget(newPage);
    auto *modPage = new QWidget(pages);
    auto *modForm = new QFormLayout(modPage);
    lblActiveName = new QLabel(toQString(logic_.activeName()), modPage);
    edActiveDescription = new QLineEdit(toQString(logic_.activeDescription()), modPage);
    edActiveDescription->setObjectName("edActiveDescription");
    // The text is already in the field here, so a stored description longer than 255 characters is
    // cut as the dialog is built.
    edActiveDescription->setMaxLength(255);
    modForm->addRow("Mapping set:", lblActiveName);
    modForm->addRow("Description:", edActiveDescription);
    pages->addWidget(modPage);
    layout->addWidget(pages);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnSave = new QPushButton("&Save", this);
    btnSave->setObjectName("btnSave");
    btnSave->setDefault(true);
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    rbSaveNew->setChecked(true);
    rbSaveModifications->setEnabled(logic_.modificationsEnabled());
    // Watching one button is enough: the two share a parent and exclude each other, so choosing
    // modifications switches rbSaveNew off and brings up page 1. A stacked widget starts on page
    // 0, so the tick set above needs no signal.
    connect(rbSaveNew, &QRadioButton::toggled, this, [this](bool on) { pages->setCurrentIndex(on ? 0 : 1); });
    connect(btnSave, &QPushButton::clicked, this, &TfmSaveTransform::save);
    connect(btnCancel, &QPushButton::clicked, this, &TfmSaveTransform::reject);
    logic_.FormShow();
    resize(460, 240);
    // Made last, when the fields hold their starting text; reject() uses it without a null check.
    edited_ = new qt::EditedInputs(this);
}

// When the logic returns false the dialog stays open with the typed text in place.
void TfmSaveTransform::save() {
    const bool done = rbSaveNew->isChecked()
                          ? logic_.saveNew(ui_, toStdString(edName->text()), toStdString(edDescription->text()), help_)
                          : logic_.saveModifications(ui_, toStdString(edActiveDescription->text()), help_);
    if (done) accept();
}

void TfmSaveTransform::reject() {
    if (!edited_->mayClose(ui_, [this] { save(); })) return;
    QDialog::reject();
}

// Accepted alone is not enough: the logic must also hold a result other than Cancelled.
bool showSaveTransform(SaveTransform &logic, ui::UserInterface &ui, int helpContext, QWidget *parent) {
    TfmSaveTransform dialog(logic, ui, helpContext, parent);
    return dialog.exec() == QDialog::Accepted && logic.result() != SaveTransform::Result::Cancelled;
}

}  // namespace tarlo::imports::assessment
