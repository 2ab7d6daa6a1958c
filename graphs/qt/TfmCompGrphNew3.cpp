#include "graphs/qt/TfmCompGrphNew3.h"

#include <memory>

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/dbf/DbfError.h"
#include "core/ui/UserInterface.h"
#include "graphs/kinds/CompGrphNew1.h"
#include "graphs/qt/ChartHintWindow.h"
#include "graphs/qt/ChartView.h"
#include "graphs/qt/CohortWindowParts.h"
#include "graphs/qt/ViewText.h"
#include "graphs/qt/ToolBarActions.h"

namespace tarlo::graphs::qt {

TfmCompGrphNew3::TfmCompGrphNew3(CompGrphNew3 &logic, ValueAddedWindowServices services, QWidget *parent)
    : QDialog(parent), logic_(logic), services_(std::move(services)) {
    setObjectName("TfmCompGrphNew3");
    setWindowTitle(q(logic_.windowCaption()));

    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName("ActionToolBar1");
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto makeAction = [this, toolBar](const char *name, const char *text, const char *hint) {
        return addToolBarAction(this, toolBar, actions_, name, QString::fromUtf8(text), QString::fromUtf8(hint));
    };
    auto *print = makeAction("acPrint", "&Print", "Create a printed copy of this graph");
    auto *save = makeAction("acSave", "&Save", "Save this graph to an external file");
    auto *close = makeAction("acClose", "&Close", "");
    print->setShortcut(QKeySequence::Print);
    save->setShortcut(QKeySequence::Save);
    auto output = [this](PageOutput how) {
        if (!logic_.outputsEnabled()) return;
        services_.outputPage(logic_.comp3Page(), how);
    };
    connect(print, &QAction::triggered, this, [output] { output(PageOutput::Print); });
    connect(save, &QAction::triggered, this, [output] { output(PageOutput::Save); });
    connect(close, &QAction::triggered, this, &QDialog::accept);

    auto *options = new QWidget(this);
    options->setObjectName("paOptions");
    auto *grid = new QGridLayout(options);
    auto combo = [options](const char *name) {
        auto *c = new QComboBox(options);
        c->setObjectName(name);
        c->setMinimumWidth(200);
        return c;
    };
    int row = 0;
    // Mnemonics reach the boxes from the keyboard.
    auto add = [&](const char *caption, QWidget *w) {
        auto *l = new QLabel(QString::fromUtf8(caption), options);
        l->setBuddy(w);
        grid->addWidget(l, row, 0);
        grid->addWidget(w, row++, 1);
    };
    cbBasisNeed_ = combo("cbBasisNeed");
    cbNcYear_ = combo("cbNcYear");
    cbSubject_ = combo("cbSubject");
    cbStartTestYear_ = combo("cbStartTestYear");
    cbEndTestYear_ = combo("cbEndTestYear");
    cbFilterDescription_ = combo("cbFilterDescription");
    cbCondition1_ = combo("cbCondition1");
    add("Category of need", cbBasisNeed_);
    add("Current NC &Year group", cbNcYear_);
    add("S&ubject", cbSubject_);
    add("Analyse progress &from", cbStartTestYear_);
    add("t&o", cbEndTestYear_);
    add("Filter condition", cbFilterDescription_);
    grid->addWidget(cbCondition1_, row++, 1);
    lblPupilCount_ = new QLabel(options);
    lblPupilCount_->setObjectName("lblPupilCount");
    lblDataCount_ = new QLabel(options);
    lblDataCount_->setObjectName("lblDataCount");
    add("Total number of pupils selected", lblPupilCount_);
    add("Pupils with results in both start and end year", lblDataCount_);
    lblMedianNote_ = new QLabel(options);
    lblMedianNote_->setObjectName("lblMedianNote");
    lblMedianNote_->setStyleSheet("color: red");
    lblMedianNote_->setWordWrap(true);
    grid->addWidget(lblMedianNote_, row++, 0, 1, 2);
    grid->setRowStretch(row, 1);

    chart_ = new ChartView(this);
    chart_->setObjectName("DBChart1");
    hint_ = new ChartHintWindow(this);
    chart_->setHintWindow(hint_);
    chart_->hintText = [this](const Hit &hit) {
        return hit.kind == Hit::Kind::Mark && hit.series == SeriesMarks ? q(logic_.ChartTool1GetText(hit.index))
                                                                        : QString();
    };
    connect(chart_, &ChartView::rightClicked, this, [this, print, save](int, int, const QPoint &at) {
        QMenu menu(this);
        menu.addAction(print);
        menu.addAction(save);
        menu.exec(at);
    });

    auto *body = new QHBoxLayout;
    body->addWidget(options, 0);
    body->addWidget(chart_, 1);
    auto *outer = new QVBoxLayout(this);
    outer->setMenuBar(toolBar);
    outer->addLayout(body);

    // A box the window fills itself never draws.
    auto byUser = [this] { return !filling_; };
    connect(cbNcYear_, &QComboBox::currentIndexChanged, this, [this, byUser](int i) {
        if (!byUser()) return;
        logic_.cbNcYearChange(i);
        syncFromLogic();
    });
    connect(cbSubject_, &QComboBox::currentIndexChanged, this, [this, byUser](int i) {
        if (!byUser()) return;
        logic_.cbSubjectSelectionChange(i);
        syncFromLogic();
    });
    connect(cbBasisNeed_, &QComboBox::currentIndexChanged, this, [this, byUser](int i) {
        if (!byUser()) return;
        logic_.cbBasisNeedChange(i, true);
        syncFromLogic();
    });
    connect(cbFilterDescription_, &QComboBox::currentIndexChanged, this, [this, byUser](int i) {
        if (!byUser()) return;
        logic_.cbFilterDescriptionChange(i, true);
        syncFromLogic();
    });
    connect(cbCondition1_, &QComboBox::currentIndexChanged, this, [this, byUser](int i) {
        if (!byUser()) return;
        logic_.cbCondition1Change(i, true);
        syncFromLogic();
    });
    for (auto [box, start] : {std::pair{cbStartTestYear_, true}, std::pair{cbEndTestYear_, false}})
        connect(box, &QComboBox::currentIndexChanged, this, [this, byUser, start = start](int i) {
            if (!byUser()) return;
            logic_.TestYearComboChange(start, i, true);
            syncFromLogic();
        });
    syncFromLogic();
    resize(1000, 680);
}

TfmCompGrphNew3::~TfmCompGrphNew3() {
    if (hint_) hint_->release();
}

QAction *TfmCompGrphNew3::action(const QString &name) const { return findAction(actions_, name); }

void TfmCompGrphNew3::syncFromLogic() {
    filling_ = true;
    fillCombo(cbBasisNeed_, logic_.basisNeedItems(), logic_.basisNeedIndex());
    cbBasisNeed_->setEnabled(!logic_.basisNeedReadOnly());
    cbBasisNeed_->setStyleSheet(logic_.basisNeedReadOnly() ? "color: blue" : "");
    fillCombo(cbNcYear_, logic_.ncYearItems(), logic_.ncYearIndex());
    fillCombo(cbSubject_, logic_.subjectItems(), logic_.subjectIndex());
    std::vector<std::string> years;
    for (const CohortYearItem &y : logic_.yearItems()) years.push_back(y.text);
    fillCombo(cbStartTestYear_, years, logic_.startIndex());
    fillCombo(cbEndTestYear_, years, logic_.endIndex());
    fillCombo(cbFilterDescription_, logic_.filterItems(), logic_.filterIndex());
    cbFilterDescription_->setEnabled(!logic_.filterReadOnly());
    cbFilterDescription_->setStyleSheet(logic_.filterReadOnly() ? "color: blue" : "");
    fillCombo(cbCondition1_, logic_.classItems(), logic_.classIndex());
    cbCondition1_->setVisible(logic_.condition1Visible());
    filling_ = false;
    lblPupilCount_->setText(q(logic_.pupilCountText()));
    lblDataCount_->setText(q(logic_.dataCountText()));
    const std::string note = logic_.medianNote();
    lblMedianNote_->setText(q(note));
    lblMedianNote_->setVisible(!note.empty());
    for (const char *name : {"acPrint", "acSave"})
        if (QAction *a = action(name)) a->setEnabled(logic_.outputsEnabled());
    chart_->setChart(logic_.chart());
    if (logic_.focus() == "cbStartTestYear") cbStartTestYear_->setFocus();
    if (logic_.focus() == "cbEndTestYear") cbEndTestYear_->setFocus();
}

void showValueAddedWindow(const analysis::CompDataParts &parts, ui::UserInterface &ui,
                          ValueAddedWindowServices services, QWidget *parent) {
    std::unique_ptr<ComparisonTables> tables;
    std::unique_ptr<ValueAddedTables> valueAdded;
    try {
        tables = std::make_unique<ComparisonTables>(parts);
        valueAdded = std::make_unique<ValueAddedTables>(parts);
    } catch (const WorkingTableInUse &e) {
        ui.inform(ui::MessageKind::Error, e.what());
        return;
    } catch (const dbf::DbfError &) {
        ui.inform(ui::MessageKind::Error, kValueAddedInUseMessage);
        return;
    }
    CompGrphNew3 logic(parts, ui);
    logic.FormCreate();
    TfmCompGrphNew3 window(logic, std::move(services), parent);
    window.exec();
}

}  // namespace tarlo::graphs::qt
