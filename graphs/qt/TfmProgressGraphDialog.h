#pragma once
// "Set options for 'progress' graphs...": the years, colours and legend titles of a progress
// graph, the axis scale, the aspect or subject range and expected progress. A view of
// ProgressGraphOptions, which holds every choice and its checks.

#include <array>

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::graphs {
class ProgressGraphOptions;
struct ProgressYearRow;
}  // namespace tarlo::graphs

namespace tarlo::graphs::qt {

class TfmProgressGraphDialog : public QDialog {
    Q_OBJECT
public:
    TfmProgressGraphDialog(ProgressGraphOptions &options, ui::UserInterface &ui, QWidget *parent = nullptr);

    // Shows the dialog modally for a printed graph or for the per-pupil window (the options'
    // ProgressDialogForReport and ProgressDialogShowsDisplay say which); true on OK.
    bool execute();

    // The controls of one year row, named after the slot ("Minus1", "ThisYear", "Plus1" ...).
    struct Row {
        QLabel *label = nullptr;
        QCheckBox *active = nullptr;
        QPushButton *colour = nullptr;
        QLineEdit *title = nullptr;
        ProgressYearRow *model = nullptr;
    };

protected:
    void showEvent(QShowEvent *event) override;

private:
    void load();
    void store();
    void applyShown();
    void confirmClicked();
    void setColourBox(QPushButton *box, unsigned colour);

    ProgressGraphOptions &options_;
    ui::UserInterface &ui_;
    QCheckBox *chkProgress_ = nullptr;
    QGroupBox *gbGraphOptions_ = nullptr, *gbScaleOptions_ = nullptr, *gbDisplayOption_ = nullptr;
    QRadioButton *rbDefaultGraph_ = nullptr, *rbCustomGraph_ = nullptr, *rbFixed_ = nullptr, *rbScaled_ = nullptr;
    QWidget *paCustom_ = nullptr;
    QComboBox *cbDisplayPGraph_ = nullptr;
    QPushButton *btReset_ = nullptr, *bbReport_ = nullptr, *bbBack_ = nullptr, *bbOK_ = nullptr;
    std::array<Row, 19> rows_;  // Minus16 .. Minus1, ThisYear, Plus1, Plus2
};

}  // namespace tarlo::graphs::qt
