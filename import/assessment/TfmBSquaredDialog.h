#pragma once
// `TfmBSquaredDialog`: the aspects to import from B Squared, and configured for BAREonline the
// dialog `TfmBareOnlineDialog`: one box per aspect the source can supply, grouped, bound to the
// source's row of ExternalData.dbf; Save stores the boxes (columns without a box keep their values)
// and rebuilds the linked lists, Cancel stores nothing.

#include <string>
#include <vector>

#include <QDialog>

#include "import/assessment/ExternalSources.h"

class QCheckBox;
class QPushButton;

namespace tarlo::qt {
class EditedInputs;
}

namespace tarlo::imports::assessment {

class TfmBSquaredDialog : public QDialog {
    Q_OBJECT
public:
    // `source` is "B Squared" or "BAREonline"; the caller holds ExternalData.dbf open. `ui` asks
    // before ticks changed are thrown away.
    TfmBSquaredDialog(ExternalSourceParts parts, core::TableComponent &externalData, std::string source,
                      ui::UserInterface &ui, QWidget *parent = nullptr);

    std::vector<QCheckBox *> boxes;
    QPushButton *btSave = nullptr;
    QPushButton *btCancel = nullptr;

    // Cancel, Escape and the close box: boxes ticked or unticked are not thrown away unasked.
    void reject() override;

private:
    void save();

    ExternalSourceParts parts_;
    ui::UserInterface &ui_;
    core::TableComponent &table_;
    std::string row_;
    std::vector<AspectBox> fields_;
    qt::EditedInputs *edited_ = nullptr;
};

}  // namespace tarlo::imports::assessment
