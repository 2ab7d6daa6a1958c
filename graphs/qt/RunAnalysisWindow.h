#pragma once
// An analysis window's run: its working tables (CompData.dbf, CompResults.dbf) taken for this user
// alone, or the user told why not; the logic made and its form closed on every path, also when the
// window throws; the window shown modal over `parent`.

#include <memory>
#include <utility>

#include "core/ui/UserInterface.h"
#include "graphs/kinds/CompGrphNew1.h"

class QWidget;

namespace tarlo::graphs::qt {

template <class Logic, class Window, class Services>
void runAnalysisWindow(const analysis::CompDataParts &parts, ui::UserInterface &ui, Services services,
                       QWidget *parent) {
    std::unique_ptr<ComparisonTables> opened;
    try {
        opened = std::make_unique<ComparisonTables>(parts);
    } catch (const WorkingTableInUse &e) {
        ui.inform(ui::MessageKind::Error, e.what());
        return;
    }
    Logic logic(parts, ui);
    logic.FormCreate();
    struct Closes {
        Logic &logic;
        ~Closes() {
            try {
                logic.FormClose();
            } catch (...) {}
        }
    } closes{logic};
    Window window(logic, ui, std::move(services), parent);
    window.exec();
}

}  // namespace tarlo::graphs::qt
