/*
 * Shows the pupils with the filter combos, the navigator and the surname search, all working on
 * the one cursor of taMinus0. The user's actions go to logic_ or move the cursor through model_,
 * and the answers come back as onChanged, currentRowChanged or modelReset, which all lead to
 * render. render copies the state into the widgets, with rendering_ set so that its own selection
 * change is not taken for the user's. The host is set by initialise, prepare attaches the table,
 * start applies the opening state and release detaches the table.
 */
#include "pupils/QtPupilListPanel.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/modules/TdmPupilData.h"
#include "core/components/TvtkIncrementalSearch.h"
#include "core/components/binding/CursorTableModel.h"
#include "platform/qt/QtText.h"

namespace tarlo::pupils {

using qt::toQString;

QtPupilListPanel::QtPupilListPanel(const PupilPanelsData &data, ui::UserInterface &ui, QWidget *parent)
    : QWidget(parent), taMinus0_(data.pupilData.taMinus0), ui_(ui),
      logic_(data.pupilData.taMinus0, ui,
             {data.lookups, data.aspects.OtherNeedCodes, data.installation, data.years, data.settings}) {
    setObjectName(QStringLiteral("paPanelLeft"));
    setMinimumWidth(150);
    setMaximumWidth(235);

    paFilter_ = new QWidget(this);
    paFilter_->setObjectName(QStringLiteral("paFilter"));
    cbFilterDescription_ = new QComboBox(paFilter_);
    cbFilterDescription_->setObjectName(QStringLiteral("cbFilterDescription"));
    cbCondition1_ = new QComboBox(paFilter_);
    cbCondition1_->setObjectName(QStringLiteral("cbCondition1"));
    cbCondition2_ = new QComboBox(paFilter_);
    cbCondition2_->setObjectName(QStringLiteral("cbCondition2"));
    lblTo_ = new QLabel(QStringLiteral("to"), paFilter_);
    lblTo_->setObjectName(QStringLiteral("lblTo"));
    lblTo_->setAlignment(Qt::AlignCenter);
    // Two combo rows, the 6 pixel gap between them and 6 pixels below: a combo 24 high gives 60.
    // The panel has no layout of its own; placeConditions positions its children.
    paFilter_->setFixedHeight(cbFilterDescription_->sizeHint().height() * 2 + 12);

    navigator_ = new QWidget(this);
    navigator_->setObjectName(QStringLiteral("DBNavigator1"));
    auto *navLayout = new QHBoxLayout(navigator_);
    navLayout->setContentsMargins(0, 0, 0, 0);
    navLayout->setSpacing(2);
    // Each button captures its key by value and calls page, the same route the paging keys take.
    auto button = [&](QStyle::StandardPixmap icon, const QString &hint, PagingKey key) {
        auto *b = new QToolButton(navigator_);
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(hint);
        b->setAutoRaise(true);
        navLayout->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, key] { page(key); });
        return b;
    };
    navFirst_ = button(QStyle::SP_MediaSkipBackward, QStringLiteral("First record"), PagingKey::First);
    navPrior_ = button(QStyle::SP_MediaSeekBackward, QStringLiteral("Prior record"), PagingKey::Prior);
    navNext_ = button(QStyle::SP_MediaSeekForward, QStringLiteral("Next record"), PagingKey::Next);
    navLast_ = button(QStyle::SP_MediaSkipForward, QStringLiteral("Last record"), PagingKey::Last);
    navLayout->addStretch();

    lblFindSurname_ = new QLabel(this);
    lblFindSurname_->setObjectName(QStringLiteral("lblFindSurname"));
    lblFindSurname_->setWordWrap(true);
    isSurname_ = new components::TvtkIncrementalSearch(ui, this);
    isSurname_->setObjectName(QStringLiteral("isSurname"));
    isSurname_->logic().setName("isSurname");
    isSurname_->setDataSource(&dsPupils_);
    isSurname_->setSearchField("SURNAME");
    isSurname_->setShowMatchText(true);
    isSurname_->setUpperCaseEntry(true);
    isSurname_->installEventFilter(this);

    tvPupils_ = new QListView(this);
    tvPupils_->setObjectName(QStringLiteral("tvPupils"));
    tvPupils_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvPupils_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view measures one row and uses that size for the rest, which spares it asking for every
    // pupil's text just to lay out a long list.
    tvPupils_->setUniformItemSizes(true);
    tvPupils_->installEventFilter(this);
    // The panel hands the keyboard focus to the list, where Down and typed letters move.
    setFocusProxy(tvPupils_);
    components::CursorColumn node;
    node.field = "NODE";
    // The cursor argument is not used: nodeText reads the current record of taMinus0, so the
    // wanted pupil must be current there when the model calls this.
    node.compute = [this](const dbf::Cursor &) { return dbf::Value::text(logic_.nodeText()); };
    model_ = new components::CursorTableModel(dsPupils_, {node}, this);
    // setModel gives the view a new selection model, so the connection below has to come after it
    // and would be lost if another model were set.
    tvPupils_->setModel(model_);
    connect(tvPupils_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                // Three changes are not moves by the user: the one render makes itself, the loss
                // of a current item, and a row where the cursor already stands.
                if (rendering_ || !current.isValid() || current.row() == model_->currentRow()) return;
                // After a refused save the cursor is still on the old pupil, so render finds that
                // row and selects it again. The call is queued to let the selection model finish
                // the present change first.
                if (!logic_.saveBeforeMove()) {
                    // The list goes back to the pupil whose changes could not be saved.
                    QMetaObject::invokeMethod(this, [this] { render(); }, Qt::QueuedConnection);
                    return;
                }
                model_->setCurrentRow(current.row());
            });
    // The widgets follow the cursor whatever moved it, be it a click, a navigator button or the
    // search.
    connect(model_, &components::CursorTableModel::currentRowChanged, this, [this](int) { render(); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { render(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 10);
    layout->setSpacing(4);
    layout->addWidget(paFilter_);
    layout->addWidget(navigator_);
    layout->addWidget(lblFindSurname_);
    layout->addWidget(isSurname_);
    layout->addWidget(tvPupils_, 1);

    // activated comes only from a choice by the user, not from setCurrentIndex, so filling the
    // combos in render does not start the filter again.
    connect(cbFilterDescription_, &QComboBox::activated, this, [this](int i) { logic_.filterChanged(i); });
    connect(cbCondition1_, &QComboBox::activated, this, [this](int i) { logic_.condition1Changed(i); });
    connect(cbCondition2_, &QComboBox::activated, this, [this](int i) { logic_.condition2Changed(i); });
    logic_.onChanged = [this] { render(); };
}

// The callback captures this and the child widgets outlive the members, so both the callback and
// the table are cut off before destruction goes further.
QtPupilListPanel::~QtPupilListPanel() {
    logic_.onChanged = nullptr;
    dsPupils_.setDataSet(nullptr);
}

void QtPupilListPanel::initialise(PupilListHost &host) { logic_.setHost(&host); }

// The logic works out the look before the widgets read it, and the table is attached before the
// model reloads from it.
void QtPupilListPanel::prepare(const PupilWindowModes &modes) {
    logic_.prepare(modes);
    dsPupils_.setDataSet(&taMinus0_);
    const PupilListLook &look = logic_.look();
    setVisible(look.panelVisible);
    paFilter_->setVisible(look.filterVisible);
    isSurname_->setVisible(look.surnameVisible);
    lblFindSurname_->setVisible(look.findLabelVisible);
    lblFindSurname_->setText(toQString(look.findLabel));
    tvPupils_->setToolTip(toQString(look.treeHint));
    model_->reload();
    render();
}

void QtPupilListPanel::start() {
    logic_.start();
    // The logic may have changed which pupils the table offers, so the model reads its rows again
    // before the list takes the focus.
    model_->reload();
    // A hidden panel leaves the focus where it is.
    if (logic_.look().panelVisible) tvPupils_->setFocus();
}

void QtPupilListPanel::page(PagingKey key) { logic_.page(key); }

void QtPupilListPanel::release() {
    // The search is emptied while its data source still has the table.
    isSurname_->clear();
    dsPupils_.setDataSet(nullptr);
}

QToolButton *QtPupilListPanel::navigatorButton(PagingKey key) const {
    switch (key) {
    case PagingKey::First: return navFirst_;
    case PagingKey::Prior: return navPrior_;
    case PagingKey::Next: return navNext_;
    case PagingKey::Last: return navLast_;
    }
    // Reached only with a value outside the enum. Leaving out a default case lets compilers warn
    // when a new key has no button.
    return nullptr;
}

// Refills the combo only when its texts differ, since render runs at every move of the cursor.
// Going from three items to two fails on the count alone; equal counts are compared text by text
// up to the first difference. The index is set in either case, because clear loses it, and -1
// leaves the combo blank.
void QtPupilListPanel::fillCombo(QComboBox *combo, const std::vector<std::string> &items, int index) {
    QStringList texts;
    for (const std::string &item : items) texts << toQString(item);
    bool same = combo->count() == texts.size();
    for (int i = 0; same && i < texts.size(); ++i) same = combo->itemText(i) == texts[i];
    if (!same) {
        combo->clear();
        combo->addItems(texts);
    }
    combo->setCurrentIndex(index);
}

void QtPupilListPanel::render() {
    // Setting the current index below can lead back here through the model's signals; the flag
    // ends such a nested call at once.
    if (rendering_) return;
    rendering_ = true;
    fillCombo(cbFilterDescription_, logic_.filterItems(), logic_.filterIndex());
    fillCombo(cbCondition1_, logic_.condition1Items(), logic_.condition1Index());
    fillCombo(cbCondition2_, logic_.condition2Items(), logic_.condition2Index());
    cbCondition1_->setEnabled(logic_.condition1Enabled());
    cbCondition2_->setVisible(logic_.condition2Visible());
    lblTo_->setVisible(logic_.condition2Visible());
    // Placed after the items and visibility are settled, because the widths depend on whether the
    // second condition is shown.
    placeConditions();

    const NavigatorState nav = logic_.navigatorState();
    navFirst_->setEnabled(nav.first);
    navPrior_->setEnabled(nav.prior);
    navNext_->setEnabled(nav.next);
    navLast_->setEnabled(nav.last);

    const int row = model_->currentRow();
    // A negative row means there is no current record; the invalid index then leaves the list
    // without a current item.
    const QModelIndex index = row >= 0 ? model_->index(row, 0) : QModelIndex();
    // Scrolling happens only when the pupil has changed, so a mere repaint does not pull the list
    // back from where the user scrolled it.
    if (tvPupils_->selectionModel()->currentIndex() != index) {
        tvPupils_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        if (index.isValid()) tvPupils_->scrollTo(index);
    }
    rendering_ = false;
}

void QtPupilListPanel::placeConditions() {
    const int width = paFilter_->width();
    const int rowHeight = cbFilterDescription_->sizeHint().height();
    cbFilterDescription_->setGeometry(0, 0, width, rowHeight);
    // The filter combo fills the panel, so the same width serves for both arguments.
    const ConditionGeometry g = conditionGeometry(width, width, logic_.condition2Visible());
    cbCondition1_->setGeometry(0, rowHeight + 6, g.width1, rowHeight);
    cbCondition2_->setGeometry(g.left2, rowHeight + 6, g.width2, rowHeight);
    // The label takes the gap between the two conditions: with width1 90 and left2 120 it starts
    // at 90 and is 30 wide. Without a range it is hidden, so its size does not matter.
    lblTo_->setGeometry(g.width1, rowHeight + 6, g.left2 - g.width1, rowHeight);
}

void QtPupilListPanel::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeConditions();
}

bool QtPupilListPanel::eventFilter(QObject *watched, QEvent *event) {
    // Only keys that carry text can change the search, so arrows and a lone Shift pass without a
    // save. The save stands last in the condition and runs for no other key or widget. Returning
    // true swallows the key, so the cursor stays on the unsaved pupil.
    if (watched == isSurname_ && event->type() == QEvent::KeyPress && !static_cast<QKeyEvent *>(event)->text().isEmpty() &&
        !logic_.saveBeforeMove())
        return true;  // the search would move away from changes that could not be saved
    if (watched == isSurname_ && event->type() == QEvent::FocusOut) {
        // The search box is emptied when the user leaves it.
        isSurname_->logic().setEditState({}, 0, 0);
        // The logic's state is emptied first and then copied to the widget. The event still goes
        // on to the base class below, so the box handles its loss of focus as usual.
        isSurname_->syncFromLogic();
    }
    if (watched == tvPupils_ && event->type() == QEvent::KeyPress) {
        // The paging keys move through the pupils, not through the list's pages.
        auto *key = static_cast<QKeyEvent *>(event);
        // Ctrl has to be the only one of the three modifiers: Ctrl+PageDown goes to the last
        // pupil, while Ctrl+Shift+PageDown goes to the next. The keypad flag is outside the mask
        // and does not disturb the comparison.
        const bool ctrl =
            (key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) == Qt::ControlModifier;
        if (key->key() == Qt::Key_PageDown) {
            page(ctrl ? PagingKey::Last : PagingKey::Next);
            // Consuming the key keeps the list view from also moving by a page of its own.
            return true;
        }
        if (key->key() == Qt::Key_PageUp) {
            page(ctrl ? PagingKey::First : PagingKey::Prior);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tarlo::pupils
