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

namespace tarlo::imports::assessment {

class TfmBSquaredDialog : public QDialog {
    Q_OBJECT
public:
    // `source` is "B Squared" or "BAREonline"; the caller holds ExternalData.dbf open.
    TfmBSquaredDialog(ExternalSourceParts parts, core::TableComponent &externalData, std::string source,
                      QWidget *parent = nullptr);

    std::vector<QCheckBox *> boxes;
    QPushButton *btSave = nullptr;
    QPushButton *btCancel = nullptr;

private:
    ExternalSourceParts parts_;
    core::TableComponent &table_;
    std::string row_;
    std::vector<AspectBox> fields_;
};

}  // namespace tarlo::imports::assessment
