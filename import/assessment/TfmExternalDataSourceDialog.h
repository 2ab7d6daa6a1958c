#pragma once
// `TfmExternalDataSourceDialog`: the offer to make an outside tool the definitive source of
// results, or to import from it once; what Next does is ExternalDataSourceDialog's.

#include <functional>

#include <QDialog>

#include "import/assessment/ExternalSources.h"

class QRadioButton;
class QPushButton;

namespace tarlo::imports::assessment {

class TfmExternalDataSourceDialog : public QDialog {
    Q_OBJECT
public:
    // `next` stores the choice (the caller holds the settings open).
    TfmExternalDataSourceDialog(ExternalDataSourceDialog &logic, std::function<void()> next, QWidget *parent = nullptr);

    QRadioButton *rbOneOff = nullptr;
    QRadioButton *rbDefinitive = nullptr;
    QPushButton *btNext = nullptr;
    QPushButton *btCancel = nullptr;

private:
    ExternalDataSourceDialog &logic_;
};

}  // namespace tarlo::imports::assessment
