#pragma once
// `TfmBasicData`: the basic data dialog's window over its logic (BasicData). Each data control
// shows a field of Pupils.dbf or of the current year's editing copy and hands the user's changes
// to the logic; locked controls read blue.

#include <functional>
#include <vector>

#include <QDialog>

#include "pupils/browser/BasicData.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tarlo::pupils {

class TfmBasicData : public QDialog {
    Q_OBJECT
public:
    // `newClass` runs the class dialog in mode "Add" and gives the new class code, empty when
    // cancelled; without one "New class..." is hidden.
    TfmBasicData(BasicData &logic, ui::UserInterface &ui, std::function<std::string()> newClass = {},
                 QWidget *parent = nullptr);
    ~TfmBasicData() override;

    BasicData &logic() const { return logic_; }
    // Re-reads every control from the tables.
    void render();
    QWidget *control(const char *name) const;

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    struct Binding;
    void add(Binding b);
    void outcome(BasicDataOutcome o);
    void run(const std::function<void()> &step);

    BasicData &logic_;
    ui::UserInterface &ui_;
    std::vector<Binding> bindings_;
    bool rendering_ = false;
    bool closing_ = false;
    QLineEdit *edYear_ = nullptr;
    QPushButton *btSave_ = nullptr, *sbAbandon_ = nullptr, *bbClose_ = nullptr, *sbCreateClass_ = nullptr;
    QWidget *navigator_ = nullptr;
    QGroupBox *gbYear_ = nullptr;
};

}  // namespace tarlo::pupils
