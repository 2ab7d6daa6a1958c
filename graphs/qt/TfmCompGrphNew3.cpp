/*
 * Shows pupils plotted against the value added median, with the choices on the left and the chart
 * on the right. A box's choice runs a rule of options_, and the step that rule returns goes to
 * take, which tells the notices and hands the new choice to the logic. updateView then reads the
 * chart, the note and the state of the outputs back from the logic. showValueAddedWindow must have
 * the tables open before it creates the logic, and the logic's FormCreate must run before the
 * window is built.
 */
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

#include "analysis/OptionNotice.h"
#include "core/dbf/DbfError.h"
#include "core/ui/UserInterface.h"
#include "graphs/kinds/CompGrphNew1.h"
#include "graphs/qt/ChartView.h"
#include "graphs/qt/ViewText.h"

namespace tarlo::graphs::qt {

TfmCompGrphNew3::TfmCompGrphNew3(CompGrphNew3 &logic, analysis::ValueAddedOptions options, ui::UserInterface &ui,
                                 ValueAddedWindowServices services, QWidget *parent)
    : AnalysisWindow("TfmCompGrphNew3", logic.windowCaption(), parent), logic_(logic), options_(std::move(options)),
      ui_(ui), services_(std::move(services)) {
    setProperty("helpContext", CompGrphNew3::helpContext());
    addToolActions({
        {"acPrint", "&Print", "Create a printed copy of this graph"},
        {"acSave", "&Save", "Save this graph to an external file"},
        {"acClose", "&Close"},
    });
    wireOutputs([this](PageOutput how) {
        // Asked again at the moment of output, besides the enabling of the actions in updateView,
        // so that no page is requested while the logic has nothing to put out.
        if (logic_.outputsEnabled()) services_.outputPage(logic_.comp3Page(), how);
    });

    // Both calls set members that updateView uses unchecked (the note, the two year boxes, the
    // chart), so they come before refresh().
    QWidget *panel = addOptions();
    addChartView();

    auto *body = new QHBoxLayout;
    body->addWidget(panel, 0);
    body->addWidget(chart_, 1);
    auto *outer = new QVBoxLayout(this);
    outer->setMenuBar(toolBar());
    outer->addLayout(body);
    refresh();
    resize(1000, 680);
}

// The choices top to bottom, the counts and the red note under them.
QWidget *TfmCompGrphNew3::addOptions() {
    // Both year boxes share this list, so startIndex and endIndex count positions in the same
    // items. The texts are built afresh at each call and so follow later changes of options_.
    auto years = [this] {
        std::vector<std::string> texts;
        for (const CohortYearItem &y : options_.yearItems()) texts.push_back(y.text);
        return texts;
    };
    lblMedianNote_ = new QLabel(this);
    lblMedianNote_->setObjectName("lblMedianNote");
    lblMedianNote_->setStyleSheet("color: red");
    lblMedianNote_->setWordWrap(true);
    using Options = analysis::ValueAddedOptions;
    // A box's choice applied to the options, its notices told, the graph drawn or cleared.
    auto choose = [this](analysis::ValueAddedStep (Options::*rule)(int)) {
        // The rule runs first and changes options_; take then reads options_.choice() with the new
        // value in it. `rule` is captured by value because the returned function is used after
        // `choose` has gone out of scope.
        return [this, rule](int i) { take((options_.*rule)(i)); };
    };
    std::vector<OptionRow> rows;
    rows.push_back(optionBox("Category of &need", "cbBasisNeed",
                             {[this] { return options_.basisNeedItems(); },
                              [this] { return options_.basisNeedIndex(); }, choose(&Options::chooseBasisNeed)})
                       .readOnlyWhen([this] { return options_.basisNeedReadOnly(); }));
    rows.push_back(optionBox("Current NC &Year group", "cbNcYear",
                             {[this] { return options_.ncYearItems(); }, [this] { return options_.ncYearIndex(); },
                              choose(&Options::chooseNcYear)}));
    rows.push_back(optionBox("S&ubject", "cbSubject",
                             {[this] { return options_.subjectItems(); },
                              [this] { return options_.subjectIndex(); }, choose(&Options::chooseSubject)}));
    rows.push_back(optionBox("Analyse progress &from", "cbStartTestYear",
                             {years, [this] { return options_.startIndex(); }, choose(&Options::chooseStart)}));
    rows.push_back(optionBox("t&o", "cbEndTestYear",
                             {years, [this] { return options_.endIndex(); }, choose(&Options::chooseEnd)}));
    rows.push_back(optionBox("Filter &condition", "cbFilterDescription",
                             {[this] { return options_.filterItems(); }, [this] { return options_.filterIndex(); },
                              choose(&Options::chooseFilter)})
                       .readOnlyWhen([this] { return options_.filterReadOnly(); }));
    rows.push_back(optionBox("", "cbCondition1",
                             {[this] { return options_.classItems(); }, [this] { return options_.classIndex(); },
                              choose(&Options::chooseClass)})
                       .shownWhen([this] { return options_.classShown(); }));
    rows.push_back(optionValue("Total number of pupils selected", "lblPupilCount",
                               [this] { return logic_.pupilCountText(); }));
    rows.push_back(optionValue("Pupils with results in both start and end year", "lblDataCount",
                               [this] { return logic_.dataCountText(); }));
    rows.push_back(optionWidget(lblMedianNote_));
    // The rows are given away here, so the box and label pointers are looked up by name
    // afterwards, from the finished panel.
    QWidget *panel = addOptionsPanel(this, "paOptions", 200, std::move(rows));
    cbNcYear_ = optionBoxNamed("cbNcYear");
    cbSubject_ = optionBoxNamed("cbSubject");
    cbStartTestYear_ = optionBoxNamed("cbStartTestYear");
    cbEndTestYear_ = optionBoxNamed("cbEndTestYear");
    lblPupilCount_ = optionValueNamed("lblPupilCount");
    lblDataCount_ = optionValueNamed("lblDataCount");
    return panel;
}

void TfmCompGrphNew3::addChartView() {
    chart_ = addChart(this, "DBChart1", [this](const Hit &hit) {
        // Only the marks of SeriesMarks have a hint; a hit on anything else yields an empty text.
        return hit.kind == Hit::Kind::Mark && hit.series == SeriesMarks ? logic_.ChartTool1GetText(hit.index)
                                                                        : std::string();
    });
    connect(chart_, &ChartView::rightClicked, this, [this](int, int, const QPoint &at) {
        QMenu menu(this);
        addToMenu(menu, {"acPrint", "acSave"});
        menu.exec(at);
    });
}

// Print and Save follow outputsEnabled at each update, and the note's label is hidden while its
// text is empty, so it takes no room under the counts.
void TfmCompGrphNew3::updateView() {
    const std::string note = logic_.medianNote();
    lblMedianNote_->setText(q(note));
    lblMedianNote_->setVisible(!note.empty());
    enableActions({"acPrint", "acSave"}, logic_.outputsEnabled());
    chart_->setChart(logic_.chart());
    // Only the two year boxes can be given the focus this way. With focus_ at "cbEndTestYear" the
    // second box gets it; an empty or other name leaves the focus where it is. focus_ is not
    // cleared here, so it holds until the next choice replaces it.
    for (QComboBox *box : {cbStartTestYear_, cbEndTestYear_})
        if (focus_ == box->objectName().toStdString()) box->setFocus();
}

// focus_ is stored first, so an updateView that follows already sees this step's box. The notices
// come before the graph changes, and the choice reaches the logic even when step.draw is false.
void TfmCompGrphNew3::take(const analysis::ValueAddedStep &step) {
    focus_ = step.focus;
    analysis::tellNotices(ui_, step.notices);
    logic_.apply(options_.choice(), step.draw);
}

void showValueAddedWindow(const analysis::CompDataParts &parts, ui::UserInterface &ui,
                          ValueAddedWindowServices services, QWidget *parent) {
    // Declared outside the try block so that the tables stay open while the window runs. Locals
    // are destroyed in reverse order, so the window and the logic go before the tables. If the
    // second set fails to open, the first is released on return.
    std::unique_ptr<ComparisonTables> tables;
    std::unique_ptr<ValueAddedTables> valueAdded;
    try {
        tables = std::make_unique<ComparisonTables>(parts);
        valueAdded = std::make_unique<ValueAddedTables>(parts);
    } catch (const WorkingTableInUse &e) {
        // This exception brings its own text; other table errors get the fixed message below. In
        // both cases no window is shown.
        ui.inform(ui::MessageKind::Error, e.what());
        return;
    } catch (const dbf::DbfError &) {
        ui.inform(ui::MessageKind::Error, kValueAddedInUseMessage);
        return;
    }
    CompGrphNew3 logic(parts);
    analysis::ValueAddedOptions options = valueAddedOptions(parts);
    // The choice is taken from the options before they are moved into the window on the next line.
    logic.FormCreate(options.choice());
    TfmCompGrphNew3 window(logic, std::move(options), ui, std::move(services), parent);
    window.exec();
}

}  // namespace tarlo::graphs::qt
