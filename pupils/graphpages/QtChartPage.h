#pragma once
// One chart page of the per-pupil window's "Graphs and reports": a tool bar with the page's
// actions and its "Basis need" combo, the title, basis line and note over the chart, the chart
// itself with its right-click and double-click menus, and a pop-up menu with the same actions.
// ChartPage holds the state; this frame shows it and passes the user's choices on.

#include <memory>

#include <QWidget>

#include "graphs/qt/GraphDialogActions.h"
#include "pupils/PupilFrame.h"
#include "pupils/graphpages/ChartPages.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QToolBar;

namespace tarlo::graphs::qt {
class ChartView;
}

namespace tarlo::pupils {

class QtChartPage : public QWidget, public PupilFrame {
    Q_OBJECT
public:
    // `customize` shows the progress graphs' options (the progress pages' Customize).
    QtChartPage(GraphPagesShared &shared, ChartPageKind kind, graphs::qt::ProgressOptionsDialog customize,
                QWidget *parent = nullptr);
    ~QtChartPage() override;

    ChartPage &logic() { return logic_; }
    graphs::qt::ChartView *chartView() const { return view_; }
    QMenu *popupMenu() const { return popup_; }
    // An action of the page by its name ("acResults", "acFixed", "acPrint" ...); null when the page
    // has none.
    QAction *action(const QString &name) const;
    QComboBox *displayCombo() const { return display_; }
    QComboBox *subjectCombo() const { return subject_; }
    QLabel *titleLabel() const { return title_; }
    QLabel *basisLabel() const { return basis_; }
    QLabel *noteLabel() const { return note_; }
    // The click menu of a bar or point, as a right click builds it (tests open it without a mouse).
    QMenu *clickMenu(int series, int index);

    // Every page of the family draws again, as the shared options changed.
    void redraw();

    // PupilFrame
    void initialise(PupilWindowHost &host) override;
    void prepare(const PupilWindowModes &modes) override;
    void showTab(int tab, YearPage page) override;
    void refresh() override;
    void release() override;
    QWidget *widget() override { return this; }

private:
    void build();
    void syncActions();
    void printOrSave(reports::PupilOutputAction action);
    void fillBasisCombo();
    QAction *addAction(const char *name, const char *caption, const char *hint, bool checkable);

    ChartPage logic_;
    graphs::qt::ProgressOptionsDialog customize_;
    PupilWindowHost *host_ = nullptr;
    QToolBar *toolBar_ = nullptr;
    QComboBox *basisCombo_ = nullptr;
    QComboBox *display_ = nullptr;
    QComboBox *subject_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *basis_ = nullptr;
    QLabel *note_ = nullptr;
    graphs::qt::ChartView *view_ = nullptr;
    QMenu *popup_ = nullptr;
    QMenu *click_ = nullptr;
    bool syncing_ = false;
    bool shown_ = false;
};

}  // namespace tarlo::pupils
