#pragma once
// The per-pupil window: the left panel with the pupil list, the tool bar (Save, Cancel, Close, the
// two pages and the go-to list), the header and needs panels, the "Data" tabs with
// their frames and the "Graphs and reports" pages. Data2 decides what it shows; this class only
// lays it out and passes the user's clicks and keys on.

#include <memory>

#include <QDialog>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QTimer>

#include "pupils/Data2.h"

class QAction;
class QComboBox;
class QLabel;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QToolBar;

namespace tarlo::pupils {

// Timer1 as a QTimer.
class QtResyncTimer : public ResyncTimer {
public:
    explicit QtResyncTimer(std::function<void()> tick);
    void start(int intervalMs) override { timer_.start(intervalMs); }
    void stop() override { timer_.stop(); }
    bool active() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

// Where the window goes on a screen (`screen` whole, `workArea` without the panels) when the window
// system adds `frame` around it: its usual size where that fits, else the whole work area.
QRect pupilWindowPlace(const QRect &screen, const QRect &workArea, const QMargins &frame, const QSize &usual);

class TfmData2 : public QDialog, private Data2View {
    Q_OBJECT
public:
    TfmData2(PupilWindowData data, ui::UserInterface &ui, PupilWindowParts parts, core::PupilDataHandlers *handlers,
             QWidget *parent = nullptr);
    ~TfmData2() override;

    Data2 &logic() { return *logic_; }
    // Shows the window modally with the opener's modes; returns when it has closed.
    void showModal(const PupilWindowModes &modes);
    // Prepares the window with the modes and shows it without waiting (tests, screenshots).
    void showWithModes(const PupilWindowModes &modes);

    QTabBar *dataTabs() const { return tcPupilData_; }
    QTabBar *graphTabs() const { return graphTabs_; }
    QComboBox *goToCombo() const { return cbTabPage_; }
    QAction *saveAction() const { return acPupilsPost_; }
    QAction *cancelAction() const { return acPupilsCancel_; }
    QAction *closeAction() const { return acClose_; }
    QAction *showGraphsAction() const { return acShowGraphs_; }
    QLabel *yearHeading() const { return lblYearHdg_; }
    QStackedWidget *dataPages() const { return dataStack_; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void build();
    void place();
    void sync();
    void freezePainting(bool frozen) override;
    void stateChanged() override { sync(); }

    ui::UserInterface &ui_;
    QtResyncTimer timer_;
    std::unique_ptr<Data2> logic_;
    bool syncing_ = false;

    QSplitter *splitter_ = nullptr;
    QWidget *paPanelLeft_ = nullptr;
    QToolBar *ActionToolBarMain_ = nullptr;
    QAction *acPupilsPost_ = nullptr;
    QAction *acPupilsCancel_ = nullptr;
    QAction *acClose_ = nullptr;
    QAction *acShowData_ = nullptr;
    QAction *acShowGraphs_ = nullptr;
    QComboBox *cbTabPage_ = nullptr;
    QStackedWidget *PageControlMain_ = nullptr;
    QTabBar *tcPupilData_ = nullptr;
    QLabel *lblYearHdg_ = nullptr;
    QStackedWidget *dataStack_ = nullptr;
    QLabel *lblNoHistoricDataToShow_ = nullptr;
    QLabel *lblPupilBelowKS4_ = nullptr;
    QWidget *emptyPage_ = nullptr;
    QTabBar *graphTabs_ = nullptr;
    QStackedWidget *graphStack_ = nullptr;
    QWidget *graphEmpty_ = nullptr;
};

}  // namespace tarlo::pupils
