/*
 * Builds the browser dialog and ties its toolbar, context menu and double click to one panel grid.
 * The caller constructs it with a painter and two handlers, then calls prepare before showing it.
 * The grid holds the items and the current position, and the commands read the current item from
 * there. A move of the current panel comes back through onCurrentChanged to syncActions, which
 * sets the buttons again. Opening the file or the details is left to the handlers.
 */
#include "pupils/evidence/TfmEvidenceBrowser1.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "pupils/evidence/EvidenceItemPainter.h"
#include "pupils/evidence/EvidencePanelGrid.h"

namespace tarlo::pupils::evidence {

// The painter is kept by reference and must outlive the dialog. Either handler may be empty; its
// command then does nothing.
TfmEvidenceBrowser1::TfmEvidenceBrowser1(EvidenceItemPainter &painter, EvidenceBrowserHandlers handlers,
                                         QWidget *parent)
    : QDialog(parent), painter_(painter), handlers_(std::move(handlers)) {
    setObjectName(QStringLiteral("fmEvidenceBrowser1"));
    setProperty("helpContext", 5190);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *toolBar = new QToolBar(this);
    // Icons for the four moves; the other actions show their captions.
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolBar->setIconSize(QSize(16, 16));
    const QStyle::StandardPixmap navIcons[] = {QStyle::SP_MediaSkipBackward, QStyle::SP_MediaSeekBackward,
                                               QStyle::SP_MediaSeekForward, QStyle::SP_MediaSkipForward};
    const char *const navCaptions[] = {"|<", "<", ">", ">|"};
    const char *const navNames[] = {"acFirst", "acPrior", "acNext", "acLast"};
    const char *const navHints[] = {"First", "Prior", "Next", "Last"};
    // The index is the meaning from here on: 0 first, 1 prior, 2 next, 3 last. The connections
    // below and syncActions rely on that order, so the four arrays must change together.
    for (int i = 0; i < 4; ++i) {
        nav_[i] = toolBar->addAction(style()->standardIcon(navIcons[i]), QString::fromLatin1(navCaptions[i]));
        nav_[i]->setObjectName(QString::fromLatin1(navNames[i]));
        nav_[i]->setToolTip(QString::fromLatin1(navHints[i]));
    }
    toolBar->addSeparator();
    acLaunchEvidence_ = toolBar->addAction(QStringLiteral("Display"));
    acLaunchEvidence_->setObjectName(QStringLiteral("acLaunchEvidence"));
    acLaunchEvidence_->setToolTip(QStringLiteral("Launch evidence file handler"));
    acEvidenceDetails_ = toolBar->addAction(QStringLiteral("Details"));
    acEvidenceDetails_->setObjectName(QStringLiteral("acEvidenceDetails"));
    acEvidenceDetails_->setToolTip(QStringLiteral("Display evidence details form"));
    QAction *close = toolBar->addAction(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("acClose"));
    layout->addWidget(toolBar);

    auto *top = new QWidget(this);
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(8, 4, 8, 4);
    auto *lblBrowse = new QLabel(QStringLiteral("Evidence for:"), top);
    lblBrowse->setObjectName(QStringLiteral("lblBrowse"));
    lblBrowse->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblPupil_ = new QLabel(top);
    lblPupil_->setObjectName(QStringLiteral("lblPupil"));
    QFont bold = lblPupil_->font();
    bold.setBold(true);
    lblPupil_->setFont(bold);
    topRow->addWidget(lblBrowse);
    topRow->addWidget(lblPupil_, 1);
    layout->addWidget(top);

    DBCtrlGrid1_ = new EvidencePanelGrid(painter_, EvidencePanelGrid::Style::Browser, 1, 6, this);
    DBCtrlGrid1_->setObjectName(QStringLiteral("DBCtrlGrid1"));
    layout->addWidget(DBCtrlGrid1_, 1);

    menu_ = new QMenu(this);
    menu_->addAction(QStringLiteral("Launch evidence file handler"), this, [this] { acLaunchEvidenceExecute(); });
    menu_->addAction(QStringLiteral("Display evidence details form"), this, [this] { acEvidenceDetailsExecute(); });
    DBCtrlGrid1_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBCtrlGrid1_, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        // With no current item the menu stays closed, as both its entries need one. exec wants
        // screen coordinates, hence the mapping.
        if (DBCtrlGrid1_->currentItem()) menu_->exec(DBCtrlGrid1_->mapToGlobal(p));
    });

    connect(nav_[0], &QAction::triggered, this, [this] { DBCtrlGrid1_->setCurrent(0); });
    connect(nav_[1], &QAction::triggered, this, [this] { DBCtrlGrid1_->setCurrent(DBCtrlGrid1_->current() - 1); });
    connect(nav_[2], &QAction::triggered, this, [this] { DBCtrlGrid1_->setCurrent(DBCtrlGrid1_->current() + 1); });
    connect(nav_[3], &QAction::triggered, this,
            [this] { DBCtrlGrid1_->setCurrent(static_cast<int>(DBCtrlGrid1_->items().size()) - 1); });
    connect(acLaunchEvidence_, &QAction::triggered, this, [this] { acLaunchEvidenceExecute(); });
    connect(acEvidenceDetails_, &QAction::triggered, this, [this] { acEvidenceDetailsExecute(); });
    connect(close, &QAction::triggered, this, &QDialog::reject);
    // The toolbar moves do not set the buttons themselves; they rely on this report from the grid.
    DBCtrlGrid1_->onCurrentChanged = [this](int) { syncActions(); };
    DBCtrlGrid1_->onDoubleClick = [this](int, QPoint inPanel) { DBCtrlGrid1DblClick(inPanel.x()); };

    // Client 297 x 505.
    resize(297, 505);
    syncActions();
}

// Can be called again for another pupil, as it replaces year, texts and items. The painter's cache
// is emptied before the new items go in, so they are not drawn from pictures kept earlier. The
// closing syncActions does not depend on the grid reporting a change.
void TfmEvidenceBrowser1::prepare(const std::string &year, std::vector<EvidenceItem> items, const QString &caption,
                                  const QString &pupil) {
    year_ = year;
    painter_.clearCache();
    setWindowTitle(caption);
    lblPupil_->setText(pupil);
    DBCtrlGrid1_->setItems(std::move(items));
    syncActions();
}

// Derives the states from the item count n and the current index c; a negative c means no current
// panel and turns all six actions off. With 6 items and c = 5, 5 > 0 leaves first and prior on,
// while 5 < 5 fails and turns next and last off.
void TfmEvidenceBrowser1::syncActions() {
    const int n = static_cast<int>(DBCtrlGrid1_->items().size());
    const int c = DBCtrlGrid1_->current();
    nav_[0]->setEnabled(c > 0);
    nav_[1]->setEnabled(c > 0);
    nav_[2]->setEnabled(c >= 0 && c < n - 1);
    nav_[3]->setEnabled(c >= 0 && c < n - 1);
    acLaunchEvidence_->setEnabled(c >= 0);
    acEvidenceDetails_->setEnabled(c >= 0);
}

void TfmEvidenceBrowser1::acLaunchEvidenceExecute() {
    if (const EvidenceItem *item = DBCtrlGrid1_->currentItem(); item && handlers_.launch) handlers_.launch(*item);
}

void TfmEvidenceBrowser1::acEvidenceDetailsExecute() {
    // The details handler may change what a panel shows, so cached pictures are dropped and the
    // viewport is redrawn once it returns. The items themselves are not read again.
    if (const EvidenceItem *item = DBCtrlGrid1_->currentItem(); item && handlers_.details) {
        handlers_.details(*item);
        painter_.clearCache();
        DBCtrlGrid1_->viewport()->update();
    }
}

// The limit itself belongs to the file side: x = 73 launches, x = 74 opens the details.
void TfmEvidenceBrowser1::DBCtrlGrid1DblClick(int x) {
    if (x > 73)
        acEvidenceDetailsExecute();
    else
        acLaunchEvidenceExecute();
}

}  // namespace tarlo::pupils::evidence
