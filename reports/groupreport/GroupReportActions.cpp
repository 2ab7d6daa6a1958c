#include "reports/groupreport/GroupReportActions.h"

#include <memory>

#include "core/AppContext.h"
#include "core/actions/ActionRegistry.h"
#include "reports/dispatch/ContextReportTables.h"
#include "reports/groupreport/GroupReportContext.h"
#include "reports/groupreport/RepSpec.h"
#include "reports/groupreport/ScopeChooser.h"
#include "reports/groupreport/TfmGetSchoolNum3.h"
#include "reports/groupreport/TfmRepSpec.h"

namespace tarlo::reports::groupreport {

void registerGroupReportActions(actions::ActionRegistry &actions, core::AppContext &ctx, ui::UserInterface &ui,
                                GroupReportWindows windows) {
    auto w = std::make_shared<GroupReportWindows>(std::move(windows));
    auto parent = [w]() -> QWidget * { return w->parent ? w->parent() : nullptr; };

    // `acMultiPupilReport`: the report tables, then the specification, which runs the reports
    // chosen; every table is closed afterwards. Its choices are kept from one opening to the next.
    if (w->runReport) {
        auto kept = std::make_shared<RepSpecChoices>();
        // Built once here: the parts refer to the program's own objects, so each opening reads the
        // years, settings and tables as they are then.
        const GroupReportParts parts = groupReportParts(ctx);
        const ReportTableParts reportTables = reportTableParts(ctx);
        actions.setHandler("acMultiPupilReport", [parts, reportTables, &ui, w, parent, kept] {
            struct Selection : ReportSelection {
                std::function<void(std::string_view)> specification;
                void showPupilBrowser(std::string_view) override {}
                void showGroupReportSpecification(std::string_view preset) override { specification(preset); }
            } selection;
            selection.specification = [&parts, &ui, w, parent, kept](std::string_view preset) {
                RepSpecServices services;
                services.runReport = w->runReport;
                services.validate = w->validateForReport;
                services.selectPupils = w->selectPupils;
                RepSpec logic(parts, ui, *kept, std::move(services));
                logic.FormCreate(std::string(preset));
                struct Closes {
                    RepSpec &logic;
                    ~Closes() {
                        try {
                            logic.FormClose();
                        } catch (...) {}
                    }
                } closes{logic};
                TfmRepSpec dialog(logic, ui, parent());
                dialog.exec();
            };
            ContextReportTables tables(reportTables, ui);
            PrepareReportTables(tables, selection, kMultiplePupilReportOrGraph,
                                w->presetReport ? w->presetReport() : std::string());
        });
    }
}

}  // namespace tarlo::reports::groupreport
