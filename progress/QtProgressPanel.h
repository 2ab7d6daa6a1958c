#pragma once
// A report panel of the per-pupil window's "Graphs and reports" page: the header (title, basis
// line, notes, column headings), the rows in a scroll box, a tool bar with Print and Save and the
// "Basis need" combo. One label per item of the panel's logic, named as the item.

#include <QWidget>
#include <functional>
#include <map>
#include <memory>

#include "core/audit/EditCapture.h"
#include "core/audit/TargetEditSession.h"
#include "progress/ProgressPanel.h"
#include "progress/ProgressParts.h"
#include "pupils/PupilFrame.h"
#include "reports/common/PupilReportOutput.h"

class QComboBox;
class QLabel;
class QMenu;
class QScrollArea;
class QToolButton;

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::progress {

class QtProgressPanel : public QWidget, public pupils::PupilFrame {
public:
    QtProgressPanel(const ProgressParts &parts, ui::UserInterface &ui, ProgressView view, QWidget *parent = nullptr);

    ProgressPanel &logic() { return *logic_; }
    QLabel *label(const std::string &name) const;
    QComboBox *basisNeedCombo() const { return basisNeed_; }
    // pmResultsReport or pmTargetsReport: "Go to...", Print and Save.
    QMenu *popupMenu() const { return popup_; }
    // The tool bar's actions, as the buttons run them: the Print/Save family of the window's pages.
    void printClicked();
    void saveClicked();
    // The page's member of the family (its report name, file-name prefix and form).
    reports::PupilOutput output() const;

    // PupilFrame
    void initialise(pupils::PupilWindowHost &host) override;
    void prepare(const pupils::PupilWindowModes &modes) override;
    void showTab(int tab, pupils::YearPage page) override;
    void refresh() override;
    void release() override {}
    QWidget *widget() override { return this; }

private:
    void applyItems();
    void fillBasisNeed();
    void run(reports::PupilOutputAction action);

    ProgressParts parts_;
    ui::UserInterface &ui_;
    ProgressView view_;
    pupils::PupilWindowHost *host_ = nullptr;
    std::unique_ptr<ProgressPanel> logic_;
    core::EditCapture capture_;
    core::TargetEditSession session_{capture_};
    bool filling_ = false;

    QWidget *header_ = nullptr;
    QWidget *rows_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QLabel *title_ = nullptr, *basisLine_ = nullptr, *note_ = nullptr, *unverified_ = nullptr;
    QComboBox *basisNeed_ = nullptr;
    QMenu *popup_ = nullptr;
    std::map<std::string, QLabel *> labels_;  // by lower-case name
};

// The three panels in the window's report slots.
void addProgressPanels(pupils::PupilFrames &frames, const ProgressParts &parts, ui::UserInterface &ui);

}  // namespace tarlo::progress
