#include "graphs/qt/TfmCompGrphNew3.h"

#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QComboBox>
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

    auto years = [this] {
        std::vector<std::string> texts;
        for (const CohortYearItem &y : logic_.yearItems()) texts.push_back(y.text);
        return texts;
    };
    lblMedianNote_ = new QLabel(this);
    lblMedianNote_->setObjectName("lblMedianNote");
    lblMedianNote_->setStyleSheet("color: red");
    lblMedianNote_->setWordWrap(true);
    QWidget *options = addOptionsPanel(this, "paOptions", 200, [&] {
        std::vector<OptionRow> rows;
        rows.push_back(optionBox("Category of need", "cbBasisNeed",
                                 {[this] { return logic_.basisNeedItems(); }, [this] { return logic_.basisNeedIndex(); },
                                  [this](int i) { logic_.cbBasisNeedChange(i, true); }})
                           .readOnlyWhen([this] { return logic_.basisNeedReadOnly(); }));
        rows.push_back(optionBox("Current NC &Year group", "cbNcYear",
                                 {[this] { return logic_.ncYearItems(); }, [this] { return logic_.ncYearIndex(); },
                                  [this](int i) { logic_.cbNcYearChange(i); }}));
        rows.push_back(optionBox("S&ubject", "cbSubject",
                                 {[this] { return logic_.subjectItems(); }, [this] { return logic_.subjectIndex(); },
                                  [this](int i) { logic_.cbSubjectSelectionChange(i); }}));
        rows.push_back(optionBox("Analyse progress &from", "cbStartTestYear",
                                 {years, [this] { return logic_.startIndex(); },
                                  [this](int i) { logic_.TestYearComboChange(true, i, true); }}));
        rows.push_back(optionBox("t&o", "cbEndTestYear",
                                 {years, [this] { return logic_.endIndex(); },
                                  [this](int i) { logic_.TestYearComboChange(false, i, true); }}));
        rows.push_back(optionBox("Filter condition", "cbFilterDescription",
                                 {[this] { return logic_.filterItems(); }, [this] { return logic_.filterIndex(); },
                                  [this](int i) { logic_.cbFilterDescriptionChange(i, true); }})
                           .readOnlyWhen([this] { return logic_.filterReadOnly(); }));
        rows.push_back(optionBox("", "cbCondition1",
                                 {[this] { return logic_.classItems(); }, [this] { return logic_.classIndex(); },
                                  [this](int i) { logic_.cbCondition1Change(i, true); }})
                           .shownWhen([this] { return logic_.condition1Visible(); }));
        rows.push_back(optionValue("Total number of pupils selected", "lblPupilCount",
                                   [this] { return logic_.pupilCountText(); }));
        rows.push_back(optionValue("Pupils with results in both start and end year", "lblDataCount",
                                   [this] { return logic_.dataCountText(); }));
        rows.push_back(optionWidget(lblMedianNote_));
        return rows;
    }());
    cbNcYear_ = optionBoxNamed("cbNcYear");
    cbSubject_ = optionBoxNamed("cbSubject");
    cbStartTestYear_ = optionBoxNamed("cbStartTestYear");
    cbEndTestYear_ = optionBoxNamed("cbEndTestYear");
    lblPupilCount_ = optionValueNamed("lblPupilCount");
    lblDataCount_ = optionValueNamed("lblDataCount");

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
