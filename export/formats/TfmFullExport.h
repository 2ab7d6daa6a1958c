#pragma once
// `TfmFullExport` ("Excel export file creation"): the instructions, the export options, the
// years to export with "Select all" and "Deselect all", the output file with "Save as ...", and
// Export (enabled once a file is chosen) and Cancel. FullExport does the work.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tarlo::exports {

class FullExport;

class TfmFullExport : public QDialog {
public:
    // Runs FormCreate and FormShow of the logic.
    explicit TfmFullExport(FullExport &logic, QWidget *parent = nullptr);

private:
    void showLogic();
    void takeChoices();

    FullExport &logic_;
    QCheckBox *cbAverages_ = nullptr;
    QCheckBox *cbTargets1_ = nullptr;
    QCheckBox *cbTargets2_ = nullptr;
    QCheckBox *cbPLevels_ = nullptr;
    QCheckBox *cbScores_ = nullptr;
    QListWidget *years_ = nullptr;
    QLineEdit *edFilename_ = nullptr;
    QPushButton *export_ = nullptr;
};

}  // namespace tarlo::exports
