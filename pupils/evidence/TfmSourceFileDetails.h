#pragma once
// `TfmSourceFileDetails`: where an item of evidence came from - its file name, folder, type,
// time stamp and the day it was added - in read-only blue fields, with a Close button.

#include <QDialog>

class QLineEdit;

namespace tarlo::pupils::evidence {

struct EvidenceItem;

struct SourceFileDetails {
    QString fileName;      // SRC_FNAME
    QString importedFrom;  // SRC_FPATH
    QString typeOfFile;    // the evidence form's type text
    QString timeStamp;     // SRC_FSTAMP
    QString importedOn;    // IMPORTED, dd/MM/yyyy
};

// The item's details with the type text given.
SourceFileDetails sourceFileDetailsOf(const EvidenceItem &item, const QString &typeOfFile);

class TfmSourceFileDetails : public QDialog {
    Q_OBJECT
public:
    // Captioned "Source file details for '<summary>'" by the evidence form.
    TfmSourceFileDetails(const QString &caption, const SourceFileDetails &details, QWidget *parent = nullptr);

    QLineEdit *field(int index) const { return fields_[index]; }

private:
    QLineEdit *fields_[5] = {};
};

}  // namespace tarlo::pupils::evidence
