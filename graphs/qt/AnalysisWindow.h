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
class QGridLayout;
class QLabel;
class QMenu;
class QPushButton;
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

    // One line of the options panel: a caption in the first column, then a box, two boxes with a
    // text between them ("from ... to"), a push button, a value shown read-only, a heading across
    // the line or a widget the window made. A caption's access key ("S&ubject") reaches the line's
    // first box or button, the text between two boxes ("t&o") the second.
    struct OptionRow {
        enum class Kind { Box, Pair, Button, Value, Heading, Widget };
        Kind kind = Kind::Heading;
        const char *label = "";
        const char *name = nullptr;      // object name of the box, button or value
        Binding binding;                 // Box, Pair: the (first) box
        const char *between = "";        // Pair
        const char *name2 = nullptr;     // Pair: the second box
        Binding binding2;
        const char *text = "";           // Button: its text
        std::function<void()> click;     // Button, and the line's trailing button
        std::function<std::string()> value;  // Value: what it shows
        QWidget *widget = nullptr;       // Widget
        int width = -1, width2 = -1;     // the boxes' least widths; -1: the panel's
        // A push button at the end of the line (the thresholds' "C&hange").
        const char *buttonText = nullptr, *buttonName = nullptr;
        // Read at every refresh: the line shown; the Pair's second box (and its text) shown; the
        // line taking input; its (first) box read-only (shown in blue, taking no input); the Pair's
        // second box read-only. Unset: always, always, always, never, never.
        std::function<bool()> shown, secondShown, enabled, readOnly, secondReadOnly;

        OptionRow &&shownWhen(std::function<bool()> f) && { shown = std::move(f); return std::move(*this); }
        OptionRow &&secondShownWhen(std::function<bool()> f) && { secondShown = std::move(f); return std::move(*this); }
        OptionRow &&enabledWhen(std::function<bool()> f) && { enabled = std::move(f); return std::move(*this); }
        OptionRow &&readOnlyWhen(std::function<bool()> f) && { readOnly = std::move(f); return std::move(*this); }
        OptionRow &&secondReadOnlyWhen(std::function<bool()> f) && {
            secondReadOnly = std::move(f);
            return std::move(*this);
        }
        OptionRow &&widths(int first, int second = -1) && {
            width = first;
            width2 = second;
            return std::move(*this);
        }
        OptionRow &&withButton(const char *text, const char *name, std::function<void()> onClick) && {
            buttonText = text;
            buttonName = name;
            click = std::move(onClick);
            return std::move(*this);
        }
    };
    static OptionRow optionBox(const char *label, const char *name, Binding binding);
    static OptionRow optionPair(const char *label, const char *name, Binding binding, const char *between,
                                const char *name2, Binding binding2);
    // `click` runs when the button is pressed, then the window refreshes.
    static OptionRow optionButton(const char *label, const char *text, const char *name, std::function<void()> click);
    static OptionRow optionValue(const char *label, const char *name, std::function<std::string()> value);
    static OptionRow optionHeading(const char *text);
    static OptionRow optionWidget(QWidget *widget);
    // The panel of `rows` top to bottom (tab order too), its boxes at least `boxWidth` wide.
    QWidget *addOptionsPanel(QWidget *parent, const char *name, int boxWidth, std::vector<OptionRow> rows);
    // The panel's box, button or value of that object name; null when there is none.
    QComboBox *optionBoxNamed(const char *name) const;
    QPushButton *optionButtonNamed(const char *name) const;
    QLabel *optionValueNamed(const char *name) const;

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
    // A panel line as laid out: its widgets and what it reads at every refresh.
    struct PanelLine {
        std::vector<QWidget *> all, second, inputs, boxes;
        QLabel *value = nullptr;
        std::function<std::string()> valueText;
        std::function<bool()> shown, secondShown, enabled, readOnly, secondReadOnly;
    };
    std::vector<PanelLine> lines_;
    void refreshLines();
    bool filling_ = false;
    ChartHintWindow *hint_ = nullptr;
};

}  // namespace tarlo::graphs::qt
