/*
 * Builds the options pages at fixed positions and keeps them in step with OptionsDialog, which
 * holds the values. The constructor creates the pages, fills them through showState and then sets
 * up the tracking of edits. Afterwards a click goes to the logic, and where it can affect other
 * controls showState copies the whole state back. The external page is built only if the logic
 * shows it, so its pointers may be null. OK and Cancel both end in the logic, and Cancel first
 * asks whether edits may be dropped.
 */
#include "settings/TfmOptionsDialog.h"

#include <functional>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/qt/EditedInputs.h"
#include "platform/qt/QtText.h"

namespace tarlo::settings {

namespace {

constexpr int kClientWidth = 640;
constexpr int kPageMargin = 8;
constexpr int kButtonRow = 44;  // below the pages
constexpr int kHistoryTop = 8;
constexpr int kHistoryHeight = 56;
// 8 + 56 + 8 = 72: the target group starts 8 pixels below the history group.
constexpr int kTargetTop = kHistoryTop + kHistoryHeight + 8;
constexpr int kDirectoriesHeight = 170;
constexpr int kTabOrderHeight = 52;

// A read-only folder edit that opens the folder choice when clicked, as its Browse button does.
class FolderEdit : public QLineEdit {
public:
    // Read-only, so the text can change through the folder choice but not by typing.
    FolderEdit(QWidget *parent, std::function<void()> clicked) : QLineEdit(parent), clicked_(std::move(clicked)) {
        setReadOnly(true);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        // The base class finishes its own mouse handling first, as the callback may open a dialog.
        // Other buttons than the left do not start the choice.
        QLineEdit::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && clicked_) clicked_();
    }

private:
    std::function<void()> clicked_;
};

}  // namespace

TfmOptionsDialog::TfmOptionsDialog(OptionsDialog &logic, QWidget *parent) : QDialog(parent), logic_(logic) {
    setObjectName(QStringLiteral("TfmOptionsDialog"));
    setWindowTitle(qt::toQString(OptionsDialog::caption()));
    setProperty("helpContext", OptionsDialog::helpContext());

    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    pages_->addTab(basicPage(), tr("Basic configuration options"));
    // When the page is left out, sources_ and btSelectAspects_ stay null; showState tests the
    // button before touching either.
    if (logic.externalPageVisible())
        pages_->addTab(externalPage(), tr("External data source options (B Squared, PIVATS, BAREonline)"));
    pages_->setCurrentIndex(0);

    auto *ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("bbOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("bbCancel"));
    connect(ok, &QPushButton::clicked, this, &TfmOptionsDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &TfmOptionsDialog::reject);

    // The height comes from the logic, as it depends on what is shown. The pages end at height -
    // 44 and the buttons start at height - 36, leaving 8 pixels between. Across, OK starts at 640
    // - 8 - 184 = 448 and ends at 536, 8 pixels before Cancel at 544.
    const int height = logic.clientHeight();
    pages_->setGeometry(kPageMargin, kPageMargin, kClientWidth - 2 * kPageMargin, height - kPageMargin - kButtonRow);
    cancel->setGeometry(kClientWidth - kPageMargin - 88, height - 36, 88, 28);
    ok->setGeometry(kClientWidth - kPageMargin - 184, height - 36, 88, 28);
    setFixedSize(kClientWidth, height);
    showState();
    // Made last, when all the inputs exist and hold their starting values. The Browse callbacks
    // use it too, but they run on a click, after construction.
    edited_ = new qt::EditedInputs(this);
}

QWidget *TfmOptionsDialog::basicPage() {
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsBasic"));
    // 640 - 32 - 4 = 604, the width shared by the groups of this page.
    const int width = kClientWidth - 4 * kPageMargin - 4;

    auto *history = new QGroupBox(tr("Historic data"), page);
    history->setGeometry(kPageMargin, kHistoryTop, width, kHistoryHeight);
    auto *historyLabel =
        new QLabel(tr("Earliest year for which assessment data is available for use in TARLO "), history);
    historyLabel->setGeometry(12, 24, 430, 22);
    cbEarliestHistoricYear_ = new QComboBox(history);
    cbEarliestHistoricYear_->setObjectName(QStringLiteral("cbEarliestHistoricYear"));
    for (const std::string &year : logic_.earliestYears()) cbEarliestHistoricYear_->addItem(qt::toQString(year));
    cbEarliestHistoricYear_->setGeometry(450, 22, 90, 24);
    // Sent when the user picks an item, not when showState sets the index, so showing a year does
    // not write it back.
    connect(cbEarliestHistoricYear_, &QComboBox::activated, this,
            [this](int) { logic_.setEarliestYear(cbEarliestHistoricYear_->currentText().toStdString()); });

    targetGroup_ = new QGroupBox(tr("Target data options"), page);
    targetGroup_->setObjectName(QStringLiteral("gbTargets"));
    targetGroup_->setGeometry(kPageMargin, kTargetTop, width, logic_.targetGroupHeight());
    // The names stand in the order of OptionsDialog::TargetBox, because the index is cast to it; a
    // new order there needs the same one here.
    const char *names[] = {"chkTargets1", "chkEnableAutoTargets1", "chkTargets2", "chkEnableAutoTargets2"};
    for (int b = 0; b < 4; ++b) {
        const auto box = static_cast<OptionsDialog::TargetBox>(b);
        const OptionsDialog::Box &state = logic_.box(box);
        auto *check = new QCheckBox(qt::toQString(state.caption), targetGroup_);
        check->setObjectName(QLatin1String(names[b]));
        // Boxes 1 and 3 are indented to 36, under boxes 0 and 2 at 12. The vertical place comes
        // from the logic.
        check->setGeometry(b % 2 ? 36 : 12, state.top, width - 48, 22);
        check->setVisible(state.visible);
        // Uses clicked rather than toggled: showState calls setChecked, which would send toggled
        // and come back here. The refresh is needed because one box may change whether another is
        // checked or enabled.
        connect(check, &QCheckBox::clicked, this, [this, box](bool on) {
            logic_.setChecked(box, on);
            showState();
        });
        boxes_[b] = check;
    }

    // Follows the target group's height: with a height of 100 the directories start at 72 + 100 +
    // 8 = 180, and the tab order group moves down with them.
    const int directoriesTop = kTargetTop + logic_.targetGroupHeight() + 8;
    directoriesGroup_ = new QGroupBox(tr("Default data transfer directories"), page);
    directoriesGroup_->setObjectName(QStringLiteral("gbDirectories"));
    directoriesGroup_->setGeometry(kPageMargin, directoriesTop, width, kDirectoriesHeight);
    const char *labels[] = {"Default directory in which to create TARLO data export file for transfer to LA",
                            "Default 'inbox' directory for import of data",
                            "Default 'outbox' directory for export of data"};
    const char *edits[] = {"edLeaExportDir", "edImportDir", "edExportDir"};
    for (int f = 0; f < 3; ++f) {
        const auto which = static_cast<OptionsDialog::Folder>(f);
        // Shared by the edit and its Browse button. The folder and index are captured by value, as
        // the loop has moved on by the time of a click.
        auto browse = [this, which, f] {
            // The text is kept to compare with afterwards: a choice that leaves the folder as it
            // was must not count as an edit.
            const QString before = folders_[f]->text();
            logic_.browse(which);
            showState();
            // A folder chosen is an edit of the user's, as a box typed into would be.
            if (folders_[f]->text() != before) edited_->markEdited();
        };
        auto *label = new QLabel(tr(labels[f]), directoriesGroup_);
        label->setGeometry(12, 18 + f * 38, width - 24, 16);
        // Rows are 38 pixels apart. The third edit starts at 34 + 76 = 110 and ends at 132, just
        // above the address row at 140.
        auto *edit = new FolderEdit(directoriesGroup_, browse);
        edit->setObjectName(QLatin1String(edits[f]));
        edit->setGeometry(12, 34 + f * 38, width - 112, 22);
        auto *button = new QPushButton(tr("Browse"), directoriesGroup_);
        button->setGeometry(width - 92, 34 + f * 38, 80, 22);
        connect(button, &QPushButton::clicked, this, browse);
        folders_[f] = edit;
    }
    // The address the anonymised return goes to, set at installation: shown, not edited.
    auto *returnsLabel = new QLabel(tr("Anonymised data returns are e-mailed to"), directoriesGroup_);
    returnsLabel->setGeometry(12, 140, 250, 22);
    edDataReturnsAddress_ = new QLineEdit(directoriesGroup_);
    edDataReturnsAddress_->setObjectName(QStringLiteral("edDataReturnsAddress"));
    edDataReturnsAddress_->setReadOnly(true);
    edDataReturnsAddress_->setGeometry(266, 140, width - 278, 22);

    auto *tabOrder = new QGroupBox(tr("Data entry tab order preference"), page);
    tabOrder->setObjectName(QStringLiteral("gbDataTabPref"));
    tabOrder->setGeometry(kPageMargin, directoriesTop + kDirectoriesHeight + 8, width, kTabOrderHeight);
    gbDataTabPref_ = new QButtonGroup(tabOrder);
    auto *vertical = new QRadioButton(tr("Tab vertically"), tabOrder);
    auto *horizontal = new QRadioButton(tr("Tab horizontally"), tabOrder);
    vertical->setGeometry(12, 22, width / 2 - 24, 22);
    horizontal->setGeometry(width / 2, 22, width / 2 - 24, 22);
    // The ids 0 and 1 are the values handed to setTabOrder, and showState finds the button by the
    // same number.
    gbDataTabPref_->addButton(vertical, 0);
    gbDataTabPref_->addButton(horizontal, 1);
    connect(gbDataTabPref_, &QButtonGroup::idClicked, this, [this](int id) { logic_.setTabOrder(id); });
    return page;
}

// Laid out by a layout, unlike the basic page, since its wrapped notes vary in height.
QWidget *TfmOptionsDialog::externalPage() {
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsExternal"));
    auto *layout = new QVBoxLayout(page);
    const char *notes[] = {
        "TARLO can import assessment results exported from B Squared, PIVATS or BAREonline.",
        "Where one of these packages is the definitive source of results for an aspect, the results for that aspect "
        "are imported from it and cannot be edited in TARLO.",
        "Select the package your school uses, then the aspects whose results are to be imported from it.",
        "Results for all other aspects are maintained by direct entry of data into TARLO."};
    for (const char *note : notes) {
        auto *label = new QLabel(tr(note), page);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto *group = new QGroupBox(tr("Select external data source options"), page);
    auto *radios = new QVBoxLayout(group);
    const char *captions[] = {"Maintain all assessment results by direct entry of data into TARLO",
                              "Enable import of assessment results exported from B Squared",
                              "Enable import of assessment results exported from PIVATS",
                              "Enable import of assessment results exported from BAREonline"};
    // Captions and names follow the order of OptionsDialog::Source, to which the index is cast;
    // sources_ is indexed the same way.
    const char *names[] = {"rbNoExternal", "rbBSquared", "rbPivats", "rbBareOnline"};
    for (int s = 0; s < 4; ++s) {
        auto *radio = new QRadioButton(tr(captions[s]), group);
        radio->setObjectName(QLatin1String(names[s]));
        const auto source = static_cast<OptionsDialog::Source>(s);
        // The refresh brings the caption and the enabled state of the aspects button into line
        // with the package just selected.
        connect(radio, &QRadioButton::clicked, this, [this, source] {
            logic_.selectSource(source);
            showState();
        });
        radios->addWidget(radio);
        sources_[s] = radio;
    }
    layout->addWidget(group);
    // Created without text; showState gives it the caption for the current source.
    btSelectAspects_ = new QPushButton(page);
    btSelectAspects_->setObjectName(QStringLiteral("btSelectAspects"));
    connect(btSelectAspects_, &QPushButton::clicked, this, [this] { logic_.btSelectAspectsClick(); });
    layout->addWidget(btSelectAspects_, 0, Qt::AlignLeft);
    layout->addStretch();
    return page;
}

// Copies the logic's state into the widgets and reads nothing back, so it may be called after any
// change.
void TfmOptionsDialog::showState() {
    // A year that is not in the list gives -1, which leaves the combo without a selection.
    const int year = cbEarliestHistoricYear_->findText(qt::toQString(logic_.earliestYear()));
    cbEarliestHistoricYear_->setCurrentIndex(year);
    for (int b = 0; b < 4; ++b) {
        const OptionsDialog::Box &state = logic_.box(static_cast<OptionsDialog::TargetBox>(b));
        boxes_[b]->setChecked(state.checked);
        boxes_[b]->setEnabled(state.enabled);
    }
    for (int f = 0; f < 3; ++f)
        folders_[f]->setText(qt::toQString(logic_.folder(static_cast<OptionsDialog::Folder>(f))));
    edDataReturnsAddress_->setText(qt::toQString(logic_.dataReturnsAddress()));
    // An id without a button gives null, and the radio buttons then stay as they are.
    if (QAbstractButton *b = gbDataTabPref_->button(logic_.tabOrder())) b->setChecked(true);
    // Stands for the whole external page: the button and the source radios are created together.
    if (btSelectAspects_) {
        sources_[static_cast<int>(logic_.source())]->setChecked(true);
        btSelectAspects_->setText(qt::toQString(logic_.aspectsCaption()));
        btSelectAspects_->setEnabled(logic_.aspectsEnabled());
    }
}

void TfmOptionsDialog::accept() {
    // When the logic refuses, the dialog stays open with the values as entered.
    if (logic_.bbOKClick()) QDialog::accept();
}

// Cancel, Escape and the close box: options changed are not thrown away unasked.
void TfmOptionsDialog::reject() {
    // On a refusal nothing has been cancelled yet and the dialog stays open. The callback goes
    // through accept, so saving from here passes the same checks as the OK button.
    if (!edited_->mayClose(logic_.userInterface(), [this] { accept(); })) return;
    logic_.bbCancelClick();
    QDialog::reject();
}

}  // namespace tarlo::settings
