/*
 * Shows the accounts in a grid and keeps the highlighted row, the model's current row and the
 * users cursor in step, because UserList's handlers act on the current account. A move in the grid
 * enters through select(), a move in the model through its currentRowChanged signal, and both end
 * by refreshing the buttons. Button presses go through afterButton(), which selects the row, runs
 * the handler and then rebuilds the view.
 */
#include "users/TfmUserList.h"

#include <QHBoxLayout>
#include <algorithm>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "core/components/binding/CursorTableModel.h"
#include "core/modules/CalculatedFields.h"
#include "platform/qt/QtText.h"

namespace tarlo::users {

TfmUserList::TfmUserList(UserList &logic, dbf::Cursor &users, QWidget *parent) : QDialog(parent), logic_(logic) {
    setObjectName(QStringLiteral("TfmUserList"));
    setWindowTitle(qt::toQString(UserList::caption()));
    setProperty("helpContext", UserList::helpContext());

    std::vector<components::CursorColumn> columns(4);
    columns[0].field = "USER_NAME";
    columns[0].title = tr("UserName");
    columns[1].field = "FULLNAME";
    columns[1].title = tr("User's full name");
    // The full name is computed from the fields of the row by userFullName(), so it follows a
    // changed surname or forename at the next reload.
    columns[1].compute = [](const dbf::Cursor &c) { return dbf::Value::text(core::userFullName(c)); };
    columns[2].field = "ROLE";
    columns[2].title = tr("TARLO Role");
    columns[3].field = "LIVE";
    columns[3].title = tr("Live?");
    columns[3].display = [](const dbf::Value &v) { return v.asLogical() ? tr("Yes") : tr("No"); };
    model_ = new components::CursorTableModel(users, std::move(columns), this);

    wwDBGrid1_ = new QTableView(this);
    wwDBGrid1_->setObjectName(QStringLiteral("wwDBGrid1"));
    wwDBGrid1_->setModel(model_);
    wwDBGrid1_->setSelectionBehavior(QAbstractItemView::SelectRows);
    wwDBGrid1_->setSelectionMode(QAbstractItemView::SingleSelection);
    wwDBGrid1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    wwDBGrid1_->verticalHeader()->hide();
    wwDBGrid1_->horizontalHeader()->setStretchLastSection(true);
    wwDBGrid1_->setWordWrap(false);

    auto *add = new QPushButton(tr("Add user"), this);
    sbDelete_ = new QPushButton(this);
    sbEdit_ = new QPushButton(tr("Edit user"), this);
    sbResetPassword_ = new QPushButton(tr("Reset password"), this);
    auto *details = new QPushButton(tr("View details"), this);
    auto *close = new QPushButton(tr("Close"), this);

    // setModel() gives the view a new selection model, so this connection has to come after it;
    // made earlier, it would listen to the one that was replaced.
    connect(wwDBGrid1_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { select(current.row()); });
    connect(model_, &components::CursorTableModel::currentRowChanged, this, [this](int row) {
        // The row comparison stops the grid and the model from answering each other without end:
        // setCurrentIndex() leads back to select(), which finds both on the same row.
        if (row >= 0 && wwDBGrid1_->currentIndex().row() != row) wwDBGrid1_->setCurrentIndex(model_->index(row, 0));
        refreshButtons();
    });
    connect(wwDBGrid1_, &QTableView::doubleClicked, this, [this] { afterButton(&UserList::editUser); });
    connect(add, &QPushButton::clicked, this, [this] { afterButton(&UserList::addUser); });
    connect(sbDelete_, &QPushButton::clicked, this, [this] { afterButton(&UserList::toggleLive); });
    connect(sbEdit_, &QPushButton::clicked, this, [this] { afterButton(&UserList::editUser); });
    connect(sbResetPassword_, &QPushButton::clicked, this, [this] { afterButton(&UserList::resetPassword); });
    connect(details, &QPushButton::clicked, this, [this] { afterButton(&UserList::viewDetails); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {add, sbDelete_, sbEdit_, sbResetPassword_, details}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(wwDBGrid1_);
    layout->addLayout(buttons);
    // The cursor is moved to the first record before the model reads it, so the list opens at the
    // start of the current order.
    users.first();
    model_->reload();
    fitColumns();
    // Must follow fitColumns(), because the header length is the sum of the column widths. With a
    // header of 700, a frame of 1 and side margins of 9 each, the width is 700 + 2 + 18 + 4 = 724;
    // anything below 720 is raised to 720.
    resize(std::max(720, wwDBGrid1_->horizontalHeader()->length() + 2 * wwDBGrid1_->frameWidth() +
                             layout->contentsMargins().left() + layout->contentsMargins().right() + 4),
           380);
    select(model_->currentRow() < 0 ? 0 : model_->currentRow());
}

void TfmUserList::fitColumns() {
    // At least the widths in characters the list was designed with, wider where a title or a value
    // needs it: no header is cut and no role wraps.
    const int character = wwDBGrid1_->fontMetrics().averageCharWidth();
    // One entry for each column, in the order the constructor defines them; a further column needs
    // an entry here and a higher loop bound. With an average character width of 7, the first
    // column gets at least (15 + 1) * 7 = 112 pixels.
    const int widths[] = {15, 40, 16, 5};
    wwDBGrid1_->resizeColumnsToContents();
    for (int c = 0; c < 4; ++c)
        wwDBGrid1_->setColumnWidth(c, std::max(wwDBGrid1_->columnWidth(c), (widths[c] + 1) * character));
}

// A row outside the model, such as -1 for no selection or 0 in an empty list, moves nothing, but
// the buttons are still refreshed.
void TfmUserList::select(int row) {
    if (row >= 0 && row < model_->rowCount()) {
        model_->setCurrentRow(row);
        if (wwDBGrid1_->currentIndex().row() != row) wwDBGrid1_->setCurrentIndex(model_->index(row, 0));
    }
    refreshButtons();
}

// Has to run after each change of row or account, since the captions and states depend on the
// current one. The constructor gives sbDelete_ no text, so its caption comes from here.
void TfmUserList::refreshButtons() {
    sbDelete_->setText(qt::toQString(logic_.deleteCaption()));
    sbEdit_->setEnabled(logic_.editEnabled());
    sbResetPassword_->setEnabled(logic_.resetEnabled());
}

// The highlighted row is selected first so that the handler works on the account the user sees.
void TfmUserList::afterButton(void (UserList::*handler)()) {
    select(wwDBGrid1_->currentIndex().row());
    (logic_.*handler)();
    // The handler may have added or changed a row: show the table as it is now.
    model_->reload();
    fitColumns();
    select(model_->currentRow() < 0 ? 0 : model_->currentRow());
}

}  // namespace tarlo::users
