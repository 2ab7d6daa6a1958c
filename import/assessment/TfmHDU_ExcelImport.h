#pragma once
// `TfmHDU_ExcelImport`: the Excel/CSV import wizard's window. One page per stage on a stacked
// widget (the heading-row and first-data-row stages share the sheet page); every control calls
// ExcelImportWizard and the window then shows the wizard's state again.

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

#include "import/assessment/ExcelImportWizard.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QTableWidget;

namespace tarlo::imports::assessment {

class ImportGridModel;

class TfmHDU_ExcelImport : public QDialog {
    Q_OBJECT
public:
    // `askSave` asks how to save the stage's mapping set (true: saved as the logic says); empty:
    // the save dialog TfmSaveTransform.
    using AskSave = std::function<bool(SaveTransform &)>;
    explicit TfmHDU_ExcelImport(ExcelImportWizard &wizard, AskSave askSave = {}, QWidget *parent = nullptr);
    ~TfmHDU_ExcelImport() override;

    ExcelImportWizard &wizard() { return wizard_; }
    // Shows the wizard's state again (after a call made from outside the window).
    void refresh();

    QLabel *lblImportDescription = nullptr;
    QLabel *lblStage = nullptr;
    QStackedWidget *pages = nullptr;
    QPushButton *btnOpenImportFile = nullptr;
    QGroupBox *gbFieldSet = nullptr;
    QComboBox *cbImportTransform = nullptr;
    QLabel *lblFieldSetDescription = nullptr;
    QGroupBox *gbOptions = nullptr;
    QComboBox *YearSelector = nullptr;
    QButtonGroup *rgImportType = nullptr;
    QTabWidget *PgCtlStrGrid = nullptr;
    QTableWidget *IxItemListEditorFieldMapping = nullptr;
    QListWidget *lbAvailableColumns = nullptr;
    QTableWidget *IxItemListEditorValueMapping = nullptr;
    QListWidget *lbScores = nullptr;
    QButtonGroup *rgValueType = nullptr;
    QGroupBox *gbValueSet = nullptr;
    QComboBox *cbImportValueMapping = nullptr;
    QPushButton *bbtnApplyValueTransform = nullptr;
    QLabel *lblComplete = nullptr;
    QLabel *lblFieldStatus = nullptr;
    QLabel *lblValueStatus = nullptr;
    QPushButton *bbtnSave = nullptr;
    QPushButton *acGoBackAStage = nullptr;
    QPushButton *acGoNextStage = nullptr;

private:
    QWidget *filePage();
    QWidget *sheetPage();
    QWidget *columnPage();
    QWidget *valuePage();
    QWidget *completePage();
    void rebuildGrids();
    void showGridRowLabels();
    void fillColumnMapping();
    void fillValueMapping();
    void afterCall();

    ExcelImportWizard &wizard_;
    AskSave askSave_;
    std::vector<ImportGridModel *> models_;
    std::vector<QTableView *> views_;
    const void *shownGrids_ = nullptr;
    std::size_t shownGridCount_ = 0;
    bool filling_ = false;
};

}  // namespace tarlo::imports::assessment
