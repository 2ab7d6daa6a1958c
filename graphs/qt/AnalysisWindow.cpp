#include "graphs/qt/AnalysisWindow.h"

#include <utility>

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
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

AnalysisWindow::~AnalysisWindow() { releaseHint(); }

QAction *AnalysisWindow::action(const QString &name) const {
    for (QAction *a : actions_)
        if (a->objectName() == name) return a;
    return nullptr;
}

void AnalysisWindow::refresh() {
    filling_ = true;
    struct Filled {
        bool &filling;
        ~Filled() { filling = false; }
    } filled{filling_};
    for (const BoundBox &b : boxes_) fillCombo(b.box, b.binding.items(), b.binding.index());
    updateView();
}

void AnalysisWindow::addToolActions(std::initializer_list<ToolAction> entries) {
    for (const ToolAction &e : entries) {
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
    if (QAction *a = action(checked)) a->setChecked(true);
}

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
    connect(box, &QComboBox::currentIndexChanged, this, [this, change = binding.change](int i) {
        if (filling_ || !change) return;
        change(i);
        refresh();
    });
    boxes_.push_back({box, std::move(binding)});
    return box;
}

ChartView *AnalysisWindow::addChart(QWidget *parent, const char *name, std::function<std::string(const Hit &)> hintOf) {
    auto *chart = new ChartView(parent);
    chart->setObjectName(name);
    chart->setHintWindow(hint_);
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
    w->installEventFilter(new MarkEvents(this, [run = std::move(run)](QObject *) { run(); }, nullptr));
}

void AnalysisWindow::watchSummaryMarks(const std::vector<QWidget *> &marks, QWidget *panel,
                                       std::function<std::string(int)> hintOf, std::function<void(int)> open) {
    auto hover = [this, marks, hintOf = std::move(hintOf)](QObject *watched) {
        const int mark = watched->property("summaryMark").toInt();
        if (hint_->isShowing() && hint_->markIndex() == mark) return;
        hint_->release();
        const std::string text = hintOf(mark);
        if (text.empty()) return;
        QWidget *w = marks[static_cast<std::size_t>(mark)];
        QToolTip::hideText();
        hint_->showForMark(q(text), QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
        hint_->setMarkIndex(mark);
    };
    auto dblClick = [this, open = std::move(open)](QObject *watched) {
        hint_->release();
        hint_->setMarkIndex(-1);
        open(watched->property("summaryMark").toInt());
    };
    auto *events = new MarkEvents(this, hover, dblClick);
    for (std::size_t i = 0; i < marks.size(); ++i) {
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
