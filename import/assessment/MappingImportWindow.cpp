/*
 * Builds the dialog frame that the mapping wizards share and keeps it in step with the wizard
 * object behind it. The controls hold no state of their own: a handler calls a method of base_ and
 * then afterCall(), which either accepts the dialog, if the wizard has closed, or has refresh()
 * load the controls from base_ again. While refresh() runs, filling_ is set, so that handlers
 * which test it don't take its changes for the user's. refresh() uses the widgets made by
 * addYearAndKinds() and completePage(), so both must have run before it. The free functions at the
 * end set up and fill the pages' widgets.
 */
#include "import/assessment/MappingImportWindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "core/base/Text.h"
#include "import/assessment/TfmSaveTransform.h"
#include "platform/qt/QtText.h"

namespace tarlo::imports::assessment {

using qt::toQString;
using qt::toStdString;

namespace {

class ReturnOrSpaceActs : public QObject {
public:
    ReturnOrSpaceActs(QObject *parent, std::function<void()> act) : QObject(parent), act_(std::move(act)) {}
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                act_();
                // Returning true ends the key press here, so neither the view nor the dialog acts
                // on it as well.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> act_;
};

// The save button's caption with its access key, Alt+V ("Sa&ve value mappings"): the other
// letters of "Save" are taken on the pages it shows on (the mapping set boxes' S, Apply's A).
QString saveButtonText(const std::string &caption) {
    QString text = toQString(caption);
    const qsizetype v = text.indexOf('v', 0, Qt::CaseInsensitive);
    // "Save value mappings" has its first v at index 2, which gives "Sa&ve value mappings". A
    // caption without a v stays as it is and has no access key.
    if (v >= 0) text.insert(v, '&');
    return text;
}

}  // namespace

// Builds only the frame: the page stack is still empty, and the stage, status and save texts stay
// blank until the first refresh().
MappingImportWindow::MappingImportWindow(MappingImportWizard &wizard, AskSave askSave, const Frame &frame,
                                         QWidget *parent)
    : QDialog(parent), base_(wizard), askSave_(std::move(askSave)), helpContext_(frame.helpContext) {
    setObjectName(frame.objectName);
    setWindowTitle(frame.windowTitle);
    setProperty("helpContext", frame.helpContext);
    auto *layout = new QVBoxLayout(this);

    auto *header = new QWidget(this);
    header->setObjectName("pnlHeader");
    header->setAutoFillBackground(true);
    // The name in the rule keeps the background to this widget; a bare rule would pass to the
    // labels inside it as well.
    header->setStyleSheet("#pnlHeader { background: white; }");
    auto *headerLayout = new QVBoxLayout(header);
    auto *title = new QLabel(frame.title, header);
    QFont big = title->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.4);
    title->setFont(big);
    headerLayout->addWidget(title);
    lblImportDescription = new QLabel(header);
    lblImportDescription->setObjectName("lblImportDescription");
    headerLayout->addWidget(lblImportDescription);
    layout->addWidget(header);

    lblStage = new QLabel(this);
    lblStage->setObjectName("lblStage");
    QFont bold = lblStage->font();
    bold.setBold(true);
    lblStage->setFont(bold);
    layout->addWidget(lblStage);

    pages = new QStackedWidget(this);
    layout->addWidget(pages, 1);

    auto *status = new QHBoxLayout;
    auto *labels = new QVBoxLayout;
    lblFieldStatus = new QLabel(this);
    lblFieldStatus->setObjectName("lblFieldStatus");
    lblValueStatus = new QLabel(this);
    lblValueStatus->setObjectName("lblValueStatus");
    labels->addWidget(lblFieldStatus);
    labels->addWidget(lblValueStatus);
    status->addLayout(labels);
    status->addStretch();
    // Has no caption yet, as refresh() sets the one for the current stage.
    bbtnSave = wizardButton({}, "bbtnSave", this);
    acGoBackAStage = wizardButton("&Back", "acGoBackAStage", this);
    acGoNextStage = wizardButton("&Next", "acGoNextStage", this);
    status->addWidget(bbtnSave);
    status->addWidget(acGoBackAStage);
    status->addWidget(acGoNextStage);
    layout->addLayout(status);

    connect(acGoNextStage, &QPushButton::clicked, this, [this] {
        base_.next();
        afterCall();
    });
    connect(acGoBackAStage, &QPushButton::clicked, this, [this] {
        base_.back();
        afterCall();
    });
    connect(bbtnSave, &QPushButton::clicked, this, [this] {
        saveStageSet();
        afterCall();
    });

    // Size: the frame's width; 730 high on screens taller than 768, else the work area's height.
    const QScreen *screen = parent ? parent->screen() : QApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1366, 768);
    // The test uses the full screen height, the fallback the work area. A screen 1080 high gives
    // 730; one of 768 is not taller than 768, so with a 40-pixel taskbar the window gets 728.
    const int height = screen && screen->geometry().height() > 768 ? 730 : area.height();
    resize(frame.width, height);
    // Always centred across, but centred down only at the fixed height: in a work area 1040 high
    // the top is (1040 - 730) / 2 = 155 below its edge. Otherwise the window starts at the top of
    // the work area.
    move(area.x() + (area.width() - frame.width) / 2, height == 730 ? area.y() + (area.height() - 730) / 2 : area.y());
}

void MappingImportWindow::saveStageSet() {
    // The wizard proposes the answer, the question may change it, and it is saved only if the user
    // agrees. askSave_, when given, takes the place of the dialog.
    SaveTransform answer = base_.saveSetup();
    const bool chosen =
        askSave_ ? askSave_(answer) : showSaveTransform(answer, base_.userInterface(), helpContext_, this);
    if (chosen) base_.saveMappingSet(answer);
}

// Escape and the window's close button arrive here as well, so the wizard is asked on those ways
// out too. It gets the saving as a callback to run if it needs it. When it refuses, the dialog
// stays open and is refreshed, since the callback may have changed the wizard's state.
void MappingImportWindow::reject() {
    if (!base_.mayClose([this] { saveStageSet(); })) {
        refresh();
        return;
    }
    QDialog::reject();
}

void MappingImportWindow::addYearAndKinds(QHBoxLayout *row, QWidget *parent) {
    auto *years = new QVBoxLayout;
    years->addWidget(new QLabel("Academic year:", parent));
    YearSelector = new QComboBox(parent);
    YearSelector->setObjectName("YearSelector");
    years->addWidget(YearSelector);
    years->addStretch();
    row->addLayout(years);
    auto *kinds = new QVBoxLayout;
    rgImportType = new QButtonGroup(parent);
    // The button ids are the values of ImportKind, which the casts here and in refresh() rely on.
    // A further kind needs both loops extended.
    for (int i = 0; i < 3; ++i) {
        auto *r = new QRadioButton(parent);
        r->setObjectName(QString("rbImportType%1").arg(i));
        rgImportType->addButton(r, i);
        kinds->addWidget(r);
    }
    row->addLayout(kinds, 1);
    // This signal also comes when code changes the index, as refresh() does, hence the test of
    // filling_. The radio buttons need none, because idClicked comes only from a click.
    connect(YearSelector, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (filling_) return;
        base_.selectYear(i);
        afterCall();
    });
    connect(rgImportType, &QButtonGroup::idClicked, this, [this](int id) {
        base_.selectKind(static_cast<ImportKind>(id));
        afterCall();
    });
}

QWidget *MappingImportWindow::completePage() {
    auto *page = new QWidget(this);
    auto *l = new QVBoxLayout(page);
    lblComplete = wizardGuidance({}, page);
    lblComplete->setObjectName("lblComplete");
    l->addWidget(lblComplete);
    l->addStretch();
    return page;
}

// Connects an editor table with the list of items that can be linked to its rows. Double-clicking
// an item, or Return or Space on it, links it to the editor's current row; double-clicking an
// editor row unlinks that row. Both callbacks are followed by afterCall(), so they need not
// refresh the window themselves.
void MappingImportWindow::connectMappingEditor(QTableWidget *editor, QListWidget *items,
                                               std::function<void(int row, const std::string &item)> link,
                                               std::function<void(int row)> unlink) {
    auto linkCurrent = [this, editor, items, link = std::move(link)] {
        if (!items->currentItem()) return;
        // The text is copied before the call, and the row is -1 when the editor has no current
        // cell, so link has to cope with that.
        link(editor->currentRow(), toStdString(items->currentItem()->text()));
        afterCall();
    };
    connect(items, &QListWidget::itemDoubleClicked, this, linkCurrent);
    actOnReturnOrSpace(items, linkCurrent);
    connect(editor, &QTableWidget::cellDoubleClicked, this, [this, unlink = std::move(unlink)](int row, int) {
        unlink(row);
        afterCall();
    });
}

void MappingImportWindow::chooseNamedSet(QComboBox *chooser, MappingKind kind) {
    if (filling_) return;
    const std::string name = toStdString(chooser->currentText());
    const bool field = kind == MappingKind::Field;
    // Choosing the set already in use does nothing, so the wizard is not made to load it again.
    if (name == (field ? base_.fieldSetName() : base_.valueSetName())) return;
    if (field)
        base_.chooseFieldSet(name);
    else
        base_.chooseValueSet(name);
    afterCall();
}

void MappingImportWindow::afterCall() {
    // Tested first, because a step such as the last Next may close the wizard, and then there is
    // nothing left to show.
    if (base_.closed()) {
        accept();
        return;
    }
    refresh();
}

void MappingImportWindow::refresh() {
    // Has to be set before the first control changes, and is cleared again before placeFocus().
    filling_ = true;
    const int stage = base_.stage();
    lblImportDescription->setText(stage == 1 ? QString() : toQString(base_.importDescription()));
    lblStage->setText(toQString(base_.stageTitle()));
    acGoNextStage->setVisible(base_.nextVisible());
    acGoBackAStage->setVisible(base_.backVisible());
    acGoNextStage->setEnabled(base_.nextEnabled());
    acGoNextStage->setText(toQString("&" + base_.nextCaption()));
    bbtnSave->setVisible(base_.saveVisible());
    bbtnSave->setText(saveButtonText(base_.saveCaption()));
    lblFieldStatus->setText(toQString(base_.fieldStatus()));
    lblValueStatus->setText(toQString(base_.valueStatus()));

    if (YearSelector->count() != static_cast<int>(base_.yearLabels().size())) {
        YearSelector->clear();
        for (const std::string &y : base_.yearLabels()) YearSelector->addItem(toQString(y));
    }
    // Set after the filling, since Qt makes the first item added to an empty box the current one.
    YearSelector->setCurrentIndex(base_.yearIndex());
    for (int i = 0; i < 3; ++i) {
        QAbstractButton *b = rgImportType->button(i);
        b->setText(toQString(base_.kindCaption(static_cast<ImportKind>(i))));
        // Qt ignores unchecking the checked button of an exclusive group, so the old choice goes
        // off only when the loop checks the new one.
        b->setChecked(static_cast<int>(base_.kind()) == i);
    }
    lblComplete->setText(toQString("Click \"Finish\" to import " + core::lowerAscii(base_.importTypeText()) + " from " +
                                   base_.filePath() + " into TARLO, or \"Back\" to change the mappings."));
    showPages();
    filling_ = false;
    placeFocus();
}

// ---- the widgets of the pages

QPushButton *wizardButton(const QString &text, const char *name, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Return in a grid or list acts there, never on the wizard's buttons.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QLabel *wizardGuidance(const QString &text, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

void actOnReturnOrSpace(QWidget *view, std::function<void()> act) {
    // The filter is a child of the view and is deleted along with it.
    view->installEventFilter(new ReturnOrSpaceActs(view, std::move(act)));
}

void setUpMappingEditor(QTableWidget *editor, const QString &left, const QString &right, int leftWidth) {
    editor->setColumnCount(2);
    editor->setHorizontalHeaderLabels({left, right});
    editor->horizontalHeader()->setStretchLastSection(true);
    editor->setColumnWidth(0, leftWidth);
    editor->verticalHeader()->hide();
    editor->setSelectionBehavior(QAbstractItemView::SelectRows);
    editor->setSelectionMode(QAbstractItemView::SingleSelection);
    // A double click unlinks the row (see connectMappingEditor), so it must not open a cell for
    // typing.
    editor->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// Rebuilds the rows and keeps the user's place. The first redRows rows are shown in red, so the
// caller has to put those rows at the front.
void fillMappingEditor(QTableWidget *editor, const std::vector<MappingRow> &rows, int redRows) {
    const int current = editor->currentRow();
    editor->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const MappingRow &row = rows[static_cast<std::size_t>(r)];
        for (int c = 0; c < 2; ++c) {
            auto *item = new QTableWidgetItem(toQString(c == 0 ? row.name : row.value));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (r < redRows) item->setForeground(Qt::red);
            editor->setItem(r, c, item);
        }
    }
    // If the former row is gone the first one is taken: with row 5 current and three rows left,
    // row 0.
    if (current >= 0 && current < editor->rowCount()) editor->setCurrentCell(current, 1);
    else if (editor->rowCount()) editor->setCurrentCell(0, 1);
}

void fillMappingList(QListWidget *list, const std::vector<std::string> &items) {
    const int current = list->currentRow();
    list->clear();
    for (const std::string &s : items) list->addItem(toQString(s));
    // A former row 7 in a list of five becomes 4, and -1, no row, becomes 0. The test for an empty
    // list is needed because std::clamp must not get an upper bound of -1 below its lower bound of
    // 0.
    if (list->count()) list->setCurrentRow(std::clamp(current, 0, list->count() - 1));
}

void fillSetChooser(QComboBox *chooser, const std::vector<std::string> &names, const std::string &chosen,
                    bool enabled) {
    // Clearing and filling change the current index, which would otherwise reach the handlers as a
    // choice by the user.
    const QSignalBlocker block(chooser);
    chooser->clear();
    for (const std::string &n : names) chooser->addItem(toQString(n));
    // Shows the name even when it is not in the list; this works only on an editable box, as
    // setChooser makes it.
    chooser->setEditText(toQString(chosen));
    // Only the look changes here, to blue text without an arrow; the box itself is not disabled.
    chooser->setStyleSheet(enabled ? QString()
                                   : QStringLiteral("QComboBox { color: blue; } QComboBox::drop-down { width: 0px; "
                                                    "border: none; }"));
}

QComboBox *setChooser(const char *name, QWidget *parent) {
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    // Return on a typed name must not add it to the list, which fillSetChooser alone fills.
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

}  // namespace tarlo::imports::assessment
