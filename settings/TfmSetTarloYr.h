#pragma once
// `TfmSetTarloYr`: two explanatory texts and the list of annual releases to run as; what OK does
// is SetTarloYr's.

#include <QDialog>

#include "settings/SetTarloYr.h"

class QComboBox;
class QLabel;

namespace tarlo::settings {

class TfmSetTarloYr : public QDialog {
    Q_OBJECT
public:
    explicit TfmSetTarloYr(SetTarloYr &logic, QWidget *parent = nullptr);

    QComboBox *cbYearSelector() const { return cbYearSelector_; }
    QLabel *lblIntro1() const { return lblIntro1_; }
    QLabel *lblIntro2() const { return lblIntro2_; }

    void accept() override;

private:
    SetTarloYr &logic_;
    QLabel *lblIntro1_ = nullptr;
    QLabel *lblIntro2_ = nullptr;
    QComboBox *cbYearSelector_ = nullptr;
};

}  // namespace tarlo::settings
