/*
 * Shows a pupil's notes and additional qualifications in two grids and passes the user's actions
 * to AdditionalData. Tool bar, popup menu and double click share one path: run() puts the model on
 * the selected row, lets the logic execute the action, reloads both grids and copies the action
 * states back. The host calls initialise() to hand over the window, prepare() to attach the
 * tables, refresh() or showTab() to load rows, and release() to detach the tables. The logic
 * decides which actions are visible and enabled, and sync() copies that to the QActions.
 */
#include "pupils/additional/TfrmAdditionalData.h"

#include <algorithm>

#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/modules/TdmPupilData.h"
#include "core/components/binding/CursorTableModel.h"
#include "platform/qt/QtText.h"
#include "pupils/GoToMenu.h"
#include "pupils/additional/TfmAddQualsEditor.h"
#include "pupils/additional/TfmNoteEditor.h"
#include "pupils/additional/TfmUserQualTypeDlg.h"

namespace tarlo::pupils {

namespace {

// One grid column as fixed data. The same array feeds the model's columns and the grid's widths,
// so the two cannot fall out of order.
struct Column {
    const char *field;
    const char *title;
    int width;  // characters
};

constexpr Column kNoteColumns[] = {{"CREATED", "Created", 10}, {"UPDATED", "Updated", 10}, {"NOTE", "Note", 71}};
constexpr Column kQualColumns[] = {{"ACAD_YEAR", "Year\nachieved", 10},
                                   {"QUAL_NCYR", "NC\nYear", 5},
                                   {"QUAL_TYPE", "Qualification type", 20},
                                   {"NQF_LEVEL", "NQF\nlevel", 10},
                                   {"QUAL_NOTE", "Notes", 44}};

// The array size is deduced, so a column added to a table above needs no count changed here.
template <std::size_t N>
std::vector<components::CursorColumn> cursorColumns(const Column (&columns)[N]) {
    std::vector<components::CursorColumn> out;
    for (const Column &c : columns) {
        components::CursorColumn column;
        column.field = c.field;
        column.title = QString::fromUtf8(c.title);
        out.push_back(std::move(column));
    }
    return out;
}

// model must have been built from the same columns array, as the widths are set by position. lines
// is the number of text lines a row has room for.
template <std::size_t N>
QTableView *makeGrid(QWidget *parent, const char *name, components::CursorTableModel *model, const Column (&columns)[N],
                     int lines) {
    auto *grid = new QTableView(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setWordWrap(true);
    grid->verticalHeader()->hide();
    // At a line spacing of 16, two lines give 38 pixels and one line gives 22.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().lineSpacing() * lines + 6);
    // Widths count characters as wide as a digit, so that a date or a year fits its column.
    const int character =
        std::max(grid->fontMetrics().averageCharWidth(), grid->fontMetrics().horizontalAdvance(QLatin1Char('0')));
    // A width of 10 with a 7 pixel character comes to 78 pixels.
    for (std::size_t i = 0; i < N; ++i) grid->setColumnWidth(static_cast<int>(i), columns[i].width * character + 8);
    // The last column takes the space left over, so its width in the table is just a starting
    // value.
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return grid;
}

}  // namespace

// The logic gets its dialogs as functions, which keeps it free of widgets. The output function is
// moved into the same bundle.
TfrmAdditionalData::TfrmAdditionalData(PupilRecordParts parts, ui::UserInterface &ui,
                                       std::function<void(AdditionalList, ReportOutput)> output, QWidget *parent)
    : QWidget(parent), pupilData_(parts.lists.dmPupilData),
      logic_(parts, ui,
             AdditionalDataServices{
                 [](NoteEditor &e) { return runNoteEditor(e); }, [](AddQualsEditor &e) { return runAddQualsEditor(e); },
                 [](UserQualTypeDlg &d) { return runQualTypeDialog(d); }, std::move(output), core::localDayNumberNow}) {
    setObjectName(QStringLiteral("frmAdditionalData"));
    setProperty("helpContext", AdditionalData::helpContext());

    // Neither data source has a table yet; prepare() attaches them.
    notesModel_ = new components::CursorTableModel(dsNotes_, cursorColumns(kNoteColumns), this);
    qualsModel_ = new components::CursorTableModel(dsAddQuals_, cursorColumns(kQualColumns), this);

    auto *gbNotes = new QGroupBox(tr("Additional pupil data"), this);
    gbNotes->setObjectName(QStringLiteral("gbNotes"));
    // The tool bars come before the loop below, because makeToolBar creates the actions that the
    // popup menus list.
    ActionToolBarNotes_ = makeToolBar(AdditionalList::Notes, "ActionToolBarNotes");
    ActionToolBarAddQuals_ = makeToolBar(AdditionalList::Qualifications, "ActionToolBarAddQuals");
    // Notes rows are two lines tall and qualification rows one, as the last argument says.
    grdNotes_ = makeGrid(gbNotes, "grdNotes", notesModel_, kNoteColumns, 2);
    grdAddQuals_ = makeGrid(gbNotes, "grdAddQuals", qualsModel_, kQualColumns, 1);
    auto *label = new QLabel(tr("Additional qualifications"), gbNotes);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);

    for (AdditionalList list : {AdditionalList::Notes, AdditionalList::Qualifications}) {
        QTableView *g = grid(list);
        auto *model = list == AdditionalList::Notes ? notesModel_ : qualsModel_;
        // Selecting a row moves the model. A row of -1, when nothing is current, is ignored.
        connect(g->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [model](const QModelIndex &current) {
                    if (current.row() >= 0) model->setCurrentRow(current.row());
                });
        // The model moves the selection in turn, unless the grid is already there; without that
        // test the two handlers would keep triggering each other.
        connect(model, &components::CursorTableModel::currentRowChanged, this, [g, model](int row) {
            if (row >= 0 && g->currentIndex().row() != row) g->setCurrentIndex(model->index(row, 0));
        });
        connect(g, &QTableView::doubleClicked, this, [this, list] { run(list, ListAction::Edit); });
        QList<QAction *> own;
        // Index 0 holds the notes and index 1 the qualifications, here and wherever actions_ and
        // popups_ are used.
        for (QAction *a : actions_[list == AdditionalList::Notes ? 0 : 1]) own << a;
        // The host is fetched through a function because host_ is still null here; it is set later
        // by initialise().
        popups_[list == AdditionalList::Notes ? 0 : 1] =
            attachPagePopup(g->viewport(), list == AdditionalList::Notes ? "pmNotes" : "pmAddQuals", own,
                            [this] { return host_; });
    }

    auto *inner = new QVBoxLayout(gbNotes);
    inner->addWidget(ActionToolBarNotes_);
    // Spare height is shared 3 to 2 between the notes and the qualifications.
    inner->addWidget(grdNotes_, 3);
    inner->addSpacing(6);
    inner->addWidget(label);
    inner->addWidget(ActionToolBarAddQuals_);
    inner->addWidget(grdAddQuals_, 2);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(gbNotes);
}

TfrmAdditionalData::~TfrmAdditionalData() = default;

// Builds the bar by counting through ListAction, so the enumerators have to run from 0 to
// kListActionCount - 1 without gaps. The bar's order is the order of the enumerators.
QToolBar *TfrmAdditionalData::makeToolBar(AdditionalList list, const char *name) {
    auto *bar = new QToolBar(this);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (int i = 0; i < kListActionCount; ++i) {
        const auto which = static_cast<ListAction>(i);
        const ListActionText &text = listActionText(list, which);
        auto *a = new QAction(qt::toQString(text.caption), this);
        a->setObjectName(QString::fromLatin1(text.name));
        a->setToolTip(qt::toQString(text.hint));
        connect(a, &QAction::triggered, this, [this, list, which] { run(list, which); });
        bar->addAction(a);
        if (which == ListAction::Delete) bar->addSeparator();
        // Kept so that the popup menu shows the very same QAction objects: hiding or disabling one
        // in sync() changes the button and the menu entry together.
        actions_[list == AdditionalList::Notes ? 0 : 1][static_cast<std::size_t>(i)] = a;
    }
    return bar;
}

QAction *TfrmAdditionalData::action(AdditionalList list, ListAction which) const {
    return actions_[list == AdditionalList::Notes ? 0 : 1][static_cast<std::size_t>(which)];
}

// The corner is converted to screen coordinates, while the width and height are the widget's own.
ScreenBounds TfrmAdditionalData::gridBounds(AdditionalList list) const {
    const QTableView *g = grid(list);
    const QPoint at = g->mapToGlobal(QPoint(0, 0));
    return {at.x(), at.y(), g->width(), g->height()};
}

void TfrmAdditionalData::initialise(PupilWindowHost &host) {
    // Stored for the popup menus, which ask for it each time through the function given to
    // attachPagePopup.
    host_ = &host;
    logic_.InitialiseAdditionalDataFrame(host);
}

void TfrmAdditionalData::prepare(const PupilWindowModes &modes) {
    core::TdmPupilData &pd = pupilData_;
    // The tables are attached before the logic works out its actions, and sync() comes last
    // because it reads the result.
    dsNotes_.setDataSet(&pd.taNotes);
    dsAddQuals_.setDataSet(&pd.taAddQuals);
    logic_.ShowAdditionalDataActions(modes);
    sync();
}

// The tab number and the year page make no difference to this frame: showing it simply reloads it.
void TfrmAdditionalData::showTab(int, YearPage) { refresh(); }

void TfrmAdditionalData::refresh() {
    // The rows are reloaded first, then the logic updates its action states, and only then are
    // they copied to the buttons.
    reload();
    logic_.UpdateAdditionalDataActions();
    sync();
}

void TfrmAdditionalData::release() {
    // After this the grids have no table behind them until prepare() attaches the tables again.
    dsNotes_.setDataSet(nullptr);
    dsAddQuals_.setDataSet(nullptr);
}

void TfrmAdditionalData::reload() {
    notesModel_->reload();
    qualsModel_->reload();
}

void TfrmAdditionalData::run(AdditionalList list, ListAction which) {
    auto *model = list == AdditionalList::Notes ? notesModel_ : qualsModel_;
    const int row = grid(list)->currentIndex().row();
    // The logic works on the cursor, so the cursor must stand on the highlighted row before
    // execute. In an empty list the row is -1 and the cursor is left alone, but the action still
    // runs, which lets Add work there.
    if (row >= 0) model->setCurrentRow(row);
    logic_.execute(list, which, gridBounds(list));
    // Done whatever came of the action, as its outcome is not looked at here. Both lists are
    // reloaded, not just the one acted on.
    reload();
    sync();
}

// Visibility and enabling are read from the logic again for every action of both lists, so nothing
// has to track which state changed.
void TfrmAdditionalData::sync() {
    for (AdditionalList list : {AdditionalList::Notes, AdditionalList::Qualifications})
        for (int i = 0; i < kListActionCount; ++i) {
            const auto which = static_cast<ListAction>(i);
            QAction *a = action(list, which);
            a->setVisible(logic_.visible(list, which));
            a->setEnabled(logic_.enabled(list, which));
        }
}

}  // namespace tarlo::pupils
