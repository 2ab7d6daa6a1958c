/*
 * Borrows the caller's table for a preview: it notes the order and filter, sets its own, runs the
 * report over the table and restores both on leaving. The table is opened if need be and is not
 * closed again here.
 */
#include "reports/qt/UnverifiedTargetReportForm.h"

#include "core/modules/TableComponent.h"
#include "reports/qt/PreviewedReportForm.h"

namespace tarlo::reports {

void previewUnverifiedTargetReport(core::TableComponent &currentYear, UnverifiedTargetReportRequest request, int kind,
                                   const std::string &savedReportsFolder, ui::UserInterface &ui, QWidget *parent) {
    core::TableComponent &m = currentYear;
    if (!m.isOpen()) m.open();
    const std::string order = m.order();
    const std::string filter = m.filter();
    // Restores the table on a normal return and on an exception alike. It refers to the two copies
    // above, so they must be declared before it. Errors are swallowed because throwing from a
    // destructor during unwinding would end the program.
    struct PutBack {
        core::TableComponent &m;
        const std::string &order, &filter;
        ~PutBack() {
            try {
                m.setOrder(order);
                if (filter.empty())
                    m.clearFilter();
                else
                    m.setFilter(filter);
            } catch (...) {
            }
        }
    } putBack{m, order, filter};
    m.setOrder("SCHNAMEPUP");
    // Any kind other than 1 selects the TGT2_VERFD test.
    m.setFilter(kind == 1 ? ".not.TGT1_VERFD.and.(ON_ROLL.and.SELECTED)" : ".not.TGT2_VERFD.and.(ON_ROLL.and.SELECTED)");
    m.first();
    auto report = std::make_shared<TfmUnverifiedTargetReport>(std::move(request), m);
    previewedReportForm(ui, savedReportsFolder, parent, std::move(report))->preview();
}

}  // namespace tarlo::reports
