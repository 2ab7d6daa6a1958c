#pragma once
// `TfmAM7Import`: the AM7 import wizard's window, one page per stage on the mapping wizards'
// frame; every control calls Am7ImportWizard and the window then shows the wizard's state again.

#include "import/assessment/Am7ImportWizard.h"
#include "import/assessment/MappingImportWindow.h"

class QGroupBox;
class QLineEdit;
class QRadioButton;

namespace tarlo::components {
class DateBox;
}

namespace tarlo::imports::assessment {

class TfmAM7Import : public MappingImportWindow {
    Q_OBJECT
public:
    explicit TfmAM7Import(Am7ImportWizard &wizard, AskSave askSave = {}, QWidget *parent = nullptr);

    QPushButton *btnOpenImportFile = nullptr;
    QLabel *lblFileName = nullptr;
    QLabel *memHeader = nullptr;
    QGroupBox *gbFieldSet = nullptr;
    QComboBox *cbImportTransform = nullptr;
    QRadioButton *rbResultSet = nullptr;
    QRadioButton *rbDateRange = nullptr;
    QComboBox *cbResultSets = nullptr;
    components::DateBox *dtAfter = nullptr;
    components::DateBox *dtBefore = nullptr;
    QLabel *lblRecords = nullptr;
    QLabel *memHeaderCopy = nullptr;
    QTableWidget *IxItemListEditorFieldMapping = nullptr;
    QListWidget *lbAvailableAspects = nullptr;
    QTableWidget *IxItemListEditorValueMapping = nullptr;
    QListWidget *lbScores = nullptr;
    QComboBox *cbImportValueMapping = nullptr;
    QPushButton *bbtnApplyValueTransform = nullptr;

private:
    QWidget *filePage();
    QWidget *optionsPage();
    QWidget *aspectPage();
    QWidget *valuePage();
    void showPages() override;
    void placeFocus() override;

    Am7ImportWizard &wizard_;
};

}  // namespace tarlo::imports::assessment
