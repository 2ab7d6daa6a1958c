#pragma once
// What every view of evidence in the running program shares: the item painter, launching an
// item (the desktop, the picture viewer, the player), the browser, and the evidence form and
// report as the program gives them. The charts' listings of one aspect or one subject group
// open from here, placed by the cursor.

#include <functional>
#include <memory>
#include <string>

#include "core/base/Year.h"
#include "pupils/evidence/EvidencePage.h"
#include "pupils/evidence/EvidenceParts.h"

class QWidget;

namespace tarlo::core {
class DesktopOpener;
}

namespace tarlo::pupils::evidence {

class EvidenceItemPainter;
class QtEvidenceFileTypes;
class QtEvidenceViewers;

class EvidenceViews {
public:
    EvidenceViews(EvidenceParts parts, ui::UserInterface &ui, core::DesktopOpener &opener,
                  std::function<QWidget *()> parent);
    ~EvidenceViews();
    EvidenceViews(const EvidenceViews &) = delete;
    EvidenceViews &operator=(const EvidenceViews &) = delete;

    // The evidence form (TfmEvidence) over the evidence table's current row; empty: adding,
    // editing and displaying are not offered.
    EvidenceFormOpener form;
    // The evidence report of a year (true print, false save); empty: not offered.
    std::function<void(core::Year year, bool print)> report;

    EvidenceItemPainter &painter() { return *painter_; }
    void launch(const EvidenceItem &item);
    // The browser, modal, placed as asked and kept on the screen.
    void showBrowser(const BrowserRequest &request);
    // The charts' listings for a year: one aspect (0..25) or one subject group (0 language and
    // literacy .. 6 all of the year), or the message that there is none.
    void listEvidence(int yearNum, int aspectIndex);
    void listGroupEvidence(int yearNum, int groupIndex);
    // The evidence page's services over these views.
    EvidencePageServices pageServices();

private:
    void placeByCursor(BrowserRequest &request);
    QWidget *dialogParent() const;

    EvidenceParts parts_;
    ui::UserInterface &ui_;
    core::DesktopOpener &opener_;
    std::function<QWidget *()> parent_;
    std::unique_ptr<EvidenceItemPainter> painter_;
    std::unique_ptr<QtEvidenceFileTypes> types_;
    std::unique_ptr<QtEvidenceViewers> viewers_;
};

}  // namespace tarlo::pupils::evidence
