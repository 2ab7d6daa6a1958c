#pragma once
// `TfmAuditHistory`: the change history of one value of one pupil, newest first, in a small grid
// beside the value the user pointed at. A double-click closes it. AuditHistoryGrid has the
// rows, colours and size; this form shows them.

#include <memory>

#include <QDialog>

#include "audithistory/AuditHistoryLogic.h"

class QLabel;
class QTableView;
class QTimer;

namespace tarlo::audithistory {

class TfmAuditHistory : public QDialog {
    Q_OBJECT
public:
    // `timer` drives the cell hint; null: a real 2500 ms timer.
    TfmAuditHistory(const AuditHistoryRequest &request, const AuditHistoryLookups &lookups, QWidget *parent = nullptr,
                    std::unique_ptr<HintTimer> timer = nullptr);
    ~TfmAuditHistory() override;

    const AuditHistoryGrid &grid() const { return grid_; }
    QTableView *stringGrid() const { return view_; }
    CellHint &cellHint() { return *hint_; }
    // The hint window over a cell (hidden when there is none).
    QLabel *hintWindow() const { return hintWindow_; }

    // Places the window as the caller asked, on the screen it will show on.
    void placeWindow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showHint();

    AuditHistoryGrid grid_;
    AuditHistoryRequest request_;
    std::unique_ptr<HintTimer> timer_;
    std::unique_ptr<CellHint> hint_;
    QTableView *view_ = nullptr;
    QLabel *hintWindow_ = nullptr;
};

}  // namespace tarlo::audithistory
