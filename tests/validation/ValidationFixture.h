/*
 * Replaces the window and the report sinks that an error list talks to with in-memory doubles, so
 * a validation run can be driven without a screen. ValidationTree connects its list to the
 * scripted view and the recorder on construction, and validate() bundles the tree, user interface,
 * list and run for ValidatePupilData. When the list is shown, the view records its state and
 * closes it with the next queued button. Tests therefore queue their answers before the call and
 * read the records after it.
 */
#pragma once
// A started demo tree with an error list whose window is scripted, and in-memory records.

#include <deque>
#include <string>
#include <vector>

#include "tests/settings/SettingsFixture.h"
#include "validation/ErrorList.h"
#include "validation/Validate.h"
#include "validation/ValidationContext.h"
#include "validation/ValidationDataSet.h"

namespace tarlo::validation::test {

using settings::test::StartedTree;
using ::tarlo::test::ScriptedUserInterface;

// What the list showed each time it was shown, and the button that closed it.
struct ShownList {
    std::vector<std::string> lines;
    std::string caption;
    std::string description;
    bool blocking = false;
    ErrorListLayout layout;
    int selected = -1;
    // These three are strings filled by position in showErrorList, so a changed order here would
    // still compile but mix up the values.
    std::string mode, sourceKind, direction;
};

class ScriptedErrorListView : public ErrorListView {
public:
    // Closes the next list with this button (Continue = Ok, Cancel, or Cancel for the close box).
    ScriptedErrorListView &answer(ui::Button b) {
        // Answers are used first in, first out: answer(Ok).answer(Cancel) closes the first list
        // with Ok and the second with Cancel.
        answers.push_back(b);
        return *this;
    }

    ui::Button showErrorList(ErrorList &list) override {
        // Recorded before onShow runs, so what that hook changes in the list does not appear in
        // this entry.
        shown.push_back({list.lines, list.caption(), list.ErrorListDescription(), list.ErrorListBlocking, list.layout(),
                         list.selectedIndex(), list.ErrorListMode, list.ErrorListSourceKind, list.ErrorListDirection});
        // Runs before an answer is taken, so the hook can still queue the button for this very
        // list.
        if (onShow) onShow(list);
        ui::Button b = ui::Button::Cancel;
        // A blocking list uses up a queued answer too, although its result comes from
        // bbCloseClick().
        if (!answers.empty()) {
            b = answers.front();
            answers.pop_front();
        }
        // A blocking list offers only Close, which answers Cancel.
        return list.ErrorListBlocking ? list.bbCloseClick() : b;
    }

    std::deque<ui::Button> answers;
    std::vector<ShownList> shown;
    std::function<void(ErrorList &)> onShow;
};

class RecordedReports : public ErrorCategoryReports {
public:
    void yearLineReport(const YearLineReport &r, std::string_view action, std::string_view) override {
        years.push_back(r);
        actions.emplace_back(action);
    }
    void importScoreReport(const ImportScoreReport &r, std::string_view action, std::string_view) override {
        scores.push_back(r);
        actions.emplace_back(action);
    }
    void categoryErrorReport(const CategoryErrorReport &r, std::string_view action, std::string_view) override {
        categories.push_back(r);
        actions.emplace_back(action);
    }
    void duplicateUpnReport(const DuplicateUpnRequest &r, std::string_view action, std::string_view) override {
        duplicates.push_back(r);
        actions.emplace_back(action);
    }

    std::vector<YearLineReport> years;
    std::vector<ImportScoreReport> scores;
    std::vector<CategoryErrorReport> categories;
    std::vector<DuplicateUpnRequest> duplicates;
    // Shared by the four report kinds in call order, so an index here matches one in years or
    // scores only when no other kind was reported.
    std::vector<std::string> actions;
};

struct ValidationTree : StartedTree {
    ValidationTree() : StartedTree(mkdemo::InstallType::School, 12), list(ctx.years, ctx.dmImport, ui) {
        list.setView(&view);
        list.setReports(&reports);
    }

    bool validate(ValidationDataSet &ds, std::string_view mode, std::string_view reportName = {},
                  const core::ImportRun *run = nullptr, const reports::GroupReportRequest &group = {}) {
        ValidationServices s{validationParts(ctx), ui, list, run};
        return ValidatePupilData(s, ds, mode, reportName, group);
    }

    ScriptedUserInterface ui;
    ScriptedErrorListView view;
    RecordedReports reports;
    // Declared last: it is built after the ui it is given, and destroyed before the view and
    // reports it points to.
    ErrorList list;
};

using Record = core::FieldRecord;

inline dbf::Value t(std::string s) { return dbf::Value::text(std::move(s)); }

}  // namespace tarlo::validation::test
