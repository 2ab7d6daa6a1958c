/*
 * Lets the user choose a school by number or from a two-column list, and shows what GetSchoolNum
 * makes of it. Typing and choosing go to the logic first; showState then copies its number, type,
 * name and OK state back into the widgets. One opening of the list is tracked by chosen_ and
 * closing_: droppedDown clears both, a click records the row's record number, and closedUp reports
 * it once. The list model reads the same cursor as the logic, so it is reloaded before its current
 * row is used.
 */
#include "settings/TfmGetSchoolNum.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "core/components/binding/CursorTableModel.h"
#include "core/dbf/cursor/Cursor.h"
#include "platform/qt/QtText.h"
#include "platform/qt/SelectOnEntry.h"
#include "settings/SettingsActions.h"

namespace tarlo::settings {

// A lookup combo: tells the dialog when its list opens and closes, and opens the list as soon
// as it gets the focus, as the school list is the way to choose when no number is known.
class TfmGetSchoolNum::SchoolCombo : public QComboBox {
public:
    explicit SchoolCombo(TfmGetSchoolNum &dialog) : QComboBox(&dialog), dialog_(dialog) {}

    // The logic and the model are brought up to date before the base class shows the list, so it
    // opens on current rows.
    void showPopup() override {
        dialog_.droppedDown();
        QComboBox::showPopup();
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        // A click in the list reports its row just after the list closes.
        QTimer::singleShot(0, &dialog_, [d = &dialog_] { d->closedUp(); });
    }

protected:
    // The list opens from a timer, after the focus change has been handled. By then the focus may
    // have moved on, or the click that gave it may have opened the list already, so both are
    // tested.
    void focusInEvent(QFocusEvent *event) override {
        QComboBox::focusInEvent(event);
        dialog_.logic_.cbSchoolEnter();
        dialog_.showState();
        QTimer::singleShot(0, this, [this] {
            if (hasFocus() && !view()->isVisible()) showPopup();
        });
    }

private:
    TfmGetSchoolNum &dialog_;
};

TfmGetSchoolNum::TfmGetSchoolNum(GetSchoolNum &logic, dbf::Cursor &schools, QWidget *parent)
    : QDialog(parent), logic_(logic) {
    setObjectName(QStringLiteral("TfmGetSchoolNum"));
    setWindowTitle(qt::toQString(logic.caption()));
    setProperty("helpContext", GetSchoolNum::helpContext());

    std::vector<components::CursorColumn> columns(2);
    columns[0].field = "NAME";
    columns[0].title = tr("Name");
    columns[1].field = "SCHOOL_NUM";
    columns[1].title = tr("DfE");
    // Column 0, the name, is also the one the closed combo shows; the number appears in the open
    // list alone.
    model_ = new components::CursorTableModel(schools, std::move(columns), this);

    edSchoolNum_ = new QLineEdit(this);
    edSchoolNum_->setObjectName(QStringLiteral("edSchoolNum"));
    edSchoolNum_->setMaxLength(GetSchoolNum::kNumberLength);
    edSchoolNum_->setFixedWidth(edSchoolNum_->fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 12);
    // A number is replaced, not edited: a full box would refuse the first digit typed after a click.
    qt::selectWholeTextOnEntry(edSchoolNum_);

    auto *combo = new SchoolCombo(*this);
    cbSchool_ = combo;
    cbSchool_->setObjectName(QStringLiteral("cbSchool"));
    list_ = new QTableView(cbSchool_);
    list_->setObjectName(QStringLiteral("cbSchoolList"));
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    list_->setShowGrid(false);
    // The model and view are joined before the widths are set, as a table view has no columns to
    // size until it has a model. With an average character of 7 pixels the name column is 350
    // wide, while the combo itself may shrink to 280.
    cbSchool_->setModel(model_);
    cbSchool_->setView(list_);
    cbSchool_->setModelColumn(0);
    cbSchool_->setMaxVisibleItems(15);
    const int character = list_->fontMetrics().averageCharWidth();
    list_->setColumnWidth(0, 50 * character);
    const int number = list_->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 24;
    list_->setColumnWidth(1, number);
    list_->setMinimumWidth(50 * character + number + 24);
    cbSchool_->setMinimumWidth(40 * character);

    edSchoolType_ = new QLineEdit(this);
    edSchoolType_->setObjectName(QStringLiteral("edSchoolType"));
    edSchoolType_->setReadOnly(true);

    bbOK_ = new QPushButton(tr("OK"), this);
    bbOK_->setObjectName(QStringLiteral("bbOK"));
    bbOK_->setDefault(true);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("bbCancel"));

    // Sent for the user's typing but not for setText, so the text written by showState does not
    // come back here as an edit.
    connect(edSchoolNum_, &QLineEdit::textEdited, this, [this](const QString &text) {
        logic_.edSchoolNumChange(text.toStdString());
        showState();
    });
    connect(cbSchool_, &QComboBox::activated, this, [this](int row) {
        // The row is turned into a record number at once, because closedUp reloads the model and
        // rows may then stand elsewhere.
        if (row >= 0 && row < model_->rowCount())
            chosen_ = model_->data(model_->index(row, 0), components::CursorTableModel::RecnoRole).toUInt();
        closedUp();
    });
    connect(cbSchool_, &QComboBox::currentIndexChanged, this, [this] {
        // Changes made while the focus is elsewhere are not passed on; those made by showState are
        // blocked there.
        if (cbSchool_->hasFocus()) logic_.cbSchoolChange();
    });
    connect(bbOK_, &QPushButton::clicked, this, &TfmGetSchoolNum::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("DfE number:"), this), 0, 0);
    grid->addWidget(edSchoolNum_, 0, 1);
    grid->addWidget(cbSchool_, 0, 2);
    grid->addWidget(new QLabel(tr("Type of school:"), this), 1, 0);
    grid->addWidget(edSchoolType_, 1, 1, 1, 2);
    grid->setColumnStretch(2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bbOK_);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(560, 100);

    // The focus goes to the number first, so that showState can still move it to the combo when
    // the logic asks for that.
    edSchoolNum_->setFocus();
    model_->reload();
    showState();
}

void TfmGetSchoolNum::showState() {
    // Written only when different, since setText moves the text cursor to the end and would
    // disturb typing in the middle of the number.
    if (edSchoolNum_->text() != qt::toQString(logic_.schoolNumber()))
        edSchoolNum_->setText(qt::toQString(logic_.schoolNumber()));
    edSchoolType_->setText(qt::toQString(logic_.schoolType()));
    bbOK_->setEnabled(logic_.okEnabled());
    {
        // Setting the index here reflects the logic's choice; without the block it would be
        // reported back as a change by the user.
        const QSignalBlocker block(cbSchool_);
        if (logic_.schoolName().empty()) {
            cbSchool_->setCurrentIndex(-1);
        } else {
            model_->reload();
            cbSchool_->setCurrentIndex(model_->currentRow());
        }
    }
    if (logic_.takeComboFocus()) cbSchool_->setFocus();
}

void TfmGetSchoolNum::droppedDown() {
    // Cleared at each opening, so a list closed without a click reports an empty choice rather
    // than the last one.
    chosen_.reset();
    closing_ = false;
    logic_.cbSchoolDropDown();
    model_->reload();
    showState();
}

void TfmGetSchoolNum::closedUp() {
    // Once per opening of the list: the click's report or the timer after the list closed.
    if (closing_) return;
    closing_ = true;
    // After a click, activated comes here with the record number and the later timer call returns
    // above. After Escape the timer call is the only one, and chosen_ is empty.
    logic_.cbSchoolCloseUp(chosen_);
    chosen_.reset();
    showState();
}

// Runs the opening and closing steps without showing the list. A row outside the model, such as
// -1, closes with nothing chosen.
void TfmGetSchoolNum::chooseRow(int row) {
    droppedDown();
    if (row >= 0 && row < model_->rowCount())
        chosen_ = model_->data(model_->index(row, 0), components::CursorTableModel::RecnoRole).toUInt();
    closedUp();
}

void TfmGetSchoolNum::accept() {
    // The dialog stays open when the logic turns the choice down.
    if (logic_.bbOKClick()) QDialog::accept();
}

RunSchoolDialog qtSchoolDialog(std::function<QWidget *()> parent) {
    return [parent = std::move(parent)](GetSchoolNum &logic) {
        dbf::Cursor &schools = logic.schools();
        // The parent is asked for at each run, not when the function is made, and the dialog lives
        // just for that run.
        TfmGetSchoolNum dialog(logic, schools, parent ? parent() : nullptr);
        return dialog.exec() == QDialog::Accepted;
    };
}

}  // namespace tarlo::settings
