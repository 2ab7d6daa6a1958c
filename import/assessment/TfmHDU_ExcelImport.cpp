#include "import/assessment/TfmHDU_ExcelImport.h"

#include <algorithm>

#include <QButtonGroup>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "import/assessment/ImportGridModel.h"
#include "platform/qt/QtText.h"

namespace tarlo::imports::assessment {

namespace {

using qt::toQString;
using qt::toStdString;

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

const MappingImportWindow::Frame kExcelWindowFrame{"fmHDU_ExcelImport", "TARLO Excel/CSV Historical Data Import Utility",
                                                   "Excel or CSV Data Import Wizard", 910, kExcelImportHelpContext};

}  // namespace

TfmHDU_ExcelImport::TfmHDU_ExcelImport(ExcelImportWizard &wizard, AskSave askSave, QWidget *parent)
    : MappingImportWindow(wizard, std::move(askSave), kExcelWindowFrame, parent), wizard_(wizard) {
    pages->addWidget(filePage());
    pages->addWidget(sheetPage());
    pages->addWidget(columnPage());
    pages->addWidget(valuePage());
    pages->addWidget(completePage());
    refresh();
}

TfmHDU_ExcelImport::~TfmHDU_ExcelImport() = default;

QWidget *TfmHDU_ExcelImport::filePage() {
    auto *page = new QWidget(this);
    auto *l = new QVBoxLayout(page);
    l->addWidget(wizardGuidance("Click \"Select file to import\" and choose the Excel spreadsheet (.xls or .xlsx) or CSV "
                                "file that holds the results or targets. If you saved the layout of a similar file "
                                "before, choose its field mapping set first.",
                                page));
    btnOpenImportFile = wizardButton("Select &file to import", "btnOpenImportFile", page);
    l->addWidget(btnOpenImportFile, 0, Qt::AlignLeft);
    gbFieldSet = new QGroupBox(page);
    gbFieldSet->setObjectName("gbFieldSet");
    auto *g = new QVBoxLayout(gbFieldSet);
    cbImportTransform = setChooser("cbImportTransform", gbFieldSet);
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
    auto choose = [this] { chooseNamedSet(cbImportTransform, MappingKind::Field); };
    connect(cbImportTransform, &QComboBox::activated, this, choose);
    connect(cbImportTransform->lineEdit(), &QLineEdit::editingFinished, this, choose);
    return page;
}

QWidget *TfmHDU_ExcelImport::sheetPage() {
    auto *page = new QWidget(this);
    auto *l = new QVBoxLayout(page);
    gbOptions = new QGroupBox("Select import options", page);
    addYearAndKinds(new QHBoxLayout(gbOptions), gbOptions);
    l->addWidget(gbOptions);
    l->addWidget(wizardGuidance("Click the row that holds the column headings (Stage 2), then the first row that holds "
                                "data (Stage 3). Use the tabs to choose the sheet of a workbook.",
                                page));
    PgCtlStrGrid = new QTabWidget(page);
    PgCtlStrGrid->setObjectName("PgCtlStrGrid");
    l->addWidget(PgCtlStrGrid, 1);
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
    l->addWidget(wizardGuidance("Drag each column heading of your file onto the TARLO subject it holds, or double-click "
                                "a heading to link it to the selected subject. Double-click a subject to unlink it. The "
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
    const auto link = [this](int r, const std::string &heading) { wizard_.linkHeading(r, heading); };
    IxItemListEditorFieldMapping = new DropTable(
        lbAvailableColumns,
        [this, link](int r, const QString &text) {
            link(r, toStdString(text));
            afterCall();
        },
        page);
    IxItemListEditorFieldMapping->setObjectName("IxItemListEditorFieldMapping");
    setUpMappingEditor(IxItemListEditorFieldMapping, "TARLO subject", "Excel/CSV source column", 260);
    row->addWidget(IxItemListEditorFieldMapping, 3);
    row->addLayout(listBox, 2);
    l->addLayout(row, 1);
    connectMappingEditor(IxItemListEditorFieldMapping, lbAvailableColumns, link,
                         [this](int r) { wizard_.unlinkRow(r); });
    return page;
}

QWidget *TfmHDU_ExcelImport::valuePage() {
    auto *page = new QWidget(this);
    auto *l = new QVBoxLayout(page);
    l->addWidget(wizardGuidance("Link each value found in your file to a TARLO score: drag a score onto the value, or "
                                "double-click a score to link it to the selected value. Double-click a value to clear "
                                "it.",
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
    cbImportValueMapping = setChooser("cbImportValueMapping", gbValueSet);
    bbtnApplyValueTransform = wizardButton("&Apply value mapping set", "bbtnApplyValueTransform", gbValueSet);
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
    setUpMappingEditor(IxItemListEditorValueMapping, "Excel/CSV value", "TARLO score", 260);
    row->addWidget(IxItemListEditorValueMapping, 3);
    row->addLayout(scoreBox, 1);
    l->addLayout(row, 1);

    connect(rgValueType, &QButtonGroup::idClicked, this, [this](int id) {
        wizard_.setFullLevelsOnly(id == 0);
        afterCall();
    });
    connectMappingEditor(
        IxItemListEditorValueMapping, lbScores, [this](int r, const std::string &level) { wizard_.linkLevel(r, level); },
        [this](int r) { wizard_.clearLevel(r); });
    auto choose = [this] { chooseNamedSet(cbImportValueMapping, MappingKind::Value); };
    connect(cbImportValueMapping, &QComboBox::activated, this, choose);
    connect(cbImportValueMapping->lineEdit(), &QLineEdit::editingFinished, this, choose);
    connect(bbtnApplyValueTransform, &QPushButton::clicked, this, [this, choose] {
        choose();
        wizard_.applyValueSet();
        afterCall();
    });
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
        actOnReturnOrSpace(view, [this, view] {
            if (!view->currentIndex().isValid()) return;
            wizard_.clickRow(view->currentIndex().row() + 1);
            afterCall();
        });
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
    fillMappingEditor(IxItemListEditorFieldMapping, m.rows(), red);
    fillMappingList(lbAvailableColumns, m.available());
}

void TfmHDU_ExcelImport::fillValueMapping() {
    fillMappingEditor(IxItemListEditorValueMapping, wizard_.values().rows(), 0);
    fillMappingList(lbScores, wizard_.values().scoreList());
    rgValueType->button(wizard_.values().fullLevelsOnly() ? 0 : 1)->setChecked(true);
}

void TfmHDU_ExcelImport::showPages() {
    const int stage = wizard_.stage();
    pages->setCurrentIndex(stage == 1 ? 0 : stage <= 3 ? 1 : stage == 4 ? 2 : stage == 5 ? 3 : 4);

    gbFieldSet->setTitle(toQString(wizard_.fieldSetGroupCaption()));
    gbFieldSet->setEnabled(wizard_.fieldSetChooserEnabled());
    fillSetChooser(cbImportTransform, wizard_.fieldSetNames(), wizard_.fieldSetName(), wizard_.fieldSetChooserEnabled());
    lblFieldSetDescription->setText(toQString(wizard_.fieldSetDescription()));

    const auto &grids = wizard_.grids();
    if ((grids.empty() ? nullptr : &grids[0]) != shownGrids_ || grids.size() != shownGridCount_) rebuildGrids();
    gbOptions->setEnabled(stage == 2);
    for (int i = 0; i < PgCtlStrGrid->count(); ++i) PgCtlStrGrid->setTabVisible(i, wizard_.sheetTabVisible(i));
    if (wizard_.activeGrid() >= 0) PgCtlStrGrid->setCurrentIndex(wizard_.activeGrid());
    showGridRowLabels();

    if (stage == 4) fillColumnMapping();
    gbValueSet->setTitle(toQString(wizard_.valueSetGroupCaption()));
    bbtnApplyValueTransform->setEnabled(wizard_.valueSetChooserEnabled());
    fillSetChooser(cbImportValueMapping, wizard_.valueSetNames(), wizard_.valueSetName(),
                   wizard_.valueSetChooserEnabled());
    cbImportValueMapping->setToolTip(toQString(wizard_.valueSetHint()));
    if (stage == 5) fillValueMapping();
}

void TfmHDU_ExcelImport::placeFocus() {
    const int stage = wizard_.stage();
    if (stage == 1) btnOpenImportFile->setFocus();
    else if ((stage == 2 || stage == 3) && wizard_.activeGrid() >= 0 &&
             wizard_.activeGrid() < static_cast<int>(views_.size()) && !views_[static_cast<std::size_t>(wizard_.activeGrid())]->hasFocus() &&
             !YearSelector->hasFocus())
        views_[static_cast<std::size_t>(wizard_.activeGrid())]->setFocus();
}

}  // namespace tarlo::imports::assessment
