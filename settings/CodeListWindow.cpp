/*
 * Builds a list window from given texts and callbacks, and keeps the grid's current row and the
 * cursor's record in step. Buttons, menu entries and double-click lead to run, which moves the
 * cursor to the grid's row, calls the handler, reloads the model and selects again. Row changes on
 * either side pass through signals, and comparing rows before setting them stops the two sides
 * from answering each other endlessly. The window changes no records itself; that is left to the
 * handlers.
 */
#include "settings/CodeListWindow.h"

#include <algorithm>

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "core/components/binding/CursorTableModel.h"
#include "core/dbf/cursor/Cursor.h"
#include "platform/qt/QtText.h"

namespace tarlo::settings {

// The widgets, model and menu are children of the dialog, so Qt deletes them with it and the raw
// pointers need no cleanup. The cursor is not owned and has to outlive the window.
CodeListWindow::CodeListWindow(dbf::Cursor &list, Texts texts, Handlers handlers, QWidget *parent)
    : QDialog(parent), handlers_(std::move(handlers)) {
    setWindowTitle(qt::toQString(texts.caption));
    setProperty("helpContext", texts.helpContext);

    label_ = new QLabel(qt::toQString(texts.label), this);
    label_->setObjectName(QStringLiteral("Label1"));
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);

    std::vector<components::CursorColumn> columns(1);
    columns[0].field = texts.field;
    columns[0].title = qt::toQString(texts.columnTitle);
    model_ = new components::CursorTableModel(list, std::move(columns), this);
    wwDBGrid1_ = new QTableView(this);
    wwDBGrid1_->setObjectName(QStringLiteral("wwDBGrid1"));
    wwDBGrid1_->setModel(model_);
    wwDBGrid1_->setSelectionBehavior(QAbstractItemView::SelectRows);
    wwDBGrid1_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells cannot be typed into, which leaves the handlers as the way to change a code.
    wwDBGrid1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    wwDBGrid1_->verticalHeader()->hide();
    wwDBGrid1_->horizontalHeader()->setStretchLastSection(true);
    const int character = wwDBGrid1_->fontMetrics().averageCharWidth();
    // The wider of column and title counts, plus four characters of room: width 10 with a title of
    // 4 gives 14 characters, or 98 pixels at 7 pixels each.
    wwDBGrid1_->setMinimumWidth((std::max(texts.columnWidth, static_cast<int>(texts.columnTitle.size())) + 4) *
                                character);

    auto *add = new QPushButton(tr("Add"), this);
    add->setObjectName(QStringLiteral("sbAdd"));
    sbEdit_ = new QPushButton(tr("Edit"), this);
    sbEdit_->setObjectName(QStringLiteral("sbEdit"));
    sbDelete_ = new QPushButton(tr("Delete"), this);
    sbDelete_->setObjectName(QStringLiteral("sbDelete"));
    auto *close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("sbClose"));

    auto *menu = new QMenu(this);
    QAction *menuAdd = menu->addAction(qt::toQString(texts.addMenu));
    menuEdit_ = menu->addAction(qt::toQString(texts.editMenu));
    menuDelete_ = menu->addAction(qt::toQString(texts.deleteMenu));
    wwDBGrid1_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in the viewport's coordinates, so it is the viewport that maps it to
    // the screen.
    connect(wwDBGrid1_, &QTableView::customContextMenuRequested, this,
            [this, menu](const QPoint &at) { menu->popup(wwDBGrid1_->viewport()->mapToGlobal(at)); });

    // Has to follow setModel, which gives the view a new selection model; a connection made
    // earlier would watch the old one.
    connect(wwDBGrid1_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { select(current.row()); });
    connect(model_, &components::CursorTableModel::currentRowChanged, this, [this](int row) {
        if (row >= 0 && wwDBGrid1_->currentIndex().row() != row) wwDBGrid1_->setCurrentIndex(model_->index(row, 0));
        refresh();
    });
    // Double-click does not ask whether sbEdit_ is enabled, so an edit handler must itself turn
    // away a list that cannot be edited, as ClassList::sbEditClick does.
    connect(wwDBGrid1_, &QTableView::doubleClicked, this, [this] { run(handlers_.edit); });
    connect(add, &QPushButton::clicked, this, [this] { run(handlers_.add); });
    connect(menuAdd, &QAction::triggered, this, [this] { run(handlers_.add); });
    connect(sbEdit_, &QPushButton::clicked, this, [this] { run(handlers_.edit); });
    connect(menuEdit_, &QAction::triggered, this, [this] { run(handlers_.edit); });
    connect(sbDelete_, &QPushButton::clicked, this, [this] { run(handlers_.remove); });
    connect(menuDelete_, &QAction::triggered, this, [this] { run(handlers_.remove); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {add, sbEdit_, sbDelete_}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(wwDBGrid1_, 1);
    layout->addLayout(buttons);
    resize(440, 420);

    // Loaded once the signals are connected and the buttons exist, as refresh uses them. A current
    // row of -1 becomes 0; on an empty list select skips that row but still disables Edit and
    // Delete.
    model_->reload();
    select(model_->currentRow() < 0 ? 0 : model_->currentRow());
}

// Moves the model first, then the grid if it stands elsewhere. Setting the grid's index calls this
// method again through currentRowChanged, but by then the rows agree and it goes no deeper. A row
// out of range, such as -1 for no selection, moves nothing.
void CodeListWindow::select(int row) {
    if (row >= 0 && row < model_->rowCount()) {
        model_->setCurrentRow(row);
        if (wwDBGrid1_->currentIndex().row() != row) wwDBGrid1_->setCurrentIndex(model_->index(row, 0));
    }
    refresh();
}

void CodeListWindow::refresh() {
    // Without an editEnabled callback both actions stay disabled.
    const bool enabled = handlers_.editEnabled && handlers_.editEnabled();
    for (QPushButton *b : {sbEdit_, sbDelete_}) b->setEnabled(enabled);
    for (QAction *a : {menuEdit_, menuDelete_}) a->setEnabled(enabled);
}

void CodeListWindow::run(const std::function<void()> &handler) {
    // The handlers work on the cursor's current record, so the cursor must be on the row the user
    // sees before one is called.
    select(wwDBGrid1_->currentIndex().row());
    if (handler) handler();
    model_->reload();
    // The handler may have added, removed or moved records, so the row is taken from the model
    // again, falling back to the first.
    select(model_->currentRow() < 0 ? 0 : model_->currentRow());
}

}  // namespace tarlo::settings
