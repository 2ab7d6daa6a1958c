#pragma once
// The progress form: a modeless window that stays on top while every other window of the
// program is disabled. It renders the state that ui::Progress keeps.

#include <vector>

#include <QPointer>
#include <QWidget>

#include "core/ui/Progress.h"

class QLabel;
class QProgressBar;

namespace tarlo::qt {

class QtProgressForm : public QWidget, public ui::ProgressView {
    Q_OBJECT
public:
    QtProgressForm();
    ~QtProgressForm() override;

    void progressOpen(const ui::ProgressFormState &state) override;
    void progressRefresh(const ui::ProgressFormState &state) override;
    void progressClose() override;

    QLabel *headingLabel() const { return heading_; }
    QLabel *statusLabel() const { return status_; }
    QProgressBar *bar() const { return bar_; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void apply(const ui::ProgressFormState &state);

    QLabel *heading_;
    QLabel *status_;
    QProgressBar *bar_;
    std::vector<QPointer<QWidget>> disabled_;
    bool open_ = false;
    bool overrideCursor_ = false;
};

}  // namespace tarlo::qt
