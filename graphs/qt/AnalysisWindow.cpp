/*
 * Builds and runs the parts common to the analysis dialogs: tool bar actions, bound combo boxes,
 * option panel lines, and hover hints. Control runs in a loop: a user's action or choice calls the
 * handler given for it, which changes the logic, and refresh() then reads the logic back into the
 * boxes, the panel lines and finally updateView(). While that runs, filling_ keeps the boxes from
 * calling their handlers. Actions and controls are found by object name, so they must be added
 * before they are wired or looked up; wiring a name that is not there does nothing.
 */
#include "graphs/qt/AnalysisWindow.h"

#include <algorithm>
#include <utility>

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStringList>
#include <QToolBar>
#include <QToolTip>

#include "graphs/qt/ChartHintWindow.h"
#include "graphs/qt/ChartView.h"
#include "graphs/qt/ViewText.h"

namespace tarlo::graphs::qt {

namespace {

// Puts `items` into `box` when they differ from what it holds, then selects `index`; a box whose
// items are unchanged keeps them (and the user's scroll position in its list).
void fillCombo(QComboBox *box, const std::vector<std::string> &items, int index) {
    QStringList texts;
    for (const std::string &s : items) texts << q(s);
    QStringList current;
    for (int i = 0; i < box->count(); ++i) current << box->itemText(i);
    // Clearing and refilling move the current index and so emit currentIndexChanged; it is
    // filling_, set in refresh(), that keeps the bound handlers from answering.
    if (current != texts) {
        box->clear();
        box->addItems(texts);
    }
    box->setCurrentIndex(index);
}

// Hover and double-click on a summary mark or a hint box; the double-click goes no further.
class MarkEvents : public QObject {
public:
    MarkEvents(QObject *parent, std::function<void(QObject *)> hover, std::function<void(QObject *)> dblClick)
        : QObject(parent), hover_(std::move(hover)), dblClick_(std::move(dblClick)) {}
    // Returning false lets the widget handle the event as usual. A double-click is swallowed when
    // there is a handler for it; with an empty dblClick_ it passes through like the rest.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Enter) hover_(watched);
        if (event->type() == QEvent::MouseButtonDblClick && dblClick_) {
            dblClick_(watched);
            return true;
        }
        return false;
    }

private:
    std::function<void(QObject *)> hover_, dblClick_;
};

}  // namespace

AnalysisWindow::AnalysisWindow(const char *objectName, const std::string &caption, QWidget *parent)
    : QDialog(parent) {
    setObjectName(objectName);
    setWindowTitle(q(caption).trimmed());
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName("ActionToolBar1");
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    hint_ = new ChartHintWindow(this);
}

// The hint window is a child, deleted by the QWidget destructor after this body, so it still
// exists when it is released here.
AnalysisWindow::~AnalysisWindow() { releaseHint(); }

QAction *AnalysisWindow::action(const QString &name) const {
    for (QAction *a : actions_)
        if (a->objectName() == name) return a;
    return nullptr;
}

// The order matters: the boxes and lines are brought up to date first, so updateView() finds them
// already showing the logic's present choices.
void AnalysisWindow::refresh() {
    filling_ = true;
    // Clears filling_ on the way out even if a binding or updateView() throws; otherwise the boxes
    // would stay deaf to the user.
    struct Filled {
        bool &filling;
        ~Filled() { filling = false; }
    } filled{filling_};
    for (const BoundBox &b : boxes_) fillCombo(b.box, b.binding.items(), b.binding.index());
    refreshLines();
    updateView();
}

void AnalysisWindow::addToolActions(std::initializer_list<ToolAction> entries) {
    for (const ToolAction &e : entries) {
        // Separators are not kept in actions_, so action() has names to compare for all it holds.
        if (!e.name) {
            toolBar_->addSeparator();
            continue;
        }
        auto *a = new QAction(QString::fromUtf8(e.text), this);
        a->setObjectName(e.name);
        a->setToolTip(QString::fromUtf8(e.hint));
        a->setCheckable(e.checkable);
        toolBar_->addAction(a);
        actions_.push_back(a);
    }
}

// triggered comes from the user's activation, not from setChecked(), so the program can set the
// action's state without running this. The handler runs before refresh() so that the refill reads
// what it changed.
void AnalysisWindow::onAction(const char *name, std::function<void(bool)> run) {
    if (QAction *a = action(name))
        connect(a, &QAction::triggered, this, [this, run = std::move(run)](bool checked) {
            run(checked);
            refresh();
        });
}

void AnalysisWindow::onAction(const char *name, std::function<void()> run) {
    onAction(name, std::function<void(bool)>([run = std::move(run)](bool) { run(); }));
}

// toggled is emitted when the state really changes, setChecked() included; checking an action that
// is already checked runs nothing.
void AnalysisWindow::onToggled(const char *name, std::function<void(bool)> run) {
    if (QAction *a = action(name))
        connect(a, &QAction::toggled, this, [this, run = std::move(run)](bool checked) {
            run(checked);
            refresh();
        });
}

void AnalysisWindow::exclusive(std::initializer_list<const char *> names, const char *checked) {
    auto *group = new QActionGroup(this);
    for (const char *name : names)
        if (QAction *a = action(name)) {
            a->setCheckable(true);
            group->addAction(a);
        }
    // This emits toggled, so a handler that onToggled() has already connected to the action runs
    // at this point, refresh included.
    if (QAction *a = action(checked)) a->setChecked(true);
}

// Print and Save leave the logic as it is as far as this window knows, so no refresh follows them.
// Close goes through reject(), which ends the dialog with the Rejected result.
void AnalysisWindow::wireOutputs(std::function<void(PageOutput)> output) {
    if (QAction *print = action("acPrint")) {
        print->setShortcut(QKeySequence::Print);
        connect(print, &QAction::triggered, this, [output] { output(PageOutput::Print); });
    }
    if (QAction *save = action("acSave")) {
        save->setShortcut(QKeySequence::Save);
        connect(save, &QAction::triggered, this, [output] { output(PageOutput::Save); });
    }
    if (QAction *close = action("acClose")) connect(close, &QAction::triggered, this, &QDialog::reject);
}

void AnalysisWindow::enableActions(std::initializer_list<const char *> names, bool enabled) {
    for (const char *name : names)
        if (QAction *a = action(name)) a->setEnabled(enabled);
}

// The menu gets the tool bar's own QAction objects, so checked and enabled states and handlers are
// shared between the two.
void AnalysisWindow::addToMenu(QMenu &menu, std::initializer_list<const char *> names) const {
    for (const char *name : names) {
        if (!name)
            menu.addSeparator();
        else if (QAction *a = action(name))
            menu.addAction(a);
    }
}

QComboBox *AnalysisWindow::addOptionBox(QWidget *panel, const char *name, int minWidth, Binding binding) {
    auto *box = new QComboBox(panel);
    box->setObjectName(name);
    box->setMinimumWidth(minWidth);
    // The handler takes its own copy of change, because binding itself is moved into boxes_ below.
    // The box stays empty until the next refresh() fills it.
    connect(box, &QComboBox::currentIndexChanged, this, [this, change = binding.change](int i) {
        // Without the filling_ test a refill would be taken for a user's choice, written back to
        // the logic and answered with another refresh.
        if (filling_ || !change) return;
        change(i);
        refresh();
    });
    boxes_.push_back({box, std::move(binding)});
    return box;
}

// The row keeps the pointers to its texts, not copies, so they must live until addOptionsPanel()
// has read them; string literals do.
AnalysisWindow::OptionRow AnalysisWindow::optionBox(const char *label, const char *name, Binding binding) {
    OptionRow r;
    r.kind = OptionRow::Kind::Box;
    r.label = label;
    r.name = name;
    r.binding = std::move(binding);
    return r;
}

AnalysisWindow::OptionRow AnalysisWindow::optionPair(const char *label, const char *name, Binding binding,
                                                     const char *between, const char *name2, Binding binding2) {
    OptionRow r = optionBox(label, name, std::move(binding));
    r.kind = OptionRow::Kind::Pair;
    r.between = between;
    r.name2 = name2;
    r.binding2 = std::move(binding2);
    return r;
}

// click is the same field that withButton() sets, so a row has one click for its own button and a
// trailing one.
AnalysisWindow::OptionRow AnalysisWindow::optionButton(const char *label, const char *text, const char *name,
                                                       std::function<void()> click) {
    OptionRow r;
    r.kind = OptionRow::Kind::Button;
    r.label = label;
    r.text = text;
    r.name = name;
    r.click = std::move(click);
    return r;
}

AnalysisWindow::OptionRow AnalysisWindow::optionValue(const char *label, const char *name,
                                                      std::function<std::string()> value) {
    OptionRow r;
    r.kind = OptionRow::Kind::Value;
    r.label = label;
    r.name = name;
    r.value = std::move(value);
    return r;
}

AnalysisWindow::OptionRow AnalysisWindow::optionHeading(const char *text) {
    OptionRow r;
    r.kind = OptionRow::Kind::Heading;
    r.label = text;
    return r;
}

// The widget stays the caller's until addOptionsPanel() makes it a child of the panel, which then
// owns it.
AnalysisWindow::OptionRow AnalysisWindow::optionWidget(QWidget *widget) {
    OptionRow r;
    r.kind = OptionRow::Kind::Widget;
    r.widget = widget;
    return r;
}

// The grid's columns: the caption, the first box (or button or value), the text between two
// boxes, the second box (or the line's trailing button).
QWidget *AnalysisWindow::addOptionsPanel(QWidget *parent, const char *name, int boxWidth, std::vector<OptionRow> rows) {
    auto *panel = new QWidget(parent);
    panel->setObjectName(name);
    auto *grid = new QGridLayout(panel);
    std::vector<QWidget *> tabOrder;
    int row = 0;
    for (OptionRow &r : rows) {
        PanelLine line;
        // The rules move into the PanelLine, which outlives the rows, because refreshLines() calls
        // them again at later refreshes.
        line.shown = std::move(r.shown);
        line.secondShown = std::move(r.secondShown);
        line.enabled = std::move(r.enabled);
        line.readOnly = std::move(r.readOnly);
        line.secondReadOnly = std::move(r.secondReadOnly);
        // Captions go into all, so they hide with the line, but not into inputs: the text between
        // two boxes keeps its look when the line is disabled.
        auto caption = [&](const char *text) {
            auto *l = new QLabel(QString::fromUtf8(text), panel);
            line.all.push_back(l);
            return l;
        };
        auto box = [&](const char *boxName, Binding binding, int width) {
            // A negative width means the panel's: with boxWidth 120, a width of -1 gives 120 and a
            // width of 60 gives 60.
            QComboBox *b = addOptionBox(panel, boxName, width < 0 ? boxWidth : width, std::move(binding));
            line.all.push_back(b);
            line.inputs.push_back(b);
            // boxes keeps creation order, first box then second, which refreshLines() relies on to
            // pair them with readOnly and secondReadOnly.
            line.boxes.push_back(b);
            tabOrder.push_back(b);
            return b;
        };
        // A button of the line: `click`, then the window refreshes.
        auto button = [&](const char *text, const char *buttonName) {
            auto *b = new QPushButton(QString::fromUtf8(text), panel);
            b->setObjectName(buttonName);
            // click is copied into the handler, since the rows are gone once the panel has been
            // built.
            connect(b, &QPushButton::clicked, this, [this, click = r.click] {
                if (click) click();
                refresh();
            });
            line.all.push_back(b);
            line.inputs.push_back(b);
            tabOrder.push_back(b);
            return b;
        };
        // A trailing button takes column 3, so a box or value then spans columns 1 and 2 instead
        // of 1 to 3.
        const bool trailing = r.buttonName != nullptr;
        QWidget *first = nullptr;
        switch (r.kind) {
        case OptionRow::Kind::Heading:
            grid->addWidget(caption(r.label), row, 0, 1, 4);
            break;
        case OptionRow::Kind::Widget:
            // In all but not in inputs: a shown rule hides the widget, while an enabled rule does
            // not reach it.
            line.all.push_back(r.widget);
            r.widget->setParent(panel);
            grid->addWidget(r.widget, row, 0, 1, 4);
            break;
        case OptionRow::Kind::Box:
            first = box(r.name, std::move(r.binding), r.width);
            grid->addWidget(first, row, 1, 1, trailing ? 2 : 3);
            break;
        case OptionRow::Kind::Pair: {
            first = box(r.name, std::move(r.binding), r.width);
            QLabel *between = caption(r.between);
            QComboBox *second = box(r.name2, std::move(r.binding2), r.width2);
            between->setBuddy(second);
            // Remembered apart from the first box, so that secondShown can hide the second box
            // together with the text before it.
            line.second = {between, second};
            grid->addWidget(first, row, 1);
            grid->addWidget(between, row, 2);
            grid->addWidget(second, row, 3);
            break;
        }
        case OptionRow::Kind::Button:
            first = button(r.text, r.name);
            grid->addWidget(first, row, 1);
            break;
        case OptionRow::Kind::Value:
            line.value = new QLabel(panel);
            line.value->setObjectName(r.name);
            line.valueText = std::move(r.value);
            line.all.push_back(line.value);
            line.inputs.push_back(line.value);
            first = line.value;
            grid->addWidget(line.value, row, 1, 1, trailing ? 2 : 3);
            break;
        }
        // Headings and window-made widgets leave first null, as they span the whole line and have
        // no caption column.
        if (first) {
            QLabel *l = caption(r.label);
            // The caption's access key reaches the line from the keyboard.
            l->setBuddy(first);
            // Unlike the text between two boxes, the line's caption is greyed together with its
            // controls.
            line.inputs.push_back(l);
            grid->addWidget(l, row, 0);
        }
        if (trailing) grid->addWidget(button(r.buttonText, r.buttonName), row, 3);
        lines_.push_back(std::move(line));
        ++row;
    }
    // The empty row after the last one takes the spare height and keeps the lines at the top:
    // three lines fill rows 0 to 2 and row 3 stretches.
    grid->setRowStretch(row, 1);
    // Links neighbours in creation order, so a line's trailing button follows its box; with fewer
    // than two controls there is nothing to link.
    for (std::size_t i = 1; i < tabOrder.size(); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);
    return panel;
}

void AnalysisWindow::refreshLines() {
    // A line says only what it has a rule for: the rest the window leaves as it made it.
    for (const PanelLine &line : lines_) {
        if (line.shown || line.secondShown) {
            const bool shown = !line.shown || line.shown();
            const bool secondShown = !line.secondShown || line.secondShown();
            for (QWidget *w : line.all) {
                const bool second = std::find(line.second.begin(), line.second.end(), w) != line.second.end();
                // The second box needs both rules: with shown false and secondShown true it stays
                // hidden along with the rest of its line.
                w->setVisible(shown && (!second || secondShown));
            }
        }
        if (line.enabled) {
            const bool enabled = line.enabled();
            for (QWidget *w : line.inputs) w->setEnabled(enabled);
        }
        const std::function<bool()> *readOnly[] = {&line.readOnly, &line.secondReadOnly};
        for (std::size_t i = 0; i < line.boxes.size() && i < 2; ++i) {
            // A box without a read-only rule keeps the state the enabled rule has just given it.
            if (!*readOnly[i]) continue;
            const bool fixed = (*readOnly[i])();
            // The enabled rule is asked again because this runs after the loop above; with !fixed
            // alone, a box that is not read-only would come back to life in a disabled line. The
            // empty style below takes the blue off again.
            line.boxes[i]->setEnabled(!fixed && (!line.enabled || line.enabled()));
            line.boxes[i]->setStyleSheet(fixed ? "color: blue" : "");
        }
        if (line.value && line.valueText) line.value->setText(q(line.valueText()));
    }
}

// Searches boxes_, so it also finds a box made by addOptionBox() outside a panel line.
QComboBox *AnalysisWindow::optionBoxNamed(const char *name) const {
    for (const BoundBox &b : boxes_)
        if (b.box->objectName() == QLatin1String(name)) return b.box;
    return nullptr;
}

// inputs also holds boxes, values and captions, so a widget of that name that is no push button is
// passed over and the search goes on.
QPushButton *AnalysisWindow::optionButtonNamed(const char *name) const {
    for (const PanelLine &line : lines_)
        for (QWidget *w : line.inputs)
            if (w->objectName() == QLatin1String(name))
                if (auto *b = qobject_cast<QPushButton *>(w)) return b;
    return nullptr;
}

QLabel *AnalysisWindow::optionValueNamed(const char *name) const {
    for (const PanelLine &line : lines_)
        if (line.value && line.value->objectName() == QLatin1String(name)) return line.value;
    return nullptr;
}

ChartView *AnalysisWindow::addChart(QWidget *parent, const char *name, std::function<std::string(const Hit &)> hintOf) {
    auto *chart = new ChartView(parent);
    chart->setObjectName(name);
    chart->setHintWindow(hint_);
    // Wraps the std::string hint for the view, which takes Qt text; an empty one stays empty and
    // so means no hint.
    chart->hintText = [hintOf = std::move(hintOf)](const Hit &hit) { return q(hintOf(hit)); };
    return chart;
}

void AnalysisWindow::releaseHint() {
    if (hint_) hint_->release();
}

QLabel *AnalysisWindow::addHintBox(QWidget *parent, const char *name, const char *tip) {
    auto *box = new QLabel("Hover here for hints on using this graph", parent);
    box->setObjectName(name);
    if (tip) box->setToolTip(QString::fromUtf8(tip));
    return box;
}

void AnalysisWindow::onEnter(QWidget *w, std::function<void()> run) {
    // The empty double-click handler leaves double-clicks to the widget. Calls add up, as another
    // filter is installed by each; the window owns them.
    w->installEventFilter(new MarkEvents(this, [run = std::move(run)](QObject *) { run(); }, nullptr));
}

void AnalysisWindow::watchSummaryMarks(const std::vector<QWidget *> &marks, QWidget *panel,
                                       std::function<std::string(int)> hintOf, std::function<void(int)> open) {
    auto hover = [this, marks, hintOf = std::move(hintOf)](QObject *watched) {
        const int mark = watched->property("summaryMark").toInt();
        // Entering the mark whose hint is already up leaves it standing instead of closing and
        // rebuilding it.
        if (hint_->isShowing() && hint_->markIndex() == mark) return;
        // Released before the new text is known, so moving to a mark with nothing to tell still
        // takes the previous mark's hint away.
        hint_->release();
        const std::string text = hintOf(mark);
        if (text.empty()) return;
        QWidget *w = marks[static_cast<std::size_t>(mark)];
        // Takes down an ordinary Qt tool tip so that it does not stand beside the hint. The mark's
        // rectangle is then passed in screen coordinates.
        QToolTip::hideText();
        hint_->showForMark(q(text), QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
        hint_->setMarkIndex(mark);
    };
    auto dblClick = [this, open = std::move(open)](QObject *watched) {
        // The hint goes before the drill-down opens. An index of -1 matches no mark, as they count
        // from 0, so the next hover is hinted afresh.
        hint_->release();
        hint_->setMarkIndex(-1);
        open(watched->property("summaryMark").toInt());
    };
    auto *events = new MarkEvents(this, hover, dblClick);
    for (std::size_t i = 0; i < marks.size(); ++i) {
        // One filter serves all marks and tells them apart by this property: the third mark
        // carries 2 and is looked up as marks[2]. A widget without it would read as 0, the first
        // mark.
        marks[i]->setProperty("summaryMark", static_cast<int>(i));
        marks[i]->installEventFilter(events);
    }
    // Over the panel itself no count is hinted.
    if (panel)
        panel->installEventFilter(new MarkEvents(
            this,
            [this](QObject *) {
                hint_->release();
                hint_->setMarkIndex(-1);
            },
            nullptr));
}

}  // namespace tarlo::graphs::qt
