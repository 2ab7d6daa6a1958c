/*
 * Puts the pupil list on screen as a QWidget that is also the PupilListPanel the window's logic
 * works with, so the window can lay it out without knowing its controls. TfmData2 adds widget() to
 * its left column, gives it the keyboard focus and passes the paging keys to page(). The choices
 * themselves belong to the logic held inside, while the controls here show its state.
 */
#pragma once
// The left panel of the per-pupil window: the filter (paFilter), the surname search (isSurname),
// the navigator (DBNavigator1) and the list of pupils (tvPupils) over taMinus0, rendering
// PupilListLogic.

#include <memory>

#include <QWidget>

#include "core/components/binding/DataSource.h"
#include "pupils/PupilListLogic.h"
#include "pupils/PupilWindowData.h"

class QComboBox;
class QLabel;
class QListView;
class QToolButton;

namespace tarlo::components {
class CursorTableModel;
class TvtkIncrementalSearch;
}  // namespace tarlo::components

namespace tarlo::pupils {

// QWidget has to stay the first base, because Qt's meta-object compiler expects the QObject side
// of a class first.
class QtPupilListPanel : public QWidget, public PupilListPanel {
    Q_OBJECT
public:
    QtPupilListPanel(const PupilPanelsData &data, ui::UserInterface &ui, QWidget *parent = nullptr);
    ~QtPupilListPanel() override;

    void initialise(PupilListHost &host) override;
    void prepare(const PupilWindowModes &modes) override;
    void start() override;
    void page(PagingKey key) override;
    void release() override;
    QWidget *widget() override { return this; }

    PupilListLogic &logic() { return logic_; }
    QComboBox *filterCombo() const { return cbFilterDescription_; }
    QComboBox *condition1() const { return cbCondition1_; }
    QComboBox *condition2() const { return cbCondition2_; }
    components::TvtkIncrementalSearch *surnameSearch() const { return isSurname_; }
    QListView *pupilList() const { return tvPupils_; }
    QToolButton *navigatorButton(PagingKey key) const;
    // Wide enough for TfmData2's left column: 200 plus its margins of 4 on each side is 208,
    // within the 150 to 235 that column allows.
    QSize sizeHint() const override { return {200, 400}; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    void fillCombo(QComboBox *combo, const std::vector<std::string> &items, int index);
    void placeConditions();

    // Held by reference, like ui_ below, so both must outlive the panel.
    core::TableComponent &taMinus0_;
    ui::UserInterface &ui_;
    PupilListLogic logic_;
    components::DataSource dsPupils_;
    QWidget *paFilter_ = nullptr;
    QComboBox *cbFilterDescription_ = nullptr;
    QComboBox *cbCondition1_ = nullptr;
    QComboBox *cbCondition2_ = nullptr;
    QLabel *lblTo_ = nullptr;
    QLabel *lblFindSurname_ = nullptr;
    components::TvtkIncrementalSearch *isSurname_ = nullptr;
    QWidget *navigator_ = nullptr;
    QToolButton *navFirst_ = nullptr, *navPrior_ = nullptr, *navNext_ = nullptr, *navLast_ = nullptr;
    QListView *tvPupils_ = nullptr;
    components::CursorTableModel *model_ = nullptr;
    bool rendering_ = false;
};

}  // namespace tarlo::pupils
