/*
 * Copies an item's source data into plain texts and lists them in a form of read-only line edits;
 * nothing is written back to the item.
 */
#include "pupils/evidence/TfmSourceFileDetails.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/base/Format.h"
#include "pupils/evidence/EvidenceItem.h"

namespace tarlo::pupils::evidence {

// Filled by position: all five members are QString, so a swapped pair would still compile. The
// order must follow SourceFileDetails.
SourceFileDetails sourceFileDetailsOf(const EvidenceItem &item, const QString &typeOfFile) {
    return {QString::fromStdString(item.sourceName), QString::fromStdString(item.sourceFolder), typeOfFile,
            QString::fromStdString(item.sourceStamp), QString::fromStdString(core::ukDateText(item.imported))};
}

TfmSourceFileDetails::TfmSourceFileDetails(const QString &caption, const SourceFileDetails &details, QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("fmSourceFileDetails"));
    setProperty("helpContext", 5180);
    setWindowTitle(caption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // The row order is also the index for field(): 0 is the file name, 4 the import day. fields_
    // holds five pointers, so a further row needs a larger array.
    const struct {
        const char *label, *name;
        const QString &value;
    } rows[] = {{"File name", "edFileName", details.fileName},
                {"Imported from", "edImportedFrom", details.importedFrom},
                {"Type of file", "edTypeOfFile", details.typeOfFile},
                {"Time stamp", "edTimeStamp", details.timeStamp},
                {"Imported on", "edImportedOn", details.importedOn}};
    int i = 0;
    for (const auto &r : rows) {
        auto *ed = new QLineEdit(r.value);
        ed->setObjectName(QString::fromLatin1(r.name));
        ed->setReadOnly(true);
        ed->setMinimumWidth(360);
        QPalette pal = ed->palette();
        pal.setColor(QPalette::Text, Qt::blue);
        ed->setPalette(pal);
        // Shows the start of a text longer than the field, such as a deep folder path.
        ed->setCursorPosition(0);
        form->addRow(QString::fromLatin1(r.label), ed);
        fields_[i++] = ed;
    }
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Close"));
    // The Close button has the reject role, so the box emits rejected for it.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

}  // namespace tarlo::pupils::evidence
