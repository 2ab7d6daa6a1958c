#pragma once
// "Confirmation": asks whether to start a manual update. A window of its own, kept above the
// browser the manual route has just opened.

#include <QDialog>

class QLabel;

namespace tarlo::update {

class TfmConfirmManualUpdate : public QDialog {
public:
    explicit TfmConfirmManualUpdate(const QString &text);
    QLabel *label() const { return Label1_; }

    // Shows the window modally; true for Yes.
    static bool ask(const QString &text);

private:
    QLabel *Label1_;
};

}  // namespace tarlo::update
