#include "import/assessment/TfmAM7Import.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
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
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/base/Text.h"
#include "import/assessment/TfmSaveTransform.h"
#include "platform/qt/QtText.h"

namespace tarlo::imports::assessment {

namespace {

using qt::toQString;
using qt::toStdString;

class ListKeys : public QObject {
public:
    ListKeys(QObject *parent, std::function<void()> act) : QObject(parent), act_(std::move(act)) {}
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

QPushButton *plainButton(const QString &text, const char *name, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QTableWidget *editor(const QString &left, const QString &right, QWidget *parent) {
    auto *t = new QTableWidget(parent);
    t->setColumnCount(2);
    t->setHorizontalHeaderLabels({left, right});
    t->horizontalHeader()->setStretchLastSection(true);
    t->setColumnWidth(0, 300);
    t->verticalHeader()->hide();
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return t;
}

void fillEditor(QTableWidget *table, const std::vector<MappingRow> &rows) {
    const int current = table->currentRow();
    table->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        table->setItem(r, 0, new QTableWidgetItem(toQString(rows[static_cast<std::size_t>(r)].name)));
        table->setItem(r, 1, new QTableWidgetItem(toQString(rows[static_cast<std::size_t>(r)].value)));
    }
    if (table->rowCount()) table->setCurrentCell(std::clamp(current, 0, table->rowCount() - 1), 1);
}

void fillList(QListWidget *list, const std::vector<std::string> &items) {
    const int current = list->currentRow();
    list->clear();
    for (const std::string &s : items) list->addItem(toQString(s));
    if (list->count()) list->setCurrentRow(std::clamp(current, 0, list->count() - 1));
}

void fillChooser(QComboBox *box, const std::vector<std::string> &names, const std::string &chosen) {
    const QSignalBlocker block(box);
    box->clear();
    for (const std::string &n : names) box->addItem(toQString(n));
    box->setEditText(toQString(chosen));
    box->setStyleSheet(names.size() >= 2 ? QString() : QStringLiteral("QComboBox { color: blue; }"));
}

QString colour(Am7ImportWizard::Colour c) {
    return c == Am7ImportWizard::Colour::Red ? "color: red;" : c == Am7ImportWizard::Colour::Blue ? "color: blue;" : "color: black;";
}

std::optional<dbf::Date> dateOf(const QLineEdit *e) {
    const std::string text = toStdString(e->text()).c_str();
    return am7Date(text);
}

QString dateText(std::optional<dbf::Date> d) {
    if (!d) return {};
    int y = 0, m = 0, day = 0;
    d->toYmd(y, m, day);
    return QString("%1/%2/%3").arg(day, 2, 10, QChar('0')).arg(m, 2, 10, QChar('0')).arg(y, 4, 10, QChar('0'));
}

}  // namespace

TfmAM7Import::TfmAM7Import(Am7ImportWizard &wizard, AskSave askSave, QWidget *parent)
    : QDialog(parent), wizard_(wizard), askSave_(std::move(askSave)) {
    setObjectName("fmAM7Import");
    setWindowTitle("TARLO AM7 Historical Data Import Utility");
    setProperty("helpContext", kAm7ImportHelpContext);
    auto *layout = new QVBoxLayout(this);
    auto *header = new QWidget(this);
    header->setObjectName("pnlHeader");
    header->setStyleSheet("#pnlHeader { background: white; }");
    auto *headerLayout = new QVBoxLayout(header);
    auto *title = new QLabel("AM7 Data Import Wizard", header);
    QFont big = title->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.4);
    title->setFont(big);
    headerLayout->addWidget(title);
    lblImportDescription = new QLabel(header);
    headerLayout->addWidget(lblImportDescription);
    layout->addWidget(header);
    lblStage = new QLabel(this);
    QFont bold = lblStage->font();
    bold.setBold(true);
    lblStage->setFont(bold);
    layout->addWidget(lblStage);
    pages = new QStackedWidget(this);
    pages->addWidget(filePage());
    pages->addWidget(optionsPage());
    pages->addWidget(aspectPage());
    pages->addWidget(valuePage());
    pages->addWidget(completePage());
    layout->addWidget(pages, 1);
    auto *status = new QHBoxLayout;
    auto *labels = new QVBoxLayout;
    lblFieldStatus = new QLabel(this);
    lblValueStatus = new QLabel(this);
    labels->addWidget(lblFieldStatus);
    labels->addWidget(lblValueStatus);
    status->addLayout(labels);
    status->addStretch();
    bbtnSave = plainButton("Save subject mappings", "bbtnSave", this);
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
        const bool chosen = askSave_ ? askSave_(answer)
                                     : showSaveTransform(answer, wizard_.userInterface(), kAm7ImportHelpContext, this);
        if (chosen) wizard_.saveMappingSet(answer);
        afterCall();
    });
    const QScreen *screen = parent ? parent->screen() : QApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1366, 768);
    const int height = screen && screen->geometry().height() > 768 ? 730 : area.height();
    resize(908, height);
    move(area.x() + (area.width() - 908) / 2, height == 730 ? area.y() + (area.height() - 730) / 2 : area.y());
    refresh();
}

QWidget *TfmAM7Import::filePage() {
    auto *page = new QWidget(this);
    auto *l = new QVBoxLayout(page);
    btnOpenImportFile = plainButton("Select &file to import", "btnOpenImportFile", page);
    l->addWidget(btnOpenImportFile, 0, Qt::AlignLeft);
    lblFileName = new QLabel(page);
    lblFileName->setWordWrap(true);
    l->addWidget(lblFileName);
    memHeader = new QLabel(page);
    memHeader->setObjectName("memHeader");
    memHeader->setWordWrap(true);
    memHeader->setFrameShape(QFrame::StyledPanel);
    memHeader->setMinimumHeight(60);
    l->addWidget(memHeader);
    gbFieldSet = new QGroupBox(page);
    auto *g = new QVBoxLayout(gbFieldSet);
    auto *setLabel = new QLabel("Subject mapping &set:", gbFieldSet);
    cbImportTransform = new QComboBox(gbFieldSet);
    cbImportTransform->setEditable(true);
    cbImportTransform->setInsertPolicy(QComboBox::NoInsert);
    setLabel->setBuddy(cbImportTransform);
    g->addWidget(setLabel);
    g->addWidget(cbImportTransform);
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

QWidget *TfmAM7Import::optionsPage() {
    auto *page = new QWidget(this);
    auto *l = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    auto *years = new QVBoxLayout;
    years->addWidget(new QLabel("Academic year:", page));
    YearSelector = new QComboBox(page);
    years->addWidget(YearSelector);
    years->addStretch();
    top->addLayout(years);
    auto *kinds = new QVBoxLayout;
    rgImportType = new QButtonGroup(page);
    for (int i = 0; i < 3; ++i) {
        auto *r = new QRadioButton(page);
        rgImportType->addButton(r, i);
        kinds->addWidget(r);
    }
    top->addLayout(kinds, 1);
    l->addLayout(top);
    auto *filter = new QGroupBox("Results to import", page);
    auto *f = new QVBoxLayout(filter);
    rbResultSet = new QRadioButton("&Result set", filter);
    cbResultSets = new QComboBox(filter);
    rbDateRange = new QRadioButton("&Date range", filter);
    auto *dates = new QHBoxLayout;
    dtAfter = new QLineEdit(filter);
    dtAfter->setObjectName("dtAfter");
    dtAfter->setPlaceholderText("dd/mm/yyyy");
    dtBefore = new QLineEdit(filter);
    dtBefore->setObjectName("dtBefore");
    dtBefore->setPlaceholderText("dd/mm/yyyy");
    auto *afterLabel = new QLabel("Assessed &after:", filter);
    afterLabel->setBuddy(dtAfter);
    auto *beforeLabel = new QLabel("Assessed b&efore:", filter);
    beforeLabel->setBuddy(dtBefore);
    dates->addWidget(afterLabel);
    dates->addWidget(dtAfter);
    dates->addWidget(beforeLabel);
    dates->addWidget(dtBefore);
    dates->addStretch();
    f->addWidget(rbResultSet);
    f->addWidget(cbResultSets);
    f->addWidget(rbDateRange);
    f->addLayout(dates);
    lblRecords = new QLabel(filter);
    lblRecords->setObjectName("lblRecords");
    f->addWidget(lblRecords);
    l->addWidget(filter);
    memHeaderCopy = new QLabel(page);
    memHeaderCopy->setWordWrap(true);
    memHeaderCopy->setFrameShape(QFrame::StyledPanel);
    l->addWidget(memHeaderCopy);
    l->addStretch();
    connect(YearSelector, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (filling_) return;
        wizard_.selectYear(i);
        afterCall();
    });
    connect(rgImportType, &QButtonGroup::idClicked, this, [this](int id) {
        wizard_.selectKind(static_cast<ImportKind>(id));
        afterCall();
    });
    connect(rbResultSet, &QRadioButton::clicked, this, [this] {
        wizard_.chooseResultSetOption(true);
        afterCall();
    });
    connect(rbDateRange, &QRadioButton::clicked, this, [this] {
        wizard_.chooseResultSetOption(false);
        afterCall();
    });
    connect(cbResultSets, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (filling_) return;
        wizard_.chooseResultSet(i);
        afterCall();
    });
    connect(dtAfter, &QLineEdit::editingFinished, this, [this] {
        if (filling_ || dateOf(dtAfter) == wizard_.after()) return;
        wizard_.setAfter(dateOf(dtAfter));
        afterCall();
    });
    connect(dtBefore, &QLineEdit::editingFinished, this, [this] {
        if (filling_ || dateOf(dtBefore) == wizard_.before()) return;
        wizard_.setBefore(dateOf(dtBefore));
        afterCall();
    });
    return page;
}

QWidget *TfmAM7Import::aspectPage() {
    auto *page = new QWidget(this);
    auto *l = new QHBoxLayout(page);
    IxItemListEditorFieldMapping = editor("TARLO subject", "Assessment Manager 7 source aspect", page);
    l->addWidget(IxItemListEditorFieldMapping, 3);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel("Available aspects from import file", page));
    lbAvailableAspects = new QListWidget(page);
    right->addWidget(lbAvailableAspects);
    l->addLayout(right, 2);
    auto link = [this] {
        if (!lbAvailableAspects->currentItem()) return;
        wizard_.linkAspect(IxItemListEditorFieldMapping->currentRow(), toStdString(lbAvailableAspects->currentItem()->text()));
        afterCall();
    };
    connect(lbAvailableAspects, &QListWidget::itemDoubleClicked, this, link);
    lbAvailableAspects->installEventFilter(new ListKeys(lbAvailableAspects, link));
    connect(IxItemListEditorFieldMapping, &QTableWidget::cellDoubleClicked, this, [this](int r, int) {
        wizard_.unlinkRow(r);
        afterCall();
    });
    return page;
}

QWidget *TfmAM7Import::valuePage() {
    auto *page = new QWidget(this);
    auto *l = new QVBoxLayout(page);
    auto *sets = new QHBoxLayout;
    auto *label = new QLabel("Value mapping &set:", page);
    cbImportValueMapping = new QComboBox(page);
    cbImportValueMapping->setEditable(true);
    cbImportValueMapping->setInsertPolicy(QComboBox::NoInsert);
    label->setBuddy(cbImportValueMapping);
    bbtnApplyValueTransform = plainButton("&Apply value mapping set", "bbtnApplyValueTransform", page);
    sets->addWidget(label);
    sets->addWidget(cbImportValueMapping, 1);
    sets->addWidget(bbtnApplyValueTransform);
    l->addLayout(sets);
    auto *row = new QHBoxLayout;
    IxItemListEditorValueMapping = editor("GradeSet value", "TARLO score", page);
    row->addWidget(IxItemListEditorValueMapping, 3);
    lbScores = new QListWidget(page);
    row->addWidget(lbScores, 1);
    l->addLayout(row, 1);
    auto link = [this] {
        if (!lbScores->currentItem()) return;
        wizard_.linkLevel(IxItemListEditorValueMapping->currentRow(), toStdString(lbScores->currentItem()->text()));
        afterCall();
    };
    connect(lbScores, &QListWidget::itemDoubleClicked, this, link);
    lbScores->installEventFilter(new ListKeys(lbScores, link));
    connect(IxItemListEditorValueMapping, &QTableWidget::cellDoubleClicked, this, [this](int r, int) {
        wizard_.clearLevel(r);
        afterCall();
    });
    auto choose = [this] {
        if (filling_) return;
        const std::string name = toStdString(cbImportValueMapping->currentText());
        if (name != wizard_.valueSetName()) wizard_.chooseValueSet(name);
    };
    connect(cbImportValueMapping->lineEdit(), &QLineEdit::editingFinished, this, choose);
    connect(bbtnApplyValueTransform, &QPushButton::clicked, this, [this, choose] {
        choose();
        wizard_.applyValueSet();
        afterCall();
    });
    return page;
}

QWidget *TfmAM7Import::completePage() {
    auto *page = new QWidget(this);
    auto *l = new QVBoxLayout(page);
    lblComplete_ = new QLabel(page);
    lblComplete_->setWordWrap(true);
    l->addWidget(lblComplete_);
    l->addStretch();
    return page;
}

void TfmAM7Import::afterCall() {
    if (wizard_.closed()) {
        accept();
        return;
    }
    refresh();
}

void TfmAM7Import::refresh() {
    filling_ = true;
    const int stage = wizard_.stage();
    lblImportDescription->setText(stage == 1 ? QString() : toQString(wizard_.importDescription()));
    lblStage->setText(toQString(wizard_.stageTitle()));
    pages->setCurrentIndex(stage == 1 ? 0 : stage == 2 ? 1 : stage == 3 ? 2 : stage == 4 ? 3 : 4);
    acGoBackAStage->setVisible(stage != 1);
    acGoNextStage->setEnabled(wizard_.nextEnabled());
    acGoNextStage->setText(toQString("&" + wizard_.nextCaption()));
    bbtnSave->setVisible(wizard_.saveVisible());
    bbtnSave->setText(toQString(wizard_.saveCaption()));
    lblFieldStatus->setText(toQString(wizard_.fieldStatus()));
    lblValueStatus->setText(toQString(wizard_.valueStatus()));

    lblFileName->setText(toQString(wizard_.filePath()));
    memHeader->setText(toQString(wizard_.headerText()).replace('\r', '\n'));
    memHeader->setStyleSheet(colour(wizard_.headerColour()));
    memHeaderCopy->setText(memHeader->text());
    const bool sets = wizard_.fieldSetNames().size() >= 2;
    gbFieldSet->setTitle(sets ? "Select a user defined subject mapping set" : "No user defined subject mapping sets available");
    gbFieldSet->setEnabled(sets);
    fillChooser(cbImportTransform, wizard_.fieldSetNames(), wizard_.fieldSetName());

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
    const std::vector<std::string> choices = wizard_.resultSetChoices();
    if (cbResultSets->count() != static_cast<int>(choices.size())) {
        cbResultSets->clear();
        for (const std::string &c : choices) cbResultSets->addItem(toQString(c));
    }
    cbResultSets->setCurrentIndex(wizard_.resultSetIndex());
    rbResultSet->setChecked(wizard_.byResultSet());
    rbDateRange->setChecked(!wizard_.byResultSet());
    cbResultSets->setEnabled(wizard_.byResultSet());
    dtAfter->setEnabled(!wizard_.byResultSet());
    dtBefore->setEnabled(!wizard_.byResultSet());
    if (!dtAfter->hasFocus()) dtAfter->setText(dateText(wizard_.after()));
    if (!dtBefore->hasFocus()) dtBefore->setText(dateText(wizard_.before()));
    lblRecords->setText(toQString(wizard_.recordsText()));
    lblRecords->setStyleSheet(colour(wizard_.recordsColour()));

    if (stage == 3) {
        fillEditor(IxItemListEditorFieldMapping, wizard_.columns().rows());
        fillList(lbAvailableAspects, wizard_.columns().available());
    }
    fillChooser(cbImportValueMapping, wizard_.valueSetNames(), wizard_.valueSetName());
    bbtnApplyValueTransform->setEnabled(wizard_.valueSetNames().size() >= 2);
    if (stage == 4) {
        fillEditor(IxItemListEditorValueMapping, wizard_.values().rows());
        fillList(lbScores, wizard_.values().scoreList());
    }
    lblComplete_->setText(toQString("Click \"Finish\" to import " + core::lowerAscii(wizard_.kindCaption(wizard_.kind())) +
                                    " from " + wizard_.filePath() + " into TARLO, or \"Back\" to change the mappings."));
    filling_ = false;
    if (stage == 1) btnOpenImportFile->setFocus();
}

}  // namespace tarlo::imports::assessment
