/*
 * Lays out the pupil browser once in the constructor, then keeps it in step with the logic by
 * redrawing from it. A user action handled through run() calls one step of the logic, shows an
 * error if that step throws, and then calls render(), which copies the logic's lists, indexes and
 * enabled states into the controls. The grid reads the logic's own table through source_ and
 * model_, so the current row is shared between grid, surname search and logic. Steps that may
 * close the window return a BrowseOutcome, which outcome() turns into accepting, rejecting or
 * staying.
 */
#include "pupils/browser/TfmBrowse.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "pupils/EngineMessage.h"
#include "pupils/browser/QtRecordNavigator.h"
#include "core/catalogue/TableFields.h"
#include "core/base/CursorReading.h"
#include "core/components/TvtkIncrementalSearch.h"
#include "core/components/binding/CursorTableModel.h"
#include "core/dbf/DbfError.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TdmLookup.h"
#include "core/ui/UserInterface.h"
#include "platform/qt/QtText.h"

namespace tarlo::pupils {

namespace {

// The grid reads this many rows at a time and keeps this many such pages.
constexpr int kGridPageRows = 64;
// With 64 rows a page, at most 4 * 64 = 256 rows are held at once, however long the list is.
constexpr int kGridPages = 4;

// The tick column: a check box, centred.
class TickDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Draws the cell in two passes: first the ordinary item without its text, so that the
    // selection background still shows, then a check box on top. It only paints; changing a tick
    // is left to the logic.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QStyleOptionViewItem base = option;
        // This fills in the text from the model, so the text must be cleared after it; otherwise
        // the word "True" or "False" would appear behind the box.
        initStyleOption(&base, index);
        base.text.clear();
        // An option may come without a widget; the application's style then stands in.
        QStyle *style = base.widget ? base.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &base, painter, base.widget);
        QStyleOptionButton box;
        // The style gives the size of its own indicator, and half of that is taken off the cell's
        // centre. For a centre at x = 50 and an indicator 16 wide, the box starts at x = 42.
        const QRect indicator = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, base.widget);
        box.rect = QRect(option.rect.center().x() - indicator.width() / 2,
                         option.rect.center().y() - indicator.height() / 2, indicator.width(), indicator.height());
        // The tick is read back from the column's display text, so this word must stay the same as
        // the one the constructor's tick column produces. Any other text draws an empty box.
        box.state = QStyle::State_Enabled |
                    (index.data().toString() == QLatin1String("True") ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, base.widget);
    }
};

// Makes a named push button. Auto-default is switched off because a dialog's buttons otherwise
// take over the Enter key when they have the focus, and Enter is meant for bbOK_.
QPushButton *button(const QString &name, const QString &text, const QString &hint, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
}

// Brings a combo box to the given items and index. The list is rebuilt only when its length or a
// text differs, so a render() that changes nothing leaves the items alone. An index of -1 shows no
// choice.
void setItems(QComboBox *combo, const std::vector<std::string> &items, int index) {
    QStringList list;
    for (const std::string &s : items) list << qt::toQString(s);
    bool same = combo->count() == list.size();
    for (int i = 0; same && i < list.size(); ++i) same = combo->itemText(i) == list[i];
    if (!same) {
        combo->clear();
        combo->addItems(list);
    }
    // Set even when the items were unchanged, since the logic may have moved the choice. The combo
    // boxes filled here are connected to activated, which Qt sends for user choices alone, so this
    // does not call back into the logic.
    combo->setCurrentIndex(index);
}

}  // namespace

// Creates every control first and runs the logic's show() near the end, because run() finishes
// with render(), which touches nearly all of them. source_ is set in the initialiser list since
// the surname search and the grid model are both attached to it. The logic and the user interface
// are held by reference and must outlive the window.
TfmBrowse::TfmBrowse(Browse &logic, ui::UserInterface &ui, QWidget *parent)
    : QDialog(parent), logic_(logic), ui_(ui), source_(&logic.table()) {
    const BrowseModeLook &look = logic.look();
    setObjectName(QStringLiteral("TfmBrowse"));
    setWindowTitle(qt::toQString(look.caption));
    setProperty("helpContext", look.helpContext);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *layout = new QVBoxLayout(this);

    // School (LA module)
    gbSchool_ = new QGroupBox(tr("Select school..."), this);
    gbSchool_->setObjectName(QStringLiteral("gbSchool"));
    {
        auto *row = new QHBoxLayout(gbSchool_);
        edSchoolNum_ = new QLineEdit(gbSchool_);
        edSchoolNum_->setObjectName(QStringLiteral("edSchoolNum"));
        edSchoolNum_->setMaxLength(7);
        edSchoolNum_->setToolTip(tr("Enter school's 7-digit DfE number"));
        edSchoolNum_->setFixedWidth(edSchoolNum_->fontMetrics().horizontalAdvance(QStringLiteral("000000000")) + 12);
        cbSchool_ = new QComboBox(gbSchool_);
        cbSchool_->setObjectName(QStringLiteral("cbSchool"));
        cbSchool_->setMaxVisibleItems(15);
        cbSchool_->setMinimumWidth(300);
        row->addWidget(edSchoolNum_);
        row->addWidget(cbSchool_, 1);
        // textEdited is sent for typing but not for setText() or clear(), so neither clearing the
        // box below nor filling it from schoolPicked() comes back here.
        connect(edSchoolNum_, &QLineEdit::textEdited, this, [this](const QString &text) {
            run([&] {
                // A refused number is wiped and the school list opened with nothing chosen, so
                // that the user can pick by name instead.
                if (!logic_.schoolNumberEdited(text.toStdString())) {
                    edSchoolNum_->clear();
                    cbSchool_->setCurrentIndex(-1);
                    cbSchool_->setFocus();
                    cbSchool_->showPopup();
                } else if (logic_.schoolChosen()) {
                    // The item data holds the school number as fillSchools() stored it. A number
                    // that is not in the list gives -1, which leaves the combo box blank.
                    const int i = cbSchool_->findData(text);
                    const QSignalBlocker quiet(cbSchool_);
                    cbSchool_->setCurrentIndex(i);
                }
            });
        });
        connect(cbSchool_, &QComboBox::activated, this, [this](int i) { schoolPicked(i); });
    }
    layout->addWidget(gbSchool_);

    // Selection
    gbSelect_ = new QGroupBox(tr("Select the pupils to appear in the browse grid..."), this);
    gbSelect_->setObjectName(QStringLiteral("gbSelect"));
    {
        auto *col = new QVBoxLayout(gbSelect_);
        auto *row = new QHBoxLayout;
        cbFilterDescription_ = new QComboBox(gbSelect_);
        cbFilterDescription_->setObjectName(QStringLiteral("cbFilterDescription"));
        cbFilterDescription_->setMinimumWidth(230);
        cbCondition1_ = new QComboBox(gbSelect_);
        cbCondition1_->setObjectName(QStringLiteral("cbCondition1"));
        lblTo_ = new QLabel(tr("to"), gbSelect_);
        cbCondition2_ = new QComboBox(gbSelect_);
        cbCondition2_->setObjectName(QStringLiteral("cbCondition2"));
        row->addWidget(cbFilterDescription_);
        row->addWidget(cbCondition1_);
        row->addWidget(lblTo_);
        row->addWidget(cbCondition2_);
        row->addStretch(1);
        col->addLayout(row);
        auto *find = new QHBoxLayout;
        find->addWidget(new QLabel(tr("Find the closest match to a surname beginning with..."), gbSelect_));
        isSurname_ = new components::TvtkIncrementalSearch(ui, gbSelect_);
        isSurname_->setObjectName(QStringLiteral("isSurname"));
        isSurname_->setDataSource(&source_);
        isSurname_->setSearchField("SURNAME");
        isSurname_->setUpperCaseEntry(true);
        find->addWidget(isSurname_, 1);
        col->addLayout(find);
        connect(cbFilterDescription_, &QComboBox::activated, this,
                [this](int i) { run([&] { logic_.filterChanged(i); }); });
        connect(cbCondition1_, &QComboBox::activated, this,
                [this](int i) { run([&] { logic_.condition1Changed(i); }); });
        connect(cbCondition2_, &QComboBox::activated, this,
                [this](int i) { run([&] { logic_.condition2Changed(i); }); });
    }
    layout->addWidget(gbSelect_);

    // Report ("ToPrint")
    gbReport_ = new QGroupBox(tr("Select the type of report or graph you require..."), this);
    gbReport_->setObjectName(QStringLiteral("gbReport"));
    {
        auto *col = new QVBoxLayout(gbReport_);
        cbReport_ = new QComboBox(gbReport_);
        cbReport_->setObjectName(QStringLiteral("cbReport"));
        // The report captions are loaded once, here; render() later moves the index and the
        // enabled state but never refills the list. The positions must therefore go on matching
        // the logic's report nodes.
        for (const BrowseReportNode &n : logic.reportNodes()) cbReport_->addItem(qt::toQString(n.caption));
        chkValidate_ = new QCheckBox(tr("Validate data before displaying report or graph"), gbReport_);
        chkValidate_->setObjectName(QStringLiteral("chkValidate"));
        col->addWidget(cbReport_);
        col->addWidget(chkValidate_);
        connect(cbReport_, &QComboBox::activated, this, [this](int i) { run([&] { logic_.reportChanged(i); }); });
        connect(chkValidate_, &QCheckBox::toggled, this, [this](bool on) { logic_.validateBeforeReport = on; });
    }
    layout->addWidget(gbReport_);

    gbBasisNeed_ = new QGroupBox(tr("Select basis for comparison against expectations..."), this);
    gbBasisNeed_->setObjectName(QStringLiteral("gbBasisNeed"));
    {
        auto *col = new QVBoxLayout(gbBasisNeed_);
        cbBasisNeed_ = new QComboBox(gbBasisNeed_);
        cbBasisNeed_->setObjectName(QStringLiteral("cbBasisNeed"));
        cbBasisNeed_->setProperty("helpContext", 2810);
        col->addWidget(cbBasisNeed_);
        connect(cbBasisNeed_, &QComboBox::activated, this, [this](int i) { logic_.basisNeedChanged(i); });
    }
    layout->addWidget(gbBasisNeed_);

    // The grid
    std::vector<components::CursorColumn> columns;
    // Turns each column of the mode's look into a model column of one of three kinds: a tick shown
    // as "True" or "False" for TickDelegate, a value worked out from the row when the table has no
    // such field, or else the plain field.
    for (const BrowseColumn &c : look.columns) {
        components::CursorColumn col;
        col.field = c.field;
        col.title = qt::toQString(c.title);
        if (c.tick)
            col.display = [](const dbf::Value &v) {
                return v.asLogical() ? QStringLiteral("True") : QStringLiteral("False");
            };
        else if (logic.table().schema().indexOf(c.field) < 0) {
            // The name is copied so that the lambda owns it for as long as the model keeps the
            // column. The cast below relies on the model reading through source_, whose cursor is
            // the logic's table.
            const std::string field = c.field;
            col.compute = [field](const dbf::Cursor &cur) {
                return browseColumnValue(static_cast<const core::TableComponent &>(cur), field);
            };
        }
        columns.push_back(std::move(col));
    }
    model_ = new components::CursorTableModel(source_, std::move(columns), this);
    // Only the rows around what is shown are read, so a list of thousands opens at once.
    model_->setWindow(kGridPageRows, kGridPages);
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("wwDBGrid1"));
    grid_->setModel(model_);
    grid_->setToolTip(qt::toQString(look.gridHint));
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    // A name too long for its column keeps its end, the forename, so that pupils who share a long
    // surname stay apart (a wrapped name would show only its first line).
    grid_->setWordWrap(false);
    grid_->setTextElideMode(Qt::ElideMiddle);
    // Rows get one fixed height, a single line of text plus 6 pixels, which suits the unwrapped
    // names.
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    const int charWidth = grid_->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    for (std::size_t i = 0; i < look.columns.size(); ++i) {
        const BrowseColumn &c = look.columns[i];
        // The wider of the data and the title decides. With digits 7 pixels wide, a column of 10
        // characters needs 10 * 7 + 12 = 82; a title 90 pixels wide needs 90 + 16 = 106 and wins.
        grid_->setColumnWidth(
            static_cast<int>(i),
            std::max(c.width * charWidth + 12, grid_->fontMetrics().horizontalAdvance(qt::toQString(c.title)) + 16));
        // The view does not take ownership of a delegate, so the grid is made its parent and
        // deletes it.
        if (c.tick) grid_->setItemDelegateForColumn(static_cast<int>(i), new TickDelegate(grid_));
    }
    // The name takes the room the other columns leave, so that long names lose as little as they can.
    int nameColumn = -1;
    for (std::size_t i = 0; i < look.columns.size(); ++i)
        if (look.columns[i].field == "FULLNAME") nameColumn = static_cast<int>(i);
    // Without a name column the last column is stretched instead, so the grid is filled in either
    // case.
    if (nameColumn >= 0)
        grid_->horizontalHeader()->setSectionResizeMode(nameColumn, QHeaderView::Stretch);
    else
        grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setMinimumHeight(260);
    layout->addWidget(grid_, 1);
    // A click moves the table's cursor through selectRow(). The opposite direction, a cursor moved
    // by the search or the navigator, is handled by currentRowChanged below, which moves the
    // highlight.
    connect(grid_, &QTableView::clicked, this, [this](const QModelIndex &i) { selectRow(i.row()); });
    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex &i) {
        selectRow(i.row());
        // Starting from Stay means that if the logic throws, run() shows the message and the
        // window remains open. The OK button does the same.
        BrowseOutcome o = BrowseOutcome::Stay;
        run([&] { o = logic_.doubleClick(); });
        outcome(o);
    });
    // A negative row means there is no current row to show, and the old highlight is left as it
    // is.
    connect(model_, &components::CursorTableModel::currentRowChanged, this, [this](int row) {
        if (row >= 0) grid_->selectRow(row);
    });

    auto *ticks = new QHBoxLayout;
    sbSelectAll_ = button(QStringLiteral("sbSelectAll"), {}, {}, this);
    sbDeselectAll_ = button(QStringLiteral("sbDeselectAll"), {}, {}, this);
    ticks->addWidget(sbSelectAll_, 1);
    ticks->addWidget(sbDeselectAll_, 1);
    layout->addLayout(ticks);
    connect(sbSelectAll_, &QPushButton::clicked, this, [this] { run([&] { logic_.setAllTicks(true); }); });
    connect(sbDeselectAll_, &QPushButton::clicked, this, [this] { run([&] { logic_.setAllTicks(false); }); });

    auto *buttons = new QHBoxLayout;
    sbAdd_ = button(QStringLiteral("sbAdd"), tr("Add a new pupil record"), {}, this);
    bbOK_ = button(QStringLiteral("bbOK"), qt::toQString(look.okCaption), qt::toQString(look.okHint), this);
    bbOK_->setDefault(true);
    bbCancel_ =
        button(QStringLiteral("bbCancel"), qt::toQString(look.cancelCaption), qt::toQString(look.cancelHint), this);
    buttons->addWidget(sbAdd_);
    navigator_ = makeRecordNavigator(this, [this](PagingKey key) { run([&] { logic_.move(key); }); });
    buttons->addWidget(navigator_);
    buttons->addStretch(1);
    buttons->addWidget(bbOK_);
    buttons->addWidget(bbCancel_);
    layout->addLayout(buttons);
    connect(sbAdd_, &QPushButton::clicked, this, [this] { run([&] { logic_.addPupil(); }); });
    connect(bbOK_, &QPushButton::clicked, this, [this] {
        BrowseOutcome o = BrowseOutcome::Stay;
        run([&] { o = logic_.ok(); });
        outcome(o);
    });
    // Goes through the overridden reject(), so that this button, the Escape key and the window's
    // close box all ask the logic in the same way.
    connect(bbCancel_, &QPushButton::clicked, this, [this] { reject(); });

    // Pop-up menu of mode "Browse"
    if (logic.mode() == BrowseMode::Browse) {
        // Created in mode "Browse" alone; in the other modes menu_ stays null. showMenu() uses it
        // unchecked, which holds because its signal is connected in this same block.
        menu_ = new QMenu(this);
        QAction *add = menu_->addAction(tr("Add a pupil for this school"));
        add->setObjectName(QStringLiteral("miAdd"));
        QAction *sep = menu_->addSeparator();
        QAction *edit = menu_->addAction(tr("Edit basic data for this pupil"));
        edit->setObjectName(QStringLiteral("miEdit"));
        QAction *view = menu_->addAction(tr("Display basic data for this pupil"));
        view->setObjectName(QStringLiteral("miView"));
        // Visibility is settled once here, together with the separator, while showMenu() sets what
        // is enabled each time the menu opens.
        add->setVisible(logic.addMenuVisible());
        sep->setVisible(logic.addMenuVisible());
        edit->setVisible(logic.addMenuVisible());
        view->setVisible(logic.viewMenuVisible());
        connect(add, &QAction::triggered, this, [this] { run([&] { logic_.addPupil(); }); });
        connect(edit, &QAction::triggered, this, [this] { run([&] { logic_.ok(); }); });
        connect(view, &QAction::triggered, this, [this] { run([&] { logic_.ok(); }); });
        grid_->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid_, &QTableView::customContextMenuRequested, this, &TfmBrowse::showMenu);
    }

    // These groups and buttons are shown or hidden once for the life of the window, by mode and
    // rights of the logic; render() changes only whether they are enabled.
    gbSchool_->setVisible(logic.schoolGroupVisible());
    gbReport_->setVisible(look.reportGroup);
    gbBasisNeed_->setVisible(look.basisNeedGroup);
    sbSelectAll_->setVisible(look.selectButtons);
    sbDeselectAll_->setVisible(look.selectButtons);
    sbAdd_->setVisible(logic.addVisible());
    // The school table is read only when its combo box can be seen.
    if (logic.schoolGroupVisible()) fillSchools();

    // Must come before the focus is chosen: the render() at its end sets which controls are
    // enabled, and a disabled control cannot take the focus.
    run([&] { logic_.show(); });
    if (logic.schoolGroupVisible())
        edSchoolNum_->setFocus();
    else if (look.reportGroup && logic.reportEnabled())
        cbReport_->setFocus();
    else
        isSurname_->setFocus();
    resize(std::max(560, sizeHint().width()), 620);
}

TfmBrowse::~TfmBrowse() = default;

// Exceptions are caught here because they must not escape from a Qt slot. The window is redrawn
// after a failure as well, since the step may have changed part of the logic's state before it
// threw.
void TfmBrowse::run(const std::function<void()> &step) {
    try {
        step();
    } catch (const std::exception &e) {
        ui_.inform(ui::MessageKind::Error, userMessage(e));
    }
    render();
}

// Closes the window for the two closing outcomes and does nothing for any other. The base class's
// reject() is named explicitly, because the override would ask the logic to cancel a second time
// and end up here again.
void TfmBrowse::outcome(BrowseOutcome o) {
    if (o == BrowseOutcome::CloseOk)
        accept();
    else if (o == BrowseOutcome::CloseCancel)
        QDialog::reject();
}

void TfmBrowse::reject() {
    // Unlike the other steps, this one starts from closing: if the logic's cancel() throws, the
    // message is shown and the window still closes, so the user is not locked in. The logic can
    // keep it open by returning Stay.
    BrowseOutcome o = BrowseOutcome::CloseCancel;
    run([&] { o = logic_.cancel(); });
    outcome(o);
}

// The highlight moves only if the model could make that row current, so the grid does not show a
// row the table is not on.
void TfmBrowse::selectRow(int row) {
    if (model_->setCurrentRow(row)) grid_->selectRow(row);
}

// Refills the school list in the order of the NAME index, with the name as text and the number as
// item data. Both are trimmed, since padding would stop findData() from matching a typed number.
// It ends with no school chosen.
void TfmBrowse::fillSchools() {
    cbSchool_->clear();
    core::OpenedTable schools(logic_.parts().lookupTables.taSchools);
    schools->setOrder("NAME");
    for (schools->first(); !schools->eof(); schools->next())
        cbSchool_->addItem(qt::toQString(core::trimmedText(*schools, fields::Schools::NAME.name)),
                           qt::toQString(core::trimmedText(*schools, fields::Schools::SCHOOL_NUM.name)));
    cbSchool_->setCurrentIndex(-1);
}

// Hands the picked school's number to the logic and copies it into the number box only when the
// logic accepts it. A negative index, meaning no item, is ignored.
void TfmBrowse::schoolPicked(int index) {
    if (index < 0) return;
    const std::string number = cbSchool_->itemData(index).toString().toStdString();
    run([&] {
        if (logic_.chooseSchool(number)) edSchoolNum_->setText(qt::toQString(number));
    });
}

void TfmBrowse::showMenu(const QPoint &at) {
    const QModelIndex i = grid_->indexAt(at);
    // The row under the pointer becomes current first, so that the menu acts on the pupil that was
    // clicked. Below the last row nothing is hit and the current pupil stays.
    if (i.isValid()) selectRow(i.row());
    for (QAction *a : menu_->actions())
        if (a->objectName() != QLatin1String("miAdd"))
            a->setEnabled(logic_.listEnabled());
        else
            a->setEnabled(logic_.addEnabled());
    // A scroll area reports this position relative to its viewport, so the viewport, not the grid,
    // must convert it to screen coordinates.
    menu_->popup(grid_->viewport()->mapToGlobal(at));
}

// Copies the whole visible state from the logic. rendering_ stops a nested call, which could arise
// if setting a control led back to run().
void TfmBrowse::render() {
    if (rendering_) return;
    rendering_ = true;
    // Two conditions govern the window: a chosen school opens the selection group and the grid,
    // while the list's own state opens what acts on its rows, such as ticks, OK and the navigator.
    const bool chosen = logic_.schoolChosen();
    const bool listed = logic_.listEnabled();
    gbSelect_->setEnabled(chosen);
    setItems(cbFilterDescription_, logic_.filterItems(), logic_.filterIndex());
    cbFilterDescription_->setEnabled(chosen && logic_.look().selectionEnabled);
    setItems(cbCondition1_, logic_.condition1Items(), logic_.condition1Index());
    setItems(cbCondition2_, logic_.condition2Items(), logic_.condition2Index());
    cbCondition1_->setVisible(logic_.condition1Visible());
    cbCondition2_->setVisible(logic_.condition2Visible());
    lblTo_->setVisible(logic_.condition2Visible());
    // A single condition gets the full 155 pixels; when a range is asked for, both boxes shrink to
    // 67 to make room for "to" between them.
    cbCondition1_->setFixedWidth(logic_.condition2Visible() ? 67 : 155);
    cbCondition2_->setFixedWidth(67);
    // Modes without reports have an empty combo box, so there is no index to set.
    if (!logic_.reportNodes().empty()) {
        cbReport_->setCurrentIndex(logic_.reportIndex());
        cbReport_->setEnabled(logic_.reportEnabled());
    }
    setItems(cbBasisNeed_, logic_.basisNeeds(), logic_.basisNeedIndex());
    cbBasisNeed_->setEnabled(logic_.basisNeedEditable());
    gbBasisNeed_->setEnabled(logic_.basisNeedGroupEnabled());
    sbSelectAll_->setText(qt::toQString(logic_.selectAllCaption()));
    sbDeselectAll_->setText(qt::toQString(logic_.deselectAllCaption()));
    sbSelectAll_->setEnabled(listed);
    sbDeselectAll_->setEnabled(listed);
    sbAdd_->setEnabled(logic_.addEnabled());
    bbOK_->setEnabled(listed);
    navigator_->setEnabled(listed);
    grid_->setEnabled(chosen);
    // Done after the controls, once the logic has settled the selection. The highlight is then put
    // back on the model's current row, if it has one.
    model_->reload();
    if (model_->currentRow() >= 0) grid_->selectRow(model_->currentRow());
    rendering_ = false;
}

}  // namespace tarlo::pupils
