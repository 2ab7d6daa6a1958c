#include "graphs/qt/TfmCompGrphNew3.h"

#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/dbf/DbfError.h"
#include "core/ui/UserInterface.h"
#include "graphs/kinds/CompGrphNew1.h"
#include "graphs/qt/ChartView.h"
#include "graphs/qt/ViewText.h"

namespace tarlo::graphs::qt {

TfmCompGrphNew3::TfmCompGrphNew3(CompGrphNew3 &logic, ValueAddedWindowServices services, QWidget *parent)
    : AnalysisWindow("TfmCompGrphNew3", logic.windowCaption(), parent), logic_(logic), services_(std::move(services)) {
    setProperty("helpContext", CompGrphNew3::helpContext());
    addToolActions({
        {"acPrint", "&Print", "Create a printed copy of this graph"},
        {"acSave", "&Save", "Save this graph to an external file"},
        {"acClose", "&Close"},
    });
    wireOutputs([this](PageOutput how) {
        if (logic_.outputsEnabled()) services_.outputPage(logic_.comp3Page(), how);
    });

    auto *options = new QWidget(this);
    options->setObjectName("paOptions");
    auto *grid = new QGridLayout(options);
    auto box = [this, options](const char *name, Binding binding) {
        return addOptionBox(options, name, 200, std::move(binding));
    };
    int row = 0;
    // Mnemonics reach the boxes from the keyboard.
    auto add = [&](const char *caption, QWidget *w) {
        auto *l = new QLabel(QString::fromUtf8(caption), options);
        l->setBuddy(w);
        grid->addWidget(l, row, 0);
        grid->addWidget(w, row++, 1);
    };
    auto years = [this] {
        std::vector<std::string> texts;
        for (const CohortYearItem &y : logic_.yearItems()) texts.push_back(y.text);
        return texts;
    };
    cbBasisNeed_ = box("cbBasisNeed", {[this] { return logic_.basisNeedItems(); },
                                       [this] { return logic_.basisNeedIndex(); },
                                       [this](int i) { logic_.cbBasisNeedChange(i, true); }});
    cbNcYear_ = box("cbNcYear", {[this] { return logic_.ncYearItems(); }, [this] { return logic_.ncYearIndex(); },
                                 [this](int i) { logic_.cbNcYearChange(i); }});
    cbSubject_ = box("cbSubject", {[this] { return logic_.subjectItems(); }, [this] { return logic_.subjectIndex(); },
                                   [this](int i) { logic_.cbSubjectSelectionChange(i); }});
    cbStartTestYear_ = box("cbStartTestYear", {years, [this] { return logic_.startIndex(); },
                                               [this](int i) { logic_.TestYearComboChange(true, i, true); }});
    cbEndTestYear_ = box("cbEndTestYear", {years, [this] { return logic_.endIndex(); },
                                           [this](int i) { logic_.TestYearComboChange(false, i, true); }});
    cbFilterDescription_ = box("cbFilterDescription",
                               {[this] { return logic_.filterItems(); }, [this] { return logic_.filterIndex(); },
                                [this](int i) { logic_.cbFilterDescriptionChange(i, true); }});
    cbCondition1_ = box("cbCondition1", {[this] { return logic_.classItems(); }, [this] { return logic_.classIndex(); },
                                         [this](int i) { logic_.cbCondition1Change(i, true); }});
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

    chart_ = addChart(this, "DBChart1", [this](const Hit &hit) {
        return hit.kind == Hit::Kind::Mark && hit.series == SeriesMarks ? logic_.ChartTool1GetText(hit.index)
                                                                        : std::string();
    });
    connect(chart_, &ChartView::rightClicked, this, [this](int, int, const QPoint &at) {
        QMenu menu(this);
        addToMenu(menu, {"acPrint", "acSave"});
        menu.exec(at);
    });

    auto *body = new QHBoxLayout;
    body->addWidget(options, 0);
    body->addWidget(chart_, 1);
    auto *outer = new QVBoxLayout(this);
    outer->setMenuBar(toolBar());
    outer->addLayout(body);
    refresh();
    resize(1000, 680);
}

void TfmCompGrphNew3::updateView() {
    cbBasisNeed_->setEnabled(!logic_.basisNeedReadOnly());
    cbBasisNeed_->setStyleSheet(logic_.basisNeedReadOnly() ? "color: blue" : "");
    cbFilterDescription_->setEnabled(!logic_.filterReadOnly());
    cbFilterDescription_->setStyleSheet(logic_.filterReadOnly() ? "color: blue" : "");
    cbCondition1_->setVisible(logic_.condition1Visible());
    lblPupilCount_->setText(q(logic_.pupilCountText()));
    lblDataCount_->setText(q(logic_.dataCountText()));
    const std::string note = logic_.medianNote();
    lblMedianNote_->setText(q(note));
    lblMedianNote_->setVisible(!note.empty());
    enableActions({"acPrint", "acSave"}, logic_.outputsEnabled());
    chart_->setChart(logic_.chart());
    for (QComboBox *box : {cbStartTestYear_, cbEndTestYear_})
        if (logic_.focus() == box->objectName().toStdString()) box->setFocus();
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
