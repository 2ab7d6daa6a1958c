#pragma once
// The one analysis window the comparison of progress, value-added, spread of differences, key
// stage transition and percentile windows configure: a tool bar of actions made from a table,
// option boxes bound to the logic's items and handlers, chart views sharing one hint window,
// summary marks with their hints and drill-downs, and the outputs of a printable page. A window
// says what it holds and how its logic is shown (`updateView`); after every action or choice the
// window refreshes: the boxes refilled from the logic (a box the window fills itself never runs
// its handler), then the view.

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <QDialog>
#include <QList>
#include <QString>

#include "graphs/kinds/ChartPageRequest.h"
#include "graphs/model/ChartGeometry.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QToolBar;

namespace tarlo::graphs::qt {

class ChartHintWindow;
class ChartView;

class AnalysisWindow : public QDialog {
    Q_OBJECT
public:
    ~AnalysisWindow() override;

    // The tool bar's action of that object name; null when there is none.
    QAction *action(const QString &name) const;
    // The logic's choices put into the option boxes without running their handlers, then the view.
    void refresh();

protected:
    AnalysisWindow(const char *objectName, const std::string &caption, QWidget *parent);

    // One tool bar entry; an entry without a name is a separator.
    struct ToolAction {
        const char *name = nullptr;
        const char *text = "";
        const char *hint = "";
        bool checkable = false;
    };
    void addToolActions(std::initializer_list<ToolAction> entries);
    QToolBar *toolBar() const { return toolBar_; }
    // `run` when the action is triggered (given its checked state), then the window refreshes.
    void onAction(const char *name, std::function<void(bool)> run);
    void onAction(const char *name, std::function<void()> run);
    // `run` whenever the action is checked or unchecked (by the user or the program), then the
    // window refreshes.
    void onToggled(const char *name, std::function<void(bool)> run);
    // The actions checked one of a group; `checked` to begin with.
    void exclusive(std::initializer_list<const char *> names, const char *checked);
    // Print and Save (with the standard keys) hand the page to `output`; Close closes the window.
    void wireOutputs(std::function<void(PageOutput)> output);
    // The actions of `names` enabled or not (those the window has).
    void enableActions(std::initializer_list<const char *> names, bool enabled);
    // `names` onto a menu; a null name is a separator.
    void addToMenu(QMenu &menu, std::initializer_list<const char *> names) const;

    // A box of the options panel bound to the logic: its items and index read at every refresh,
    // `change` run on the user's choice.
    struct Binding {
        std::function<std::vector<std::string>()> items;
        std::function<int()> index;
        std::function<void(int)> change;
    };
    QComboBox *addOptionBox(QWidget *panel, const char *name, int minWidth, Binding binding);

    // A chart view sharing the window's hint window; a mark's hint is `hintOf(hit)` (empty: none).
    ChartView *addChart(QWidget *parent, const char *name, std::function<std::string(const Hit &)> hintOf);
    ChartHintWindow *hint() const { return hint_; }
    void releaseHint();
    // The box that tells how the graph is used, in a tool tip.
    QLabel *addHintBox(QWidget *parent, const char *name, const char *tip);
    // `run` whenever the mouse enters `w`.
    void onEnter(QWidget *w, std::function<void()> run);
    // Summary marks: over mark i its pupils are hinted (`hintOf(i)`, empty: none), a double-click
    // opens them (`open(i)`); over `panel` itself no mark is hinted.
    void watchSummaryMarks(const std::vector<QWidget *> &marks, QWidget *panel,
                           std::function<std::string(int)> hintOf, std::function<void(int)> open);

    // What the logic holds, shown; runs with the boxes' handlers held back.
    virtual void updateView() = 0;

private:
    QToolBar *toolBar_ = nullptr;
    QList<QAction *> actions_;
    struct BoundBox {
        QComboBox *box;
        Binding binding;
    };
    std::vector<BoundBox> boxes_;
    bool filling_ = false;
    ChartHintWindow *hint_ = nullptr;
};

}  // namespace tarlo::graphs::qt
