#include "import/assessment/TfmHDU_ExcelImport.h"

#include <algorithm>

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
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
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/base/Text.h"
#include "import/assessment/ImportGridModel.h"
#include "import/assessment/TfmSaveTransform.h"
#include "platform/qt/QtText.h"

namespace tarlo::imports::assessment {

namespace {

using qt::toQString;
using qt::toStdString;

// Return or Space on a view acts on its current row, as a click does.
class RowKeys : public QObject {
public:
    RowKeys(QObject *parent, std::function<void()> act) : QObject(parent), act_(std::move(act)) {}
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                act_();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> act_;
};

// A two-column editor whose value cells take an item dragged from one list.
class DropTable : public QTableWidget {
public:
    DropTable(QListWidget *source, std::function<void(int row, const QString &text)> dropped, QWidget *parent)
        : QTableWidget(parent), source_(source), dropped_(std::move(dropped)) {
        setAcceptDrops(true);
        viewport()->setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DropOnly);
        setDropIndicatorShown(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent *e) override {
        if (e->source() == source_) e->acceptProposedAction();
        else e->ignore();
    }
    void dragMoveEvent(QDragMoveEvent *e) override {
        const QModelIndex at = indexAt(e->position().toPoint());
        if (e->source() == source_ && at.isValid() && at.column() == 1) e->acceptProposedAction();
        else e->ignore();
    }
    void dropEvent(QDropEvent *e) override {
        const QModelIndex at = indexAt(e->position().toPoint());
        if (e->source() != source_ || !at.isValid() || at.column() != 1 || !source_->currentItem()) {
            e->ignore();
            return;
        }
        const QString text = source_->currentItem()->text();
        e->acceptProposedAction();
        dropped_(at.row(), text);
    }

private:
    QListWidget *source_;
    std::function<void(int, const QString &)> dropped_;
};

QPushButton *plainButton(const QString &text, const char *name, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Return in a grid or list acts there, never on the wizard's buttons.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QLabel *guidance(const QString &text, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

void fillEditor(QTableWidget *table, const std::vector<MappingRow> &rows, int redRows) {
    const int current = table->currentRow();
    table->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        for (int c = 0; c < 2; ++c) {
            auto *item = new QTableWidgetItem(toQString(c == 0 ? rows[static_cast<std::size_t>(r)].name
                                                               : rows[static_cast<std::size_t>(r)].value));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (r < redRows) item->setForeground(Qt::red);
            table->setItem(r, c, item);
        }
    }
    if (current >= 0 && current < table->rowCount()) table->setCurrentCell(current, 1);
    else if (table->rowCount()) table->setCurrentCell(0, 1);
}

void fillList(QListWidget *list, const std::vector<std::string> &items) {
    const int current = list->currentRow();
    list->clear();
    for (const std::string &s : items) list->addItem(toQString(s));
    if (list->count()) list->setCurrentRow(std::clamp(current, 0, list->count() - 1));
}

void fillChooser(QComboBox *box, const std::vector<std::string> &names, const std::string &chosen, bool enabled) {
    const QSignalBlocker block(box);
    box->clear();
    for (const std::string &n : names) box->addItem(toQString(n));
    box->setCurrentText(toQString(chosen));
    box->setEditText(toQString(chosen));
    // Without user sets: blue text, no drop-down.
    box->setStyleSheet(enabled ? QString() : QStringLiteral("QComboBox { color: blue; } QComboBox::drop-down { width: 0px; border: none; }"));
}

}  // namespace

TfmHDU_ExcelImport::TfmHDU_ExcelImport(ExcelImportWizard &wizard, AskSave askSave, QWidget *parent)
    : QDialog(parent), wizard_(wizard), askSave_(std::move(askSave)) {
    setObjectName("fmHDU_ExcelImport");
    setWindowTitle("TARLO Excel/CSV Historical Data Import Utility");
    setProperty("helpContext", kExcelImportHelpContext);
    auto *layout = new QVBoxLayout(this);

    auto *header = new QWidget(this);
    header->setObjectName("pnlHeader");
    header->setAutoFillBackground(true);
    header->setStyleSheet("#pnlHeader { background: white; }");
    auto *headerLayout = new QVBoxLayout(header);
    auto *title = new QLabel("Excel or CSV Data Import Wizard", header);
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
    pages->addWidget(filePage());
    pages->addWidget(sheetPage());
    pages->addWidget(columnPage());
    pages->addWidget(valuePage());
    pages->addWidget(completePage());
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
    bbtnSave = plainButton("Save Field Mappings", "bbtnSave", this);
    acGoBackAStage = plainButton("&Back", "acGoBackAStage", this);
    acGoNextStage = plainButton("&Next", "acGoNextStage", this);
    status->addWidget(bbtnSave);
    status->addWidget(acGoBackAStage);
    status->addWidget(acGoNextStage);
    layout->addLayout(status);

    connect(acGoNextStage, &QPushButton::clicked, this, [this] {
        wizard_.next();
        afterCall();
    });
    connect(acGoBackAStage, &QPushButton::clicked, this, [this] {
        wizard_.back();
        afterCall();
    });
    connect(bbtnSave, &QPushButton::clicked, this, [this] {
        SaveTransform answer = wizard_.saveSetup();
        const bool chosen = askSave_ ? askSave_(answer) : showSaveTransform(answer, wizard_.userInterface(), kExcelImportHelpContext, this);
        if (chosen) wizard_.saveMappingSet(answer);
        afterCall();
    });

    // Size: 910 wide; 730 high on screens taller than 768, else the work area's height.
    const QScreen *screen = parent ? parent->screen() : QApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1366, 768);
    const int height = screen && screen->geometry().height() > 768 ? 730 : area.height();
    resize(910, height);
    move(area.x() + (area.width() - 910) / 2, height == 730 ? area.y() + (area.height() - 730) / 2 : area.y());
    refresh();
}

TfmHDU_ExcelImport::~TfmHDU_ExcelImport() = default;

QWidget *TfmHDU_ExcelImport::filePage() {
    auto *page = new QWidget(this);
    auto *l = new QVBoxLayout(page);
    l->addWidget(guidance("Click \"Select file to import\" and choose the Excel spreadsheet (.xls or .xlsx) or CSV file "
                          "that holds the results or targets. If you saved the layout of a similar file before, "
                          "choose its field mapping set first.",
                          page));
    btnOpenImportFile = plainButton("Select &file to import", "btnOpenImportFile", page);
    l->addWidget(btnOpenImportFile, 0, Qt::AlignLeft);
    gbFieldSet = new QGroupBox(page);
    gbFieldSet->setObjectName("gbFieldSet");
    auto *g = new QVBoxLayout(gbFieldSet);
    cbImportTransform = new QComboBox(gbFieldSet);
    cbImportTransform->setObjectName("cbImportTransform");
    cbImportTransform->setEditable(true);
    cbImportTransform->setInsertPolicy(QComboBox::NoInsert);
    lblFieldSetDescription = new QLabel(gbFieldSet);
    lblFieldSetDescription->setWordWrap(true);
    auto *setLabel = new QLabel("Field mapping &set:", gbFieldSet);
    setLabel->setBuddy(cbImportTransform);
    g->addWidget(setLabel);
    g->addWidget(cbImportTransform);
    g->addWidget(lblFieldSetDescription);
    l->addWidget(gbFieldSet);
    l->addStretch();
    connect(btnOpenImportFile, &QPushButton::clicked, this, [this] {
        wizard_.selectFile();
        afterCall();
    });
    auto choose = [this] {
        if (filling_) return;
        const std::string name = toStdString(cbImportTransform->currentText());
        if (name == wizard_.fieldSetName()) return;
        wizard_.chooseFieldSet(name);
        afterCall();
    };
    connect(cbImportTransform, &QComboBox::activated, this, choose);
    connect(cbImportTransform->lineEdit(), &QLineEdit::editingFinished, this, choose);
    return page;
}

QWidget *TfmHDU_ExcelImport::sheetPage() {
    auto *page = new QWidget(this);
    auto *l = new QVBoxLayout(page);
    gbOptions = new QGroupBox("Select import options", page);
    auto *options = new QHBoxLayout(gbOptions);
    auto *yearBox = new QVBoxLayout;
    yearBox->addWidget(new QLabel("Academic year:", gbOptions));
    YearSelector = new QComboBox(gbOptions);
    YearSelector->setObjectName("YearSelector");
    yearBox->addWidget(YearSelector);
    yearBox->addStretch();
    options->addLayout(yearBox);
    auto *kinds = new QVBoxLayout;
    rgImportType = new QButtonGroup(gbOptions);
    for (int i = 0; i < 3; ++i) {
        auto *r = new QRadioButton(gbOptions);
        r->setObjectName(QString("rbImportType%1").arg(i));
        rgImportType->addButton(r, i);
        kinds->addWidget(r);
    }
    options->addLayout(kinds, 1);
    l->addWidget(gbOptions);
    l->addWidget(guidance("Click the row that holds the column headings (Stage 2), then the first row that holds data "
                          "(Stage 3). Use the tabs to choose the sheet of a workbook.",
                          page));
    PgCtlStrGrid = new QTabWidget(page);
    PgCtlStrGrid->setObjectName("PgCtlStrGrid");
    l->addWidget(PgCtlStrGrid, 1);
    connect(YearSelector, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (filling_) return;
        wizard_.selectYear(i);
        afterCall();
    });
    connect(rgImportType, &QButtonGroup::idClicked, this, [this](int id) {
        wizard_.selectKind(static_cast<ImportKind>(id));
        afterCall();
    });
    connect(PgCtlStrGrid, &QTabWidget::currentChanged, this, [this](int i) {
        if (filling_ || i < 0) return;
        wizard_.selectSheet(i);
        afterCall();
    });
    return page;
}

QWidget *TfmHDU_ExcelImport::columnPage() {
    auto *page = new QWidget(this);
    auto *l = new QVBoxLayout(page);
    l->addWidget(guidance("Drag each column heading of your file onto the TARLO subject it holds, or double-click a "
                          "heading to link it to the selected subject. Double-click a subject to unlink it. The "
                          "subjects in red identify the pupil; UPN must be linked.",
                          page));
    auto *row = new QHBoxLayout;
    auto *listBox = new QVBoxLayout;
    listBox->addWidget(new QLabel("Available columns from import file: ", page));
    lbAvailableColumns = new QListWidget(page);
    lbAvailableColumns->setObjectName("lbAvailableColumns");
    lbAvailableColumns->setDragEnabled(true);
    lbAvailableColumns->setDragDropMode(QAbstractItemView::DragOnly);
    listBox->addWidget(lbAvailableColumns);
    IxItemListEditorFieldMapping = new DropTable(
        lbAvailableColumns,
        [this](int r, const QString &text) {
            wizard_.linkHeading(r, toStdString(text));
            afterCall();
        },
        page);
    IxItemListEditorFieldMapping->setObjectName("IxItemListEditorFieldMapping");
    IxItemListEditorFieldMapping->setColumnCount(2);
    IxItemListEditorFieldMapping->setHorizontalHeaderLabels({"TARLO subject", "Excel/CSV source column"});
    IxItemListEditorFieldMapping->horizontalHeader()->setStretchLastSection(true);
    IxItemListEditorFieldMapping->setColumnWidth(0, 260);
    IxItemListEditorFieldMapping->verticalHeader()->hide();
    IxItemListEditorFieldMapping->setSelectionBehavior(QAbstractItemView::SelectRows);
    IxItemListEditorFieldMapping->setSelectionMode(QAbstractItemView::SingleSelection);
    row->addWidget(IxItemListEditorFieldMapping, 3);
    row->addLayout(listBox, 2);
    l->addLayout(row, 1);
    auto linkCurrent = [this] {
        if (!lbAvailableColumns->currentItem()) return;
        wizard_.linkHeading(IxItemListEditorFieldMapping->currentRow(), toStdString(lbAvailableColumns->currentItem()->text()));
        afterCall();
    };
    connect(lbAvailableColumns, &QListWidget::itemDoubleClicked, this, linkCurrent);
    lbAvailableColumns->installEventFilter(new RowKeys(lbAvailableColumns, linkCurrent));
    auto unlinkCurrent = [this] {
        wizard_.unlinkRow(IxItemListEditorFieldMapping->currentRow());
        afterCall();
    };
    connect(IxItemListEditorFieldMapping, &QTableWidget::cellDoubleClicked, this, unlinkCurrent);
    return page;
}

QWidget *TfmHDU_ExcelImport::valuePage() {
    auto *page = new QWidget(this);
    auto *l = new QVBoxLayout(page);
    l->addWidget(guidance("Link each value found in your file to a TARLO score: drag a score onto the value, or "
                          "double-click a score to link it to the selected value. Double-click a value to clear it.",
                          page));
    auto *top = new QHBoxLayout;
    auto *typeBox = new QGroupBox("Select the type of values exported from Excel or CSV", page);
    auto *types = new QVBoxLayout(typeBox);
    rgValueType = new QButtonGroup(typeBox);
    auto *full = new QRadioButton("Full levels only", typeBox);
    auto *all = new QRadioButton("Full and sub-divided levels", typeBox);
    all->setChecked(true);
    rgValueType->addButton(full, 0);
    rgValueType->addButton(all, 1);
    types->addWidget(full);
    types->addWidget(all);
    top->addWidget(typeBox);
    gbValueSet = new QGroupBox(page);
    auto *sets = new QHBoxLayout(gbValueSet);
    cbImportValueMapping = new QComboBox(gbValueSet);
    cbImportValueMapping->setObjectName("cbImportValueMapping");
    cbImportValueMapping->setEditable(true);
    cbImportValueMapping->setInsertPolicy(QComboBox::NoInsert);
    bbtnApplyValueTransform = plainButton("&Apply value mapping set", "bbtnApplyValueTransform", gbValueSet);
    auto *valueSetLabel = new QLabel("Value mapping &set:", gbValueSet);
    valueSetLabel->setBuddy(cbImportValueMapping);
    sets->addWidget(valueSetLabel);
    sets->addWidget(cbImportValueMapping, 1);
    sets->addWidget(bbtnApplyValueTransform);
    top->addWidget(gbValueSet, 1);
    l->addLayout(top);
    auto *row = new QHBoxLayout;
    auto *scoreBox = new QVBoxLayout;
    scoreBox->addWidget(new QLabel("TARLO scores", page));
    lbScores = new QListWidget(page);
    lbScores->setObjectName("lbScores");
    lbScores->setDragEnabled(true);
    lbScores->setDragDropMode(QAbstractItemView::DragOnly);
    scoreBox->addWidget(lbScores);
    IxItemListEditorValueMapping = new DropTable(
        lbScores,
        [this](int r, const QString &text) {
            wizard_.linkLevel(r, toStdString(text));
            afterCall();
        },
        page);
    IxItemListEditorValueMapping->setObjectName("IxItemListEditorValueMapping");
    IxItemListEditorValueMapping->setColumnCount(2);
    IxItemListEditorValueMapping->setHorizontalHeaderLabels({"Excel/CSV value", "TARLO score"});
    IxItemListEditorValueMapping->horizontalHeader()->setStretchLastSection(true);
    IxItemListEditorValueMapping->setColumnWidth(0, 260);
    IxItemListEditorValueMapping->verticalHeader()->hide();
    IxItemListEditorValueMapping->setSelectionBehavior(QAbstractItemView::SelectRows);
    IxItemListEditorValueMapping->setSelectionMode(QAbstractItemView::SingleSelection);
    row->addWidget(IxItemListEditorValueMapping, 3);
    row->addLayout(scoreBox, 1);
    l->addLayout(row, 1);

    connect(rgValueType, &QButtonGroup::idClicked, this, [this](int id) {
        wizard_.setFullLevelsOnly(id == 0);
        afterCall();
    });
    auto linkCurrent = [this] {
        if (!lbScores->currentItem()) return;
        wizard_.linkLevel(IxItemListEditorValueMapping->currentRow(), toStdString(lbScores->currentItem()->text()));
        afterCall();
    };
    connect(lbScores, &QListWidget::itemDoubleClicked, this, linkCurrent);
    lbScores->installEventFilter(new RowKeys(lbScores, linkCurrent));
    connect(IxItemListEditorValueMapping, &QTableWidget::cellDoubleClicked, this, [this](int r, int) {
        wizard_.clearLevel(r);
        afterCall();
    });
    auto choose = [this] {
        if (filling_) return;
        const std::string name = toStdString(cbImportValueMapping->currentText());
        if (name == wizard_.valueSetName()) return;
        wizard_.chooseValueSet(name);
        afterCall();
    };
    connect(cbImportValueMapping, &QComboBox::activated, this, choose);
    connect(cbImportValueMapping->lineEdit(), &QLineEdit::editingFinished, this, choose);
    connect(bbtnApplyValueTransform, &QPushButton::clicked, this, [this, choose] {
        choose();
        wizard_.applyValueSet();
        afterCall();
    });
    return page;
}

QWidget *TfmHDU_ExcelImport::completePage() {
    auto *page = new QWidget(this);
    auto *l = new QVBoxLayout(page);
    lblComplete = guidance({}, page);
    lblComplete->setObjectName("lblComplete");
    l->addWidget(lblComplete);
    l->addStretch();
    return page;
}

void TfmHDU_ExcelImport::rebuildGrids() {
    const QSignalBlocker block(PgCtlStrGrid);
    while (PgCtlStrGrid->count()) {
        QWidget *w = PgCtlStrGrid->widget(0);
        PgCtlStrGrid->removeTab(0);
        delete w;
    }
    for (ImportGridModel *m : models_) delete m;
    models_.clear();
    views_.clear();
    const auto &grids = wizard_.grids();
    for (std::size_t i = 0; i < grids.size(); ++i) {
        auto *view = new QTableView(PgCtlStrGrid);
        view->setObjectName(QString("grid%1").arg(i));
        auto *model = new ImportGridModel(grids[i], [this](int row) { return wizard_.rowLabel(row); }, view);
        view->setModel(model);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->verticalHeader()->setDefaultSectionSize(20);
        view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        connect(view, &QTableView::clicked, this, [this](const QModelIndex &index) {
            wizard_.clickRow(index.row() + 1);
            afterCall();
        });
        view->installEventFilter(new RowKeys(view, [this, view] {
            if (!view->currentIndex().isValid()) return;
            wizard_.clickRow(view->currentIndex().row() + 1);
            afterCall();
        }));
        // Columns as wide as the texts of their first rows (a UPN shown whole), at most a third
        // of the window; the user may still resize them.
        view->horizontalHeader()->setResizeContentsPrecision(200);
        view->resizeColumnsToContents();
        for (int c = 0; c < model->columnCount(); ++c)
            view->setColumnWidth(c, std::min(view->columnWidth(c), 300));
        PgCtlStrGrid->addTab(view, toQString(grids[i].name));
        // The keyboard starts on the first row.
        if (model->rowCount() > 0) view->setCurrentIndex(model->index(0, 0));
        models_.push_back(model);
        views_.push_back(view);
    }
    shownGrids_ = grids.empty() ? nullptr : &grids[0];
    shownGridCount_ = grids.size();
}

void TfmHDU_ExcelImport::showGridRowLabels() {
    for (ImportGridModel *m : models_) m->refreshRowLabels();
}

void TfmHDU_ExcelImport::fillColumnMapping() {
    const ColumnMapping &m = wizard_.columns();
    int red = 0;
    for (const ImportTargetField &f : m.fields()) red += f.identity ? 1 : 0;
    fillEditor(IxItemListEditorFieldMapping, m.rows(), red);
    fillList(lbAvailableColumns, m.available());
}

void TfmHDU_ExcelImport::fillValueMapping() {
    fillEditor(IxItemListEditorValueMapping, wizard_.values().rows(), 0);
    fillList(lbScores, wizard_.values().scoreList());
    rgValueType->button(wizard_.values().fullLevelsOnly() ? 0 : 1)->setChecked(true);
}

void TfmHDU_ExcelImport::afterCall() {
    if (wizard_.closed()) {
        accept();
        return;
    }
    refresh();
}

void TfmHDU_ExcelImport::refresh() {
    filling_ = true;
    const int stage = wizard_.stage();
    lblImportDescription->setText(stage == 1 ? QString() : toQString(wizard_.importDescription()));
    lblStage->setText(toQString(wizard_.stageTitle()));
    pages->setCurrentIndex(stage == 1 ? 0 : stage <= 3 ? 1 : stage == 4 ? 2 : stage == 5 ? 3 : 4);
    acGoNextStage->setVisible(wizard_.nextVisible());
    acGoBackAStage->setVisible(wizard_.backVisible());
    acGoNextStage->setEnabled(wizard_.nextEnabled());
    acGoNextStage->setText(toQString("&" + wizard_.nextCaption()));
    bbtnSave->setVisible(wizard_.saveVisible());
    bbtnSave->setText(toQString(wizard_.saveCaption()));
    lblFieldStatus->setText(toQString(wizard_.fieldStatus()));
    lblValueStatus->setText(toQString(wizard_.valueStatus()));

    gbFieldSet->setTitle(toQString(wizard_.fieldSetGroupCaption()));
    gbFieldSet->setEnabled(wizard_.fieldSetChooserEnabled());
    fillChooser(cbImportTransform, wizard_.fieldSetNames(), wizard_.fieldSetName(), wizard_.fieldSetChooserEnabled());
    lblFieldSetDescription->setText(toQString(wizard_.fieldSetDescription()));

    const auto &grids = wizard_.grids();
    if ((grids.empty() ? nullptr : &grids[0]) != shownGrids_ || grids.size() != shownGridCount_) rebuildGrids();
    gbOptions->setEnabled(stage == 2);
    if (YearSelector->count() != static_cast<int>(wizard_.yearLabels().size())) {
        YearSelector->clear();
        for (const std::string &y : wizard_.yearLabels()) YearSelector->addItem(toQString(y));
    }
    YearSelector->setCurrentIndex(wizard_.yearIndex());
    for (int i = 0; i < 3; ++i) {
        QAbstractButton *b = rgImportType->button(i);
        b->setText(toQString(wizard_.kindCaption(static_cast<ImportKind>(i))));
        b->setChecked(static_cast<int>(wizard_.kind()) == i);
    }
    for (int i = 0; i < PgCtlStrGrid->count(); ++i) PgCtlStrGrid->setTabVisible(i, wizard_.sheetTabVisible(i));
    if (wizard_.activeGrid() >= 0) PgCtlStrGrid->setCurrentIndex(wizard_.activeGrid());
    showGridRowLabels();

    if (stage == 4) fillColumnMapping();
    gbValueSet->setTitle(toQString(wizard_.valueSetGroupCaption()));
    bbtnApplyValueTransform->setEnabled(wizard_.valueSetChooserEnabled());
    fillChooser(cbImportValueMapping, wizard_.valueSetNames(), wizard_.valueSetName(), wizard_.valueSetChooserEnabled());
    cbImportValueMapping->setToolTip(toQString(wizard_.valueSetHint()));
    if (stage == 5) fillValueMapping();
    lblComplete->setText(toQString("Click \"Finish\" to import " + core::lowerAscii(wizard_.importTypeText()) +
                                   " from " + wizard_.filePath() +
                                   " into TARLO, or \"Back\" to change the mappings."));
    filling_ = false;

    if (stage == 1) btnOpenImportFile->setFocus();
    else if ((stage == 2 || stage == 3) && wizard_.activeGrid() >= 0 &&
             wizard_.activeGrid() < static_cast<int>(views_.size()) && !views_[static_cast<std::size_t>(wizard_.activeGrid())]->hasFocus() &&
             !YearSelector->hasFocus())
        views_[static_cast<std::size_t>(wizard_.activeGrid())]->setFocus();
}

}  // namespace tarlo::imports::assessment
