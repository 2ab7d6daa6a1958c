/*
 * Opens the evidence dialogs for the rest of the program and joins them to one another. The
 * constructor installs a default form opener; the listings ask an EvidencePage for a
 * BrowserRequest, place it by the cursor and pass it to the modal browser, whose handlers lead
 * back to launch() or to the form. The pupils' evidence table is shared by these routes: the form
 * works on its current row, so the row must be chosen before the form is opened.
 */
#include "pupils/evidence/EvidenceViews.h"

#include <algorithm>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QAction>
#include <QWidget>

#include "core/GlobalVariables.h"
#include "core/modules/TdmPupilData.h"
#include "pupils/evidence/EvidenceItemPainter.h"
#include "pupils/evidence/EvidenceLaunch.h"
#include "pupils/evidence/QtEvidenceFileTypes.h"
#include "pupils/evidence/QtEvidenceViewers.h"
#include "pupils/evidence/TfmEvidence.h"
#include "pupils/evidence/TfmEvidenceBrowser1.h"
#include "pupils/evidence/TfmSourceFileDetails.h"

namespace tarlo::pupils::evidence {

// The lambdas made here and in pageServices() capture this, so the object must outlive every copy
// of them. form is only a default and can be replaced or emptied afterwards.
EvidenceViews::EvidenceViews(EvidenceParts parts, ui::UserInterface &ui, core::DesktopOpener &opener,
                             std::function<QWidget *()> parent)
    : parts_(parts), ui_(ui), opener_(opener), parent_(std::move(parent)),
      painter_(std::make_unique<EvidenceItemPainter>(parts.folders, parts.lookups)),
      types_(std::make_unique<QtEvidenceFileTypes>()),
      viewers_(std::make_unique<QtEvidenceViewers>(ui, [this] { return dialogParent(); })) {
    form = [this](const std::string &mode, const std::string &year, const std::string &source) {
        // A mode text that is not recognised opens the form for display, so a wrong word cannot
        // start an edit.
        const EvidenceMode m = evidenceModeFromText(mode).value_or(EvidenceMode::Display);
        EvidenceFormServices services;
        services.launch = [this](core::TableComponent &table) {
            launch(readEvidenceItem(table, parts_.aspects.AspectResultFields));
        };
        services.showDetails = [this](const std::string &caption, const std::string &typeText) {
            // The item is read when the details are asked for, from the row the table stands on
            // then; only the caption and the type text come from the form.
            const EvidenceItem item = readEvidenceItem(parts_.pupilData.taEvidence, parts_.aspects.AspectResultFields);
            TfmSourceFileDetails details(QString::fromStdString(caption),
                                         sourceFileDetailsOf(item, QString::fromStdString(typeText)), dialogParent());
            details.exec();
        };
        return ShowEvidenceForm(parts_, ui_, m, year, parts_.pupilData.taEvidence, source, services, dialogParent());
    };
}

// A modal dialog that is already open becomes the parent, so that a new dialog stacks above it.
// Otherwise the program's callback decides, and the result may be null.
QWidget *EvidenceViews::dialogParent() const {
    QWidget *active = QApplication::activeModalWidget();
    return active ? active : (parent_ ? parent_() : nullptr);
}

// Defined here because the unique_ptr members need the complete types, which the header only
// declares.
EvidenceViews::~EvidenceViews() = default;

void EvidenceViews::launch(const EvidenceItem &item) {
    LaunchServices s{parts_.folders, parts_.lookups, ui_, opener_, *types_, *viewers_};
    LaunchEvidence(s, item);
}

void EvidenceViews::showBrowser(const BrowserRequest &request) {
    QWidget *parent = dialogParent();
    EvidenceBrowserHandlers handlers;
    handlers.launch = [this](const EvidenceItem &item) { launch(item); };
    const std::string year = request.year;
    handlers.details = [this, year](const EvidenceItem &item) {
        core::TableComponent &t = parts_.pupilData.taEvidence;
        // Without a form, an open table or a record number there is nothing to show. The form
        // displays the current row, so the table must be moved to the item first.
        if (!form || !t.isOpen() || item.recno == 0) return;
        t.goTo(item.recno);
        form("Display", year, {});
    };
    TfmEvidenceBrowser1 browser(*painter_, std::move(handlers), parent);
    browser.prepare(request.year, request.items, QString::fromStdString(request.caption),
                    QString::fromStdString(request.pupil));
    browser.detailsAction()->setVisible(bool(form));
    const QSize size = browser.frameGeometry().size().expandedTo(browser.size());
    // With rightEdge the given left is where the window ends: 900 with a window 300 wide gives
    // 600.
    int left = request.placement.rightEdge ? request.placement.left - size.width() : request.placement.left;
    int top = request.placement.top;
    if (const QScreen *screen = QGuiApplication::screenAt(QPoint(request.placement.left, top))) {
        const QRect area = screen->availableGeometry();
        // The upper bound is never below the lower one, as std::clamp requires; a window wider
        // than the screen therefore starts at its left edge. With an area of 0 to 1919 and a width
        // of 500, left is at most 1419. If no screen holds the requested point, the position is
        // used as it is.
        left = std::clamp(left, area.left(), std::max(area.left(), area.right() - size.width()));
        top = std::clamp(top, area.top(), std::max(area.top(), area.bottom() - size.height()));
    }
    browser.move(left, top);
    browser.exec();
}

void EvidenceViews::placeByCursor(BrowserRequest &request) {
    const QPoint cursor = QCursor::pos();
    const QScreen *screen = QGuiApplication::screenAt(cursor);
    const int right = screen ? screen->availableGeometry().right() : cursor.x() + 400;
    QWidget *window = QApplication::activeWindow();
    const int windowTop = window ? window->frameGeometry().top() : 0;
    // The namespace must be written out, since the member of the same name would hide the free
    // function.
    request.placement = evidence::placeByCursor(cursor.x(), 297, right, windowTop);
}

void EvidenceViews::listEvidence(int yearNum, int aspectIndex) {
    EvidencePage page(parts_, ui_, {});
    // An empty result means there is nothing to browse, and no window opens. The page is made
    // without services because only its listing is used.
    if (std::optional<BrowserRequest> r = page.listForAspect(yearNum, aspectIndex)) {
        placeByCursor(*r);
        showBrowser(*r);
    }
}

void EvidenceViews::listGroupEvidence(int yearNum, int groupIndex) {
    EvidencePage page(parts_, ui_, {});
    if (std::optional<BrowserRequest> r = page.listForGroup(yearNum, groupIndex)) {
        placeByCursor(*r);
        showBrowser(*r);
    }
}

EvidencePageServices EvidenceViews::pageServices() {
    EvidencePageServices s;
    // Form and report are offered only if they are set at this moment, so set them before asking
    // for the services. The callbacks go through the members when called and thus pick up a later
    // replacement.
    if (form)
        s.form = [this](const std::string &mode, const std::string &year, const std::string &source) {
            return form(mode, year, source);
        };
    s.showBrowser = [this](const BrowserRequest &r) { showBrowser(r); };
    s.launch = [this](const EvidenceItem &item) { launch(item); };
    if (report) s.report = [this](core::Year year, bool print) { report(year, print); };
    return s;
}

}  // namespace tarlo::pupils::evidence
