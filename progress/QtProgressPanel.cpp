/*
 * Shows one progress view of the current pupil as a page of the per-pupil window, and prints or
 * saves that view. The ProgressPanel in logic_ holds the names, places, texts and colours; the
 * constructor makes a label for each of its items, and applyItems copies their state into the
 * labels afterwards. prepare sets the headings from the target settings, while refresh reads the
 * pupil, fills logic_ and applies it. The window host arrives through initialise and supplies the
 * basis need; until then the choice is "Ignore". Print and Save both go through run, which uses
 * the description made by output().
 */
#include "progress/QtProgressPanel.h"

#include <QAction>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/catalogue/TableFields.h"
#include "core/modules/TdmPupilData.h"
#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/ui/UserInterface.h"
#include "progress/ContextProgress.h"
#include "progress/ProgressReportForms.h"
#include "reports/common/PupilReportOutput.h"
#include "pupils/GoToMenu.h"
#include "reports/qt/ReportPrinter.h"

namespace tarlo::progress {

namespace {

QString q(const std::string &s) { return QString::fromStdString(s); }

// Normal gives an invalid colour on purpose: applyItems tests for it and then leaves the label in
// its default text colour.
QColor colourOf(CellColour c) {
    switch (c) {
    case CellColour::Red: return QColor(Qt::red);
    case CellColour::Green: return QColor(0, 128, 0);
    case CellColour::Normal: break;
    }
    return QColor();
}

// Two strokes that meet at (6.5, 12.5), on a transparent ground so that the row behind shows
// through.
QPixmap tickPixmap() {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 128, 0), 2.5));
    painter.drawLine(QPointF(2.5, 8.5), QPointF(6.5, 12.5));
    painter.drawLine(QPointF(6.5, 12.5), QPointF(13.5, 3.5));
    return p;
}

}  // namespace

QtProgressPanel::QtProgressPanel(const ProgressParts &parts, ui::UserInterface &ui, ProgressView view, QWidget *parent)
    : QWidget(parent), parts_(parts), ui_(ui), view_(view) {
    setObjectName(view == ProgressView::Results       ? QStringLiteral("tsResultsReport")
                  : view == ProgressView::CurrentYear ? QStringLiteral("TabSheet1")
                                                      : QStringLiteral("tsTargetReport"));
    setProperty("helpContext", ProgressPanel::helpContext(view));
    setToolTip(QString::fromLatin1(ProgressPanel::hint(view)));
    // Has to exist before the widgets below are made, as they take the content height and the list
    // of items from it.
    logic_ = std::make_unique<ProgressPanel>(view, progressRows(parts.lookups.Subjects));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(2);

    auto *bar = new QHBoxLayout;
    auto *print = new QToolButton(this);
    print->setObjectName(QStringLiteral("tbPrint"));
    print->setText(tr("Print"));
    auto *save = new QToolButton(this);
    save->setObjectName(QStringLiteral("tbSave"));
    save->setText(tr("Save"));
    connect(print, &QToolButton::clicked, this, [this] { printClicked(); });
    connect(save, &QToolButton::clicked, this, [this] { saveClicked(); });
    // The pop-up menu offers the same: "Go to...", then Print and Save.
    auto *printItem = new QAction(tr("Print"), this);
    printItem->setToolTip(tr("Print this report to your chosen printer"));
    auto *saveItem = new QAction(tr("Save"), this);
    saveItem->setToolTip(tr("Save this report in your chosen electronic format"));
    connect(printItem, &QAction::triggered, this, [this] { printClicked(); });
    connect(saveItem, &QAction::triggered, this, [this] { saveClicked(); });
    // The host is asked for through a function because host_ is still null here; it is set later
    // by initialise.
    popup_ = pupils::attachPagePopup(this, view == ProgressView::Targets ? "pmTargetsReport" : "pmResultsReport",
                                     {printItem, saveItem}, [this] { return host_; });
    bar->addWidget(print);
    bar->addWidget(save);
    bar->addSpacing(20);
    bar->addWidget(new QLabel(tr("Basis need"), this));
    basisNeed_ = new QComboBox(this);
    basisNeed_->setObjectName(QStringLiteral("cbBasisNeed"));
    basisNeed_->setMinimumWidth(120);
    // Qt sends activated only when the user picks an entry, not when the code sets the index. The
    // filling_ test also keeps a refill of the list from being passed to the host as a choice.
    connect(basisNeed_, &QComboBox::activated, this, [this](int i) {
        if (host_ && !filling_) host_->chooseBasisNeed(i);
    });
    bar->addWidget(basisNeed_);
    bar->addStretch(1);
    column->addLayout(bar);

    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("lblTitle"));
    QFont big = title_->font();
    big.setPointSizeF(big.pointSizeF() + 3);
    big.setBold(true);
    title_->setFont(big);
    basisLine_ = new QLabel(this);
    basisLine_->setObjectName(QStringLiteral("lblBasisNeed"));
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("lblCaNote"));
    note_->setWordWrap(true);
    QFont small = note_->font();
    small.setPointSizeF(small.pointSizeF() - 1);
    note_->setFont(small);
    unverified_ = new QLabel(
        tr("Note: Target values shown in red are unverified targets based on TARLO-generated expected outcome levels"),
        this);
    unverified_->setObjectName(QStringLiteral("lblUnverifiedTargets"));
    unverified_->setStyleSheet(QStringLiteral("color: red"));
    for (QLabel *l : {title_, basisLine_, note_, unverified_}) column->addWidget(l);

    // The headings have their own widget outside the scroll area, so they stay in place while the
    // rows scroll under them. Item positions are relative to whichever of the two widgets holds
    // the label.
    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("pnlHeader"));
    header_->setFixedHeight(static_cast<int>(ProgressPanel::kHeaderHeight));
    column->addWidget(header_);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("sbRows"));
    rows_ = new QWidget;
    rows_->setObjectName(QStringLiteral("pnlRows"));
    rows_->setMinimumSize(740, static_cast<int>(logic_->contentHeight()));
    scroll_->setWidget(rows_);
    // The rows keep their own size, at least 740 wide and as high as the content, and the area
    // shows scroll bars instead of squeezing them.
    scroll_->setWidgetResizable(false);
    column->addWidget(scroll_, 1);

    const QPixmap tick = tickPixmap();
    // Every label in a loop from the panel's items.
    for (const PanelItem &i : logic_->items()) {
        auto *l = new QLabel(i.header ? header_ : rows_);
        l->setObjectName(q(i.name));
        l->setGeometry(static_cast<int>(i.left), static_cast<int>(i.top), static_cast<int>(i.width),
                       static_cast<int>(i.height));
        // Ticks and squares get their picture or colour only here. applyItems moves, shows and
        // hides them but goes no further unless the item is a text, so a later change of a
        // square's colour would not be seen.
        if (i.kind == PanelItemKind::Tick) {
            l->setPixmap(tick);
        } else if (i.kind == PanelItemKind::Square) {
            l->setAutoFillBackground(true);
            QPalette p = l->palette();
            p.setColor(QPalette::Window, colourOf(i.colour));
            l->setPalette(p);
        }
        l->setWordWrap(i.wrap);
        if (i.centred)
            l->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        else if (i.kind == PanelItemKind::Text)
            l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        QFont f = l->font();
        f.setPointSizeF(i.header ? 7 : 8);
        l->setFont(f);
        // Keyed in lower case so that label() finds a name in any case. Two names differing only
        // in case would share an entry, and the earlier label would no longer be updated.
        labels_[core::lowerAscii(i.name)] = l;
    }
    applyItems();
}

QLabel *QtProgressPanel::label(const std::string &name) const {
    auto it = labels_.find(core::lowerAscii(name));
    return it == labels_.end() ? nullptr : it->second;
}

// Brings the labels into line with logic_, and so has to follow each change to it, as in prepare
// and refresh. It makes no labels: an item that had none made in the constructor is passed over.
void QtProgressPanel::applyItems() {
    const ProgressPanel &p = *logic_;
    title_->setText(q(p.title));
    basisLine_->setText(q(p.basisLine));
    note_->setText(q(p.basisNote));
    unverified_->setVisible(p.unverifiedNote);
    for (const PanelItem &i : p.items()) {
        QLabel *l = label(i.name);
        if (!l) continue;
        l->setGeometry(static_cast<int>(i.left), static_cast<int>(i.top), static_cast<int>(i.width),
                       static_cast<int>(i.height));
        l->setVisible(i.visible);
        if (i.kind != PanelItemKind::Text) continue;
        l->setText(q(i.text));
        QFont f = l->font();
        f.setBold(i.bold);
        // A row's text that is wider than its place (a long average's caption in bold) is drawn a
        // little smaller rather than cut.
        if (!i.header && !i.wrap) {
            // Starts again from 8 each time, so a shorter text gets its full size back. The size
            // falls by half points through 7.5, 7 and 6.5 to 6 at the least, where a text that is
            // still too wide stays as it is. Bold and the label's width must be set first, as both
            // decide what fits.
            f.setPointSizeF(8);
            while (f.pointSizeF() > 6 && QFontMetrics(f).horizontalAdvance(l->text()) > l->width())
                f.setPointSizeF(f.pointSizeF() - 0.5);
        }
        l->setFont(f);
        const QColor c = colourOf(i.colour);
        // The empty style removes the red or green that a previous pupil's value may have left on
        // the label.
        l->setStyleSheet(c.isValid() ? QStringLiteral("color: %1").arg(c.name()) : QString());
    }
}

// Copies the host's list, choice and read-only state into the box. filling_ is raised for the
// whole change so that none of it counts as the user's choice, and must be lowered again or later
// choices would be ignored.
void QtProgressPanel::fillBasisNeed() {
    if (!host_) return;
    const pupils::BasisNeed &b = host_->basisNeed();
    filling_ = true;
    basisNeed_->clear();
    for (const std::string &n : b.needs) basisNeed_->addItem(q(n));
    basisNeed_->setCurrentIndex(b.index);
    basisNeed_->setEnabled(!b.readOnly);
    filling_ = false;
}

// Only the address is kept, so the host must live for as long as the panel uses it.
void QtProgressPanel::initialise(pupils::PupilWindowHost &host) { host_ = &host; }

// Only the headings and column places follow the target settings here; the pupil's values wait for
// refresh.
void QtProgressPanel::prepare(const pupils::PupilWindowModes &) {
    logic_->SetUpHeadings(parts_.targets.CurrentTargetsOn, parts_.targets.YearAheadTargetsOn);
    applyItems();
}

void QtProgressPanel::showTab(int, pupils::YearPage) { refresh(); }

void QtProgressPanel::refresh() {
    fillBasisNeed();
    // The tables are opened before currentPupilProgress reads the pupil from them, and the labels
    // are updated last, once Fill has put the new values into logic_.
    openProgressTables(parts_);
    const std::string choice = host_ ? host_->basisNeed().choice : std::string("Ignore");
    logic_->Fill(currentPupilProgress(parts_, session_, view_, choice));
    applyItems();
}

reports::PupilOutput QtProgressPanel::output() const {
    reports::PupilOutput o;
    switch (view_) {
    case ProgressView::Results:
        o.reportName = "IndividualPupilPLevelReport";
        o.fileNamePrefix = reports::kPrefixEndOfYearReport;
        break;
    case ProgressView::CurrentYear:
        o.reportName = "CurrentPupilTargetReport";
        o.fileNamePrefix = reports::kPrefixCurrentYearReport;
        break;
    case ProgressView::Targets:
        o.reportName = "IndividualPupilTargetReport";
        o.fileNamePrefix = reports::kPrefixTargetVsActualReport;
        break;
    }
    // The report is built when this function is called, not when output() returns, so it takes the
    // basis need chosen at that moment. It captures the panel itself, which must therefore still
    // exist then.
    o.makeForm = [this]() -> std::unique_ptr<reports::PupilReportForm> {
        // The form owns the progress report, and report() refers into it, so the form has to be
        // kept while its report is in use.
        struct Form : reports::PupilReportForm {
            std::unique_ptr<PupilProgressReport> form;
            reports::Report &report() override { return form->report(); }
        };
        auto f = std::make_unique<Form>();
        // The page prints what it shows: the window's basis need, not the pupil browser's.
        f->form = currentPupilReport(parts_, view_, host_ ? host_->basisNeed().choice : std::string("Ignore"));
        return f;
    };
    return o;
}

void QtProgressPanel::run(reports::PupilOutputAction action) {
    reports::DialogReportPrinting printing(this, ui_);
    reports::PupilOutputServices services{ui_, printing, parts_.folders.SavedReportsFolder, {}, {}};
    // The periodic re-read of the pupil waits while the printer set-up or the save dialog is open.
    services.holdTables = [this] {
        if (host_) host_->stopResync();
    };
    services.releaseTables = [this] {
        if (host_) host_->startResync();
    };
    // The pupil's names are read only when this year's table is open and has a row; otherwise both
    // are passed on as empty texts.
    const core::TableComponent &year = parts_.pupilData.taMinus0;
    const bool onPupil = year.isOpen() && !year.isEmpty();
    reports::runPupilOutput(action, output(),
                            onPupil ? core::trimmedText(year, fields::Year::FORENAME.name) : std::string(),
                            onPupil ? core::trimmedText(year, fields::Year::SURNAME.name) : std::string(), services);
}

void QtProgressPanel::printClicked() { run(reports::PupilOutputAction::Print); }
void QtProgressPanel::saveClicked() { run(reports::PupilOutputAction::Save); }

// Registers a factory for each of the three views, and a panel is made when its factory runs. The
// parts are captured by copy but the user interface by reference, so the latter must still exist
// at that time.
void addProgressPanels(pupils::PupilFrames &frames, const ProgressParts &parts, ui::UserInterface &ui) {
    frames.add(pupils::FrameSlot::ResultsReport,
               [parts, &ui] { return std::make_unique<QtProgressPanel>(parts, ui, ProgressView::Results); });
    frames.add(pupils::FrameSlot::ProgressReport,
               [parts, &ui] { return std::make_unique<QtProgressPanel>(parts, ui, ProgressView::CurrentYear); });
    frames.add(pupils::FrameSlot::TargetReport,
               [parts, &ui] { return std::make_unique<QtProgressPanel>(parts, ui, ProgressView::Targets); });
}

}  // namespace tarlo::progress
