#pragma once
// `TfmHDU_ExcelImport`: the Excel/CSV import wizard's window. One page per stage on the mapping
// wizards' frame (the heading-row and first-data-row stages share the sheet page); every control
// calls ExcelImportWizard and the window then shows the wizard's state again.

#include <memory>
#include <vector>

#include "import/assessment/ExcelImportWizard.h"
#include "import/assessment/MappingImportWindow.h"

class QGroupBox;
class QTabWidget;
class QTableView;

namespace tarlo::imports::assessment {

class ImportGridModel;

class TfmHDU_ExcelImport : public MappingImportWindow {
    Q_OBJECT
public:
    explicit TfmHDU_ExcelImport(ExcelImportWizard &wizard, AskSave askSave = {}, QWidget *parent = nullptr);
    ~TfmHDU_ExcelImport() override;

    ExcelImportWizard &wizard() { return wizard_; }

    QPushButton *btnOpenImportFile = nullptr;
    QGroupBox *gbFieldSet = nullptr;
    QComboBox *cbImportTransform = nullptr;
    QLabel *lblFieldSetDescription = nullptr;
    QGroupBox *gbOptions = nullptr;
    QTabWidget *PgCtlStrGrid = nullptr;
    QTableWidget *IxItemListEditorFieldMapping = nullptr;
    QListWidget *lbAvailableColumns = nullptr;
    QTableWidget *IxItemListEditorValueMapping = nullptr;
    QListWidget *lbScores = nullptr;
    QButtonGroup *rgValueType = nullptr;
    QGroupBox *gbValueSet = nullptr;
    QComboBox *cbImportValueMapping = nullptr;
    QPushButton *bbtnApplyValueTransform = nullptr;

private:
    QWidget *filePage();
    QWidget *sheetPage();
    QWidget *columnPage();
    QWidget *valuePage();
    void rebuildGrids();
    void showGridRowLabels();
    void fillColumnMapping();
    void fillValueMapping();
    void showPages() override;
    void placeFocus() override;

    ExcelImportWizard &wizard_;
    std::vector<ImportGridModel *> models_;
    std::vector<QTableView *> views_;
    const void *shownGrids_ = nullptr;
    std::size_t shownGridCount_ = 0;
};

}  // namespace tarlo::imports::assessment
