/*
 * Shows one year's results, targets, averages and evidence for a pupil, with logic_ deciding the
 * values, colours and rights. build() makes the grid from kGroups, initialise() gives the boxes
 * their lists, and repaintFromLogic() copies the whole state of logic_ into the widgets whenever
 * onChange fires. Picks, focus changes and menu choices run the other way, into logic_, by entry
 * number. painting_ marks changes made by a repaint and switching_ those made by showTab(), so
 * that neither is reported as the user's. The window behind host_ is told only when the user
 * changes the page.
 */
#include "pupils/TfrmDataEntry.h"

#include <QAction>
#include <QEvent>
#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "audithistory/AuditHistoryLogic.h"
#include "core/LookupLists.h"
#include "core/components/TvtkDBComboBox.h"

namespace tarlo::pupils {

namespace {

// Takes red from bits 16 to 23, green from 8 to 15 and blue from the lowest eight: 0xFF8000 gives
// 255, 128, 0. Higher bits are ignored.
QColor rgb(std::uint32_t v) { return QColor((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF); }

// The hourglass while the frame reads or writes many values; the cursor comes back on every exit.
struct Hourglass {
    // Qt keeps override cursors on a stack, so each one set needs exactly one restore, and nested
    // hourglasses work.
    Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time and take away one set by somebody else.
    Hourglass(const Hourglass &) = delete;
    Hourglass &operator=(const Hourglass &) = delete;
};

// One box on the results page: its aspects run from low to high, both included, followed by a row
// of averages for each entry of boxes. column is 0 for the left half and 1 for the right.
struct GroupBox {
    const char *caption;
    int low, high;  // aspects; high < low: averages only
    std::vector<AverageGroup> boxes;
    int column;
};

// The ranges join without gap or overlap from aspect 0 to 25, and must go on doing so. build()
// creates the entry boxes and evidence buttons from this table, while initialise() and
// repaintFromLogic() use their array slots without a check. An aspect left out would have no
// widgets there, and one listed twice would lose its first set. A box within a column stands in
// table order.
const std::vector<GroupBox> kGroups = {
    {"Language and Literacy", 0, 3, {AverageGroup::LL}, 0},
    {"Mathematics", 4, 7, {AverageGroup::MA}, 0},
    {"Science", 8, 11, {AverageGroup::SCI}, 0},
    {"Core subjects", 0, -1, {AverageGroup::Core}, 0},
    {"Foundation subjects", 12, 20, {AverageGroup::FND}, 1},
    {"Other subjects", 21, 22, {}, 1},
    {"Personal and Social Development", 23, 25, {AverageGroup::PS}, 1},
    {"Overall", 0, -1, {AverageGroup::All}, 1},
};

// Indexed by EntryKind. The two target headings differ only once repaintFromLogic() has added
// their years.
const char *const kKindHeadings[3] = {"Result", "Target", "Target"};

}  // namespace

// onChange is set after build(), because the repaint it starts needs the widgets.
TfrmDataEntry::TfrmDataEntry(DataEntryData data, ui::UserInterface &ui, DataEntryServices services, QWidget *parent)
    : QWidget(parent), logic_(data, ui, services), data_(data) {
    setObjectName(QStringLiteral("frmDataEntry"));
    build();
    logic_.onChange = [this] { repaintFromLogic(); };
}

// logic_ is destroyed after this body has run; without a callback it can no longer start a repaint
// on a frame that is being taken down.
TfrmDataEntry::~TfrmDataEntry() { logic_.onChange = nullptr; }

// Runs once and needs logic_ and data_ ready, since entry names and aspect names come from them.
// The grid columns are 0 for the aspect, 1 to 3 for the kinds and 4 for the evidence button.
void TfrmDataEntry::build() {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    readOnlyNotice_ = new QLabel(this);
    readOnlyNotice_->setObjectName(QStringLiteral("lblReadOnly"));
    readOnlyNotice_->setWordWrap(true);
    readOnlyNotice_->setFrameShape(QFrame::StyledPanel);
    readOnlyNotice_->setMargin(3);
    // The tip colours: a notice, not an error.
    readOnlyNotice_->setAutoFillBackground(true);
    readOnlyNotice_->setBackgroundRole(QPalette::ToolTipBase);
    readOnlyNotice_->setForegroundRole(QPalette::ToolTipText);
    readOnlyNotice_->setVisible(false);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControlData"));
    outer->addWidget(pages_);

    results_ = new QWidget;
    results_->setObjectName(QStringLiteral("tsResults"));
    // On a short screen the page scrolls rather than squeezing its boxes and cutting their labels.
    auto *resultsScroll = new QScrollArea;
    resultsScroll->setObjectName(QStringLiteral("sbResults"));
    resultsScroll->setWidgetResizable(true);
    resultsScroll->setFrameShape(QFrame::NoFrame);
    resultsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    resultsScroll->setWidget(results_);
    // The notice says why the results and targets cannot be changed, so it stands on their page, above
    // them: the evidence page beside it can still be changed and keeps its own layout.
    auto *resultsPage = new QWidget;
    resultsPage->setObjectName(QStringLiteral("tsResultsPage"));
    auto *resultsPageLayout = new QVBoxLayout(resultsPage);
    resultsPageLayout->setContentsMargins(0, 0, 0, 0);
    resultsPageLayout->setSpacing(2);
    resultsPageLayout->addWidget(readOnlyNotice_);
    resultsPageLayout->addWidget(resultsScroll, 1);
    pages_->addTab(resultsPage, QStringLiteral("Current results"));
    // The evidence page is made here but not added as a tab; repaintFromLogic() adds and removes
    // it as logic_ tells.
    evidencePage_ = new QWidget;
    evidencePage_->setObjectName(QStringLiteral("tsEvidence"));
    auto *evidenceLayout = new QVBoxLayout(evidencePage_);
    evidenceLayout->setContentsMargins(0, 0, 0, 0);
    // Connected after the results page was added, as adding the first tab already changes the
    // current page.
    connect(pages_, &QTabWidget::currentChanged, this, [this] { PageControlDataChange(); });

    auto *columns = new QHBoxLayout(results_);
    columns->setContentsMargins(4, 4, 4, 4);
    std::array<QVBoxLayout *, 2> column{new QVBoxLayout, new QVBoxLayout};
    for (QVBoxLayout *c : column) {
        c->setSpacing(2);
        columns->addLayout(c, 1);
    }

    // One menu serves all the entry boxes, so its state belongs to the entry last passed to
    // preparePopup().
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("pmData"));
    for (const char *name :
         {"miCopyAll", "N1", "miCopySubject", "N2", "miVerifyAll", "miUnverifyAll", "miVerifySubject",
          "miUnverifySubject", "N3", "miVerifyAspect", "N4", "miViewSummary", "miViewDetail"}) {
        // A name starting with N makes a separator, the others an action without text;
        // preparePopup() writes the captions. The names are also the keys for the look-ups below
        // and in preparePopup(), so they must be changed together.
        QAction *a = name[0] == 'N' ? menu_->addSeparator() : menu_->addAction(QString());
        a->setObjectName(QString::fromLatin1(name));
    }
    auto action = [this](const char *name) { return menu_->findChild<QAction *>(QString::fromLatin1(name)); };
    connect(action("miCopyAll"), &QAction::triggered, this, [this] {
        Hourglass busy;
        logic_.miCopyAllClick();
    });
    connect(action("miCopySubject"), &QAction::triggered, this, [this] {
        Hourglass busy;
        logic_.miCopySubjectClick();
    });
    connect(action("miVerifyAll"), &QAction::triggered, this, [this] { logic_.miVerifyAllClick(); });
    connect(action("miUnverifyAll"), &QAction::triggered, this, [this] { logic_.miUnverifyAllClick(); });
    connect(action("miVerifySubject"), &QAction::triggered, this, [this] { logic_.miVerifySubjectClick(); });
    connect(action("miUnverifySubject"), &QAction::triggered, this, [this] { logic_.miUnverifySubjectClick(); });
    connect(action("miVerifyAspect"), &QAction::triggered, this, [this] { logic_.miVerifyAspectClick(); });
    connect(action("miViewSummary"), &QAction::triggered, this, [this] { openHistory(false); });
    connect(action("miViewDetail"), &QAction::triggered, this, [this] { openHistory(true); });

    for (const GroupBox &g : kGroups) {
        auto *box = new QGroupBox(QString::fromStdString(g.caption));
        auto *grid = new QGridLayout(box);
        grid->setContentsMargins(6, 4, 6, 4);
        grid->setHorizontalSpacing(4);
        grid->setVerticalSpacing(2);
        grid->setColumnStretch(0, 1);
        int row = 0;
        // A box of averages only gets no headings and starts with its average in row 0.
        // Mathematics has its headings in row 0, aspects 4 to 7 in rows 1 to 4 and the average in
        // row 5.
        if (g.high >= g.low) {
            for (int k = 0; k < 3; ++k) {
                auto *h = new QLabel(QString::fromLatin1(kKindHeadings[k]));
                h->setProperty("kind", k);
                kindHeadings_.push_back(h);
                grid->addWidget(h, row, 1 + k, Qt::AlignHCenter);
            }
            ++row;
        }
        for (int a = g.low; a <= g.high; ++a, ++row) {
            const auto i = static_cast<std::size_t>(a);
            // An aspect without a name in the lookups shows its number, so the row can still be
            // told apart.
            const QString name = i < data_.lookups.AspectNames.size()
                                     ? QString::fromStdString(data_.lookups.AspectNames[i])
                                     : QString::number(a);
            // With both target columns a long aspect name takes two lines rather than losing its end.
            auto *label = new QLabel(name);
            label->setWordWrap(true);
            label->setToolTip(name);
            grid->addWidget(label, row, 0);
            for (int k = 0; k < 3; ++k) {
                // Kind and aspect are folded into one entry number, which the signals, the filter,
                // the menu and combos_ all use.
                const int e = entryOf(static_cast<EntryKind>(k), a);
                auto *c = new components::TvtkDBComboBox;
                c->setObjectName(QString::fromStdString(logic_.entryName(e)));
                c->setComboStyle(components::ComboStyle::DropDownList);
                c->setShowMatchText(true);
                c->setMapList(true);
                c->setAllowClearKey(true);
                c->setFixedWidth(70);
                c->setPopupMenu(menu_);
                connect(c, &components::TvtkDBComboBox::changed, this, [this, e] { entryPicked(e); });
                connect(c, &components::TvtkDBComboBox::contextPopup, this,
                        [this, e](const QPoint &, bool &) { preparePopup(e); });
                // Focus may land on the combo box or on the edit inside it, so both carry the
                // entry number and both are filtered.
                c->setProperty("entry", e);
                c->installEventFilter(this);
                if (QLineEdit *edit = c->lineEdit()) {
                    edit->setProperty("entry", e);
                    edit->installEventFilter(this);
                }
                combos_[static_cast<std::size_t>(e)] = c;
                grid->addWidget(c, row, 1 + k);
            }
            auto *b = new QToolButton;
            // The name is the entry's own with its first two characters replaced by "sb", or "sb"
            // and the aspect number when the aspect has no result field.
            b->setObjectName(QStringLiteral("sb") + QString::fromStdString(i < data_.aspects.AspectResultFields.size()
                                                                               ? logic_.entryName(a).substr(2)
                                                                               : std::to_string(a)));
            b->setText(QStringLiteral("…"));
            b->setProperty("tag", 100 + a);
            b->setVisible(false);
            // The button's top left corner is turned into screen coordinates, so that the logic
            // needs to know nothing of widgets.
            connect(b, &QToolButton::clicked, this, [this, a, b] {
                const QPoint p = b->mapToGlobal(QPoint(0, 0));
                logic_.EvidenceSpeedButtonClick(a, p.x(), p.y());
            });
            evidenceButtons_[i] = b;
            grid->addWidget(b, row, 4);
        }
        for (AverageGroup avg : g.boxes) {
            grid->addWidget(new QLabel(QStringLiteral("Average")), row, 0);
            for (int k = 0; k < 3; ++k) {
                auto *ed = new QLineEdit;
                ed->setObjectName(QString::fromStdString(averageBoxName(avg, static_cast<EntryKind>(k))));
                ed->setReadOnly(true);
                ed->setFixedWidth(70);
                ed->setAlignment(Qt::AlignCenter);
                // The averages can be clicked, to copy their text, but Tab passes them by.
                ed->setFocusPolicy(Qt::ClickFocus);
                averages_[static_cast<std::size_t>(k)][static_cast<std::size_t>(avg)] = ed;
                grid->addWidget(ed, row, 1 + k);
            }
            ++row;
        }
        column[static_cast<std::size_t>(g.column)]->addWidget(box);
    }
    // The stretch takes the spare height, so the boxes stay together at the top.
    for (QVBoxLayout *c : column) c->addStretch(1);
}

// The array is indexed by kind first and group second, the reverse of the arguments.
QLineEdit *TfrmDataEntry::averageBox(AverageGroup group, EntryKind kind) const {
    return averages_[static_cast<std::size_t>(kind)][static_cast<std::size_t>(group)];
}

// The frame owns the evidence and logic_ only borrows the pointer, so evidence_ has to outlive its
// use there. Adding the widget to the layout makes it a child of the evidence page. The repaint
// then shows or hides the evidence tab to match.
void TfrmDataEntry::setEvidence(std::unique_ptr<FrameEvidence> evidence) {
    evidence_ = std::move(evidence);
    logic_.setEvidence(evidence_.get());
    if (evidence_ && evidence_->widget()) evidencePage_->layout()->addWidget(evidence_->widget());
    repaintFromLogic();
}

void TfrmDataEntry::evidenceChanged() { logic_.evidenceChanged(); }

// The window's go-to list follows the page shown.
void TfrmDataEntry::PageControlDataChange() {
    // Three cases are not the user's doing: a repaint adding or removing the evidence tab,
    // showTab() carrying out the window's own wish, and a change before initialise() has set
    // host_. Reporting them would send the window's request back to it.
    if (painting_ || switching_ || !host_) return;
    host_->yearPageChanged(pages_->currentWidget() == evidencePage_ ? YearPage::Evidence : YearPage::Results);
}

void TfrmDataEntry::initialise(PupilWindowHost &host) {
    host_ = &host;
    logic_.InitialiseDataEntryFrame(host);
    // The list depends on the aspect alone, so the result and both targets of an aspect offer the
    // same items.
    for (int e = 0; e < kEntryCount; ++e) {
        QStringList items;
        for (const std::string &s : logic_.entryItems(entryAspect(e))) items << QString::fromStdString(s);
        combos_[static_cast<std::size_t>(e)]->setEntries(items);
    }
    // Tab order is set pair by pair: an order of 5, 2, 9 links 5 to 2 and then 2 to 9. Fewer than
    // two entries leave it as it is.
    const std::vector<int> &order = logic_.tabOrder();
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(combos_[static_cast<std::size_t>(order[i - 1])],
                             combos_[static_cast<std::size_t>(order[i])]);
}

void TfrmDataEntry::prepare(const PupilWindowModes &modes) {
    logic_.prepare(modes);
    repaintFromLogic();
}

void TfrmDataEntry::yearTabsRebuilt() { repaintFromLogic(); }

void TfrmDataEntry::showTab(int tab, YearPage page) {
    // The year comes first, because evidenceShown() has to answer for the tab now being shown, not
    // for the one before.
    logic_.ShowFrameForYearTab(tab);
    // The old value is put back at the end rather than false, so a call made inside another does
    // not lift the outer one's guard.
    const bool was = switching_;
    switching_ = true;
    // A request for evidence that is not shown leaves the current page as it is.
    if (page == YearPage::Evidence && logic_.evidenceShown())
        pages_->setCurrentWidget(evidencePage_);
    else if (page == YearPage::Results)
        pages_->setCurrentIndex(0);  // the results page (in its scroll area)
    switching_ = was;
}

void TfrmDataEntry::refresh() { logic_.RefreshDataEntry(); }

void TfrmDataEntry::release() { logic_.release(); }

// Passes a pick on by its stored code, not by its position: "12" is sent as 12. A value that is no
// number is sent as 0, which repaintFromLogic() shows as an empty box. During a repaint nothing is
// passed on, or values just loaded would come back as edits.
void TfrmDataEntry::entryPicked(int entry) {
    if (painting_) return;
    auto *c = combos_[static_cast<std::size_t>(entry)];
    bool ok = false;
    const int code = c->storedValue().toInt(&ok);
    logic_.entryChanged(entry, ok ? code : 0);
}

bool TfrmDataEntry::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // Objects without the property are none of the entry boxes, and their focus changes are
        // ignored.
        const QVariant e = watched->property("entry");
        if (e.isValid()) {
            if (event->type() == QEvent::FocusIn) {
                logic_.entryEntered(e.toInt());
                // A read-only entry shows its whole text selected, ready to be copied.
                auto *c = combos_[static_cast<std::size_t>(e.toInt())];
                // The selection is queued because the filter runs before the edit's own focus
                // handling, which could otherwise undo it.
                if (c->isReadOnly() && c->lineEdit())
                    QMetaObject::invokeMethod(c->lineEdit(), &QLineEdit::selectAll, Qt::QueuedConnection);
            } else
                logic_.entryExited(e.toInt());
        }
    }
    // The base class returns false, so the box still receives the event.
    return QWidget::eventFilter(watched, event);
}

void TfrmDataEntry::preparePopup(int entry) {
    // Remembered for openHistory(), which has to place its window beside this entry after the menu
    // has closed.
    menuEntry_ = entry;
    // The history look-up that decides the history items.
    Hourglass busy;
    const DataMenu m = logic_.DataComboContextPopup(entry);
    // Separators take visibility like the other items but have no caption. Only N1 is set below;
    // N2 to N4 stay as built, and QMenu by default leaves out separators that would stand at an
    // end or side by side.
    auto set = [this](const char *name, const MenuItem &item) {
        if (auto *a = menu_->findChild<QAction *>(QString::fromLatin1(name))) {
            a->setVisible(item.visible);
            a->setEnabled(item.enabled);
            if (!a->isSeparator()) a->setText(QString::fromStdString(item.caption));
        }
    };
    set("miCopyAll", m.miCopyAll);
    set("N1", m.N1);
    set("miCopySubject", m.miCopySubject);
    set("miVerifyAll", m.miVerifyAll);
    set("miUnverifyAll", m.miUnverifyAll);
    set("miVerifySubject", m.miVerifySubject);
    set("miUnverifySubject", m.miUnverifySubject);
    set("miVerifyAspect", m.miVerifyAspect);
    set("miViewSummary", m.miViewSummary);
    set("miViewDetail", m.miViewDetail);
}

// Does nothing without a showHistory_ callback, without a request from logic_, or before a menu
// has been opened for an entry.
void TfrmDataEntry::openHistory(bool detail) {
    if (!showHistory_) return;
    std::unique_ptr<HistoryRequest> r = logic_.ViewHistoryClick(detail);
    if (!r || menuEntry_ < 0) return;
    audithistory::AuditHistoryRequest request;
    request.mode = detail ? audithistory::AuditHistoryMode::Detail : audithistory::AuditHistoryMode::Summary;
    request.targetKind = r->targetKind;
    // The table is borrowed from the rows that r holds, so r must stay alive until showHistory_
    // has returned.
    request.table = &r->rows->table();
    request.caption = r->caption;
    const QWidget *c = combos_[static_cast<std::size_t>(menuEntry_)];
    // The top right corner of the entry's box in screen coordinates, so the history opens beside
    // the value it belongs to.
    const QPoint corner = c->mapToGlobal(QPoint(c->width(), 0));
    request.left = corner.x();
    request.top = corner.y();
    showHistory_(request, this);
}

// Rebuilds the whole display from logic_ and keeps no state of its own, so it may be called at any
// time after build(). painting_ is set first, since changing tabs and boxes below can send the
// same signals as the user does.
void TfrmDataEntry::repaintFromLogic() {
    painting_ = true;
    pages_->setTabText(0, QString::fromStdString(logic_.resultsCaption()));
    const bool evidence = logic_.evidenceShown();
    // The tab is added or removed only when its presence differs from what logic_ wants.
    // removeTab() does not delete the page, so its contents are there when it comes back. The
    // results page was added first and keeps index 0.
    if (evidence && pages_->indexOf(evidencePage_) < 0) pages_->addTab(evidencePage_, QString());
    if (!evidence && pages_->indexOf(evidencePage_) >= 0) pages_->removeTab(pages_->indexOf(evidencePage_));
    if (evidence) pages_->setTabText(pages_->indexOf(evidencePage_), QString::fromStdString(logic_.evidenceCaption()));
    for (QLabel *h : kindHeadings_) {
        const int k = h->property("kind").toInt();
        h->setVisible(logic_.targetColumnVisible(static_cast<EntryKind>(k)));
        // The first target is for the frame's year and the second for the year after: with 2024, k
        // = 1 gives "Target 2024" and k = 2 "Target 2025". Without a year the old heading stays.
        if (k > 0 && logic_.frameYear() > 0)
            h->setText(QStringLiteral("Target ") + QString::number(logic_.frameYear() + k - 1));
    }
    const QString notice = QString::fromStdString(logic_.readOnlyNotice());
    readOnlyNotice_->setText(notice);
    readOnlyNotice_->setVisible(!notice.isEmpty());
    for (int e = 0; e < kEntryCount; ++e) {
        components::TvtkDBComboBox *c = combos_[static_cast<std::size_t>(e)];
        const EntryLook l = logic_.look(e);
        c->setVisible(l.visible);
        // A hidden box keeps its old content; it is brought up to date by the repaint that shows
        // it again.
        if (!l.visible) continue;
        // -1 means no choice. With stored values "3", "5" and "7", code 5 gives index 1, while
        // code 9 finds nothing and stays at -1. Code 0 skips the search altogether.
        int index = -1;
        const std::string code = std::to_string(l.code);
        for (int i = 0; l.code > 0 && i < c->logic().count(); ++i)
            if (c->logic().storedValue(i) == code) {
                index = i;
                break;
            }
        // Text that is no entry of the scale (left by a widget's own editing) never outlives
        // the repaint: the box shows the stored value or the pending edit.
        if (c->logic().itemIndex() != index || c->logic().text() != c->logic().displayText(index)) {
            c->logic().setItemIndex(index);
            // Shown unselected, so that the colour telling the value's origin shows.
            c->logic().setEditState(c->logic().text(), 0, 0);
            // The lines above change only the box's logic; this call brings the widget into line
            // with it.
            c->syncFromLogic();
        }
        c->setReadOnly(l.readOnly);
        c->setReadOnlyReason(notice);
        c->setTextColour(rgb(entryFontRgb(l.font)));
        c->setFieldColour(rgb(entryBackgroundRgb(l.background)));
        c->setToolTip(QString::fromStdString(l.hint));
    }
    for (int k = 0; k < 3; ++k) {
        const auto kind = static_cast<EntryKind>(k);
        for (int g = 0; g < kAverageGroupCount; ++g) {
            QLineEdit *ed = averages_[static_cast<std::size_t>(k)][static_cast<std::size_t>(g)];
            // A group that has no box in kGroups has nothing to paint.
            if (!ed) continue;
            ed->setVisible(logic_.targetColumnVisible(kind));
            ed->setText(QString::fromStdString(logic_.averageText(static_cast<AverageGroup>(g), kind)));
        }
    }
    const core::PerAspect<bool> &buttons = logic_.evidenceButtons();
    for (std::size_t a = 0; a < evidenceButtons_.size(); ++a) {
        // Visibility goes for the whole column of buttons, while enabling is decided aspect by
        // aspect.
        evidenceButtons_[a]->setVisible(evidence);
        evidenceButtons_[a]->setEnabled(buttons[a]);
    }
    // Must be reached on every path: were the flag left set, entryPicked() would drop the user's
    // picks and page changes would go unreported.
    painting_ = false;
}

}  // namespace tarlo::pupils
