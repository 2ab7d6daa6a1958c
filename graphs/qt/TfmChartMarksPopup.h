#pragma once
// The pupils behind a chart mark as a list beside the mark: a double-click shows the pupil in the
// per-pupil window, the right button opens the menu (view, edit, the calling window's band
// reports). ChartMarksPopup decides what it shows; this class lays it out and places it.

#include <QDialog>
#include <QPoint>

#include "graphs/kinds/ChartMarksPopup.h"

class QAction;
class QListWidget;
class QMenu;

namespace tarlo::graphs::qt {

class TfmChartMarksPopup : public QDialog {
    Q_OBJECT
public:
    TfmChartMarksPopup(ChartMarksPopup &logic, QWidget *parent = nullptr);

    // FormShow: fills the list and places it with its top left at `at` (beside the mark).
    void prepare(QPoint at);

    QListWidget *listBox() const { return ListBox1_; }
    // The menu as a right-click on `row` would open it (not shown).
    QMenu *menuFor(int row);
    QAction *displayAction() const { return acDisplay_; }
    QAction *editAction() const { return acEditHistoric_; }

    void miDisplayClick();
    void miEditHistoricClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void syncSelection();

    ChartMarksPopup &logic_;
    QListWidget *ListBox1_ = nullptr;
    QMenu *PopupActionBarEx1_ = nullptr;
    QAction *acDisplay_ = nullptr;
    QAction *acEditHistoric_ = nullptr;
};

// What a caller hands over to show the list of one mark.
struct ChartMarksRequest {
    std::string caption;
    ChartMarksFields fields;
    DrillDownCallerTexts texts;
    std::vector<PopupReportItem> reports;
};

// Shows the list modally beside the mouse; returns whether pupil data were changed from it.
bool showChartMarksPopup(const ChartMarksParts &parts, ui::UserInterface &ui, ChartMarksRequest request,
                         const PupilDataOpener &opener, QWidget *parent);

}  // namespace tarlo::graphs::qt
