#pragma once
// `TfmAM7Import`: the AM7 import wizard's window, one page per stage on a stacked widget; every
// control calls Am7ImportWizard and the window then shows the wizard's state again.

#include <QDialog>

#include <functional>

#include "import/assessment/Am7ImportWizard.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;

namespace tarlo::imports::assessment {

class TfmAM7Import : public QDialog {
    Q_OBJECT
public:
    using AskSave = std::function<bool(SaveTransform &)>;
    explicit TfmAM7Import(Am7ImportWizard &wizard, AskSave askSave = {}, QWidget *parent = nullptr);

    void refresh();

    QLabel *lblImportDescription = nullptr;
    QLabel *lblStage = nullptr;
    QStackedWidget *pages = nullptr;
    QPushButton *btnOpenImportFile = nullptr;
    QLabel *lblFileName = nullptr;
    QLabel *memHeader = nullptr;
    QGroupBox *gbFieldSet = nullptr;
    QComboBox *cbImportTransform = nullptr;
    QComboBox *YearSelector = nullptr;
    QButtonGroup *rgImportType = nullptr;
    QRadioButton *rbResultSet = nullptr;
    QRadioButton *rbDateRange = nullptr;
    QComboBox *cbResultSets = nullptr;
    QLineEdit *dtAfter = nullptr;
    QLineEdit *dtBefore = nullptr;
    QLabel *lblRecords = nullptr;
    QLabel *memHeaderCopy = nullptr;
    QTableWidget *IxItemListEditorFieldMapping = nullptr;
    QListWidget *lbAvailableAspects = nullptr;
    QTableWidget *IxItemListEditorValueMapping = nullptr;
    QListWidget *lbScores = nullptr;
    QComboBox *cbImportValueMapping = nullptr;
    QPushButton *bbtnApplyValueTransform = nullptr;
    QLabel *lblFieldStatus = nullptr;
    QLabel *lblValueStatus = nullptr;
    QPushButton *bbtnSave = nullptr;
    QPushButton *acGoBackAStage = nullptr;
    QPushButton *acGoNextStage = nullptr;

private:
    QWidget *filePage();
    QWidget *optionsPage();
    QWidget *aspectPage();
    QWidget *valuePage();
    QWidget *completePage();
    void afterCall();

    Am7ImportWizard &wizard_;
    AskSave askSave_;
    QLabel *lblComplete_ = nullptr;
    bool filling_ = false;
};

}  // namespace tarlo::imports::assessment
