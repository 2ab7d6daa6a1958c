/*
 * Shows the details held for a pupil beside those sent by the previous school and lets the user
 * choose what to import. The choices live in logic_, and the widgets only mirror them. A user's
 * change is passed to logic_, then refresh() writes the whole state back, so that one choice can
 * alter or disable others. While refresh() runs, refreshing_ keeps the signals it causes from
 * reaching logic_ as user changes. The dialog closes through accept() only when ImportClick()
 * agrees, and otherwise through reject().
 */
#include "import/pupils/TfmTransferImportPupilDlg.h"

#include <functional>

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "import/pupils/PupilTransferImport.h"
#include "platform/qt/QtText.h"

namespace tarlo::imports::pupils {

namespace {

// A label that reports clicks: the match box's caption, which re-applies the rules but never
// ticks the box.
class ClickableLabel : public QLabel {
public:
    ClickableLabel(const QString &text, QWidget *parent, std::function<void()> clicked)
        : QLabel(text, parent), clicked_(std::move(clicked)) {}

protected:
    // Reacts to the release of any mouse button and does not pass the event on to QLabel.
    void mouseReleaseEvent(QMouseEvent *) override {
        // Calling an empty std::function would throw, so a label without a callback ignores the
        // click.
        if (clicked_) clicked_();
    }

private:
    std::function<void()> clicked_;
};

// Makes a bold label for a data value. The parent owns it, and the object name lets it be looked
// up.
QLabel *value(const std::string &text, QWidget *parent, const char *name) {
    auto *l = new QLabel(qt::toQString(text), parent);
    l->setObjectName(name);
    QFont bold = l->font();
    bold.setBold(true);
    l->setFont(bold);
    return l;
}

}  // namespace

// The texts of both sides, the warnings and the visibility of the needs group are set once here,
// from the state logic has now. Only what refresh() writes follows later changes, so anything that
// must react to a choice belongs there.
TfmTransferImportPupilDlg::TfmTransferImportPupilDlg(TransferImportPupilDlg &logic, QWidget *parent)
    : QDialog(parent), logic_(logic) {
    setObjectName("fmTransferImportPupilDlg");
    setProperty("helpContext", kTransferImportHelpContext);
    setWindowTitle(qt::toQString(logic.caption()));
    auto *layout = new QVBoxLayout(this);
    for (const std::string &text :
         {std::string(kTransferMatchIntro), logic.modeIntroduction(), std::string(kTransferButtonsIntro)}) {
        auto *label = new QLabel(qt::toQString(text), this);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto *sides = new QHBoxLayout;
    layout->addLayout(sides);

    // What this school holds.
    auto *held = new QGroupBox("TARLO held data", this);
    auto *heldLayout = new QVBoxLayout(held);
    auto *heldNeeds = new QGroupBox("TARLO needs", held);
    auto *heldNeedsForm = new QFormLayout(heldNeeds);
    heldNeedsForm->addRow("Degree of Learning Difficulty: ", value(logic.held.learnDiff, heldNeeds, "lbHeldLearnDiff"));
    heldNeedsForm->addRow("Other category of need 1:", value(logic.held.otherNeed1, heldNeeds, "lbHeldOtherNeed1"));
    heldNeedsForm->addRow("Other category of need 2:", value(logic.held.otherNeed2, heldNeeds, "lbHeldOtherNeed2"));
    auto *heldPupil = new QGroupBox("TARLO pupil information", held);
    auto *heldPupilForm = new QFormLayout(heldPupil);
    heldPupilForm->addRow("UPN:", value(logic.held.upn, heldPupil, "lbHeldUpn"));
    heldPupilForm->addRow("Surname:", value(logic.held.surname, heldPupil, "lbHeldSurname"));
    heldPupilForm->addRow("Forename:", value(logic.held.forename, heldPupil, "lbHeldForename"));
    heldPupilForm->addRow("Sex:", value(TransferImportPupilDlg::sexText(logic.held.sex), heldPupil, "lbHeldSex"));
    heldPupilForm->addRow("DOB:", value(logic.held.dob, heldPupil, "lbHeldDob"));
    heldLayout->addWidget(heldNeeds);
    heldLayout->addWidget(heldPupil);
    heldLayout->addStretch();
    sides->addWidget(held);

    // What the previous school sent.
    auto *sent = new QGroupBox("Import data from previous school", this);
    auto *sentLayout = new QVBoxLayout(sent);
    auto *pupil = new QGroupBox("Import pupil information", sent);
    auto *pupilGrid = new QGridLayout(pupil);
    const QPixmap warning = style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16);
    // This array, differs, names and warnings are read with the same index (UPN, surname,
    // forename), so an entry added or moved in one must be added or moved in all, and in
    // imWarnings.
    const std::array<std::pair<const char *, std::string>, 3> compared = {
        std::pair{"UPN:", logic.TransferUpn}, std::pair{"Surname:", logic.transfer.surname},
        std::pair{"Forename:", logic.transfer.forename}};
    const std::array<bool, 3> differs = {logic.upnDiffers(), logic.surnameDiffers(), logic.forenameDiffers()};
    const char *names[] = {"lbTransferUpn", "lbTransferSurname", "lbTransferForename"};
    const char *warnings[] = {"imUpnWarning", "imSurnameWarning", "imForenameWarning"};
    int row = 0;
    for (std::size_t i = 0; i < compared.size(); ++i, ++row) {
        pupilGrid->addWidget(new QLabel(compared[i].first, pupil), row, 0);
        pupilGrid->addWidget(value(compared[i].second, pupil, names[i]), row, 1);
        imWarnings[i] = new QLabel(pupil);
        imWarnings[i]->setObjectName(warnings[i]);
        imWarnings[i]->setPixmap(warning);
        // Each row gets its warning icon, and only those whose detail differs show it.
        imWarnings[i]->setVisible(differs[i]);
        pupilGrid->addWidget(imWarnings[i], row, 2);
    }
    // row is 3 after the loop. The label and its value share a row, and the value's row++ moves
    // on: LEA takes row 3, School row 4 and the match box row 5.
    pupilGrid->addWidget(new QLabel("LEA:", pupil), row, 0);
    pupilGrid->addWidget(value(logic.laNumber(), pupil, "lbTransferLea"), row++, 1);
    pupilGrid->addWidget(new QLabel("School:", pupil), row, 0);
    pupilGrid->addWidget(value(logic.schoolNumber(), pupil, "lbTransferSchool"), row++, 1);
    auto *match = new QHBoxLayout;
    // The box has no text of its own, since its caption is the separate label beside it; the
    // accessible name gives screen readers that caption.
    cbPupilMatch = new QCheckBox(pupil);
    cbPupilMatch->setObjectName("cbPupilMatch");
    cbPupilMatch->setAccessibleName(kPupilMatchCaption);
    // The click may change the state in logic_, so the widgets are brought up to date afterwards,
    // as after a tick.
    lbPupilMatch = new ClickableLabel(kPupilMatchCaption, pupil, [this] {
        logic_.pupilMatchLabelClicked();
        refresh();
    });
    lbPupilMatch->setObjectName("lbPupilMatch");
    match->addWidget(cbPupilMatch);
    match->addWidget(lbPupilMatch);
    match->addStretch();
    pupilGrid->addLayout(match, row, 0, 1, 3);
    // The empty fourth column takes the spare width, which keeps the warning icons next to the
    // values.
    pupilGrid->setColumnStretch(3, 1);
    sentLayout->addWidget(pupil);

    gbImportNeeds = new QGroupBox("Import TARLO needs", sent);
    gbImportNeeds->setObjectName("gbImportNeeds");
    auto *needsGrid = new QGridLayout(gbImportNeeds);
    cbIncludeNeeds = new QCheckBox("Include previous school defined TARLO needs", gbImportNeeds);
    cbIncludeNeeds->setObjectName("cbIncludeNeeds");
    needsGrid->addWidget(cbIncludeNeeds, 0, 0, 1, 2);
    const std::array<std::pair<const char *, std::string>, 3> needs = {
        std::pair{"Degree of Learning Difficulty: ", logic.transfer.learnDiff},
        std::pair{"Other category of need 1:", logic.transfer.otherNeed1},
        std::pair{"Other category of need 2:", logic.transfer.otherNeed2}};
    const char *needNames[] = {"cbLearnDiff", "cbOtherNeed1", "cbOtherNeed2"};
    for (std::size_t i = 0; i < needs.size(); ++i) {
        cbNeeds[i] = new QCheckBox(needs[i].first, gbImportNeeds);
        cbNeeds[i]->setObjectName(needNames[i]);
        lbNeedValues[i] = value(needs[i].second, gbImportNeeds, "lbNeedValue");
        // Row 0 holds the include box, so need i goes in row i + 1.
        needsGrid->addWidget(cbNeeds[i], static_cast<int>(i) + 1, 0);
        needsGrid->addWidget(lbNeedValues[i], static_cast<int>(i) + 1, 1);
        // i is captured by value, so each box reports its own index after the loop has ended.
        connect(cbNeeds[i], &QCheckBox::toggled, this, [this, i](bool on) {
            if (refreshing_) return;
            logic_.setNeedBox(static_cast<int>(i), on);
            refresh();
        });
    }
    // The group is hidden rather than left out, so refresh() can set its boxes whether or not it
    // is shown.
    gbImportNeeds->setVisible(logic.needsGroupVisible());
    sentLayout->addWidget(gbImportNeeds);

    auto *current = new QGroupBox("Results and targets for the current academic year", sent);
    auto *currentLayout = new QVBoxLayout(current);
    cbResults = new QCheckBox(qt::toQString(logic.resultsCaption()), current);
    cbResults->setObjectName("cbResults");
    cbTargets = new QCheckBox(qt::toQString(logic.targetsCaption()), current);
    cbTargets->setObjectName("cbTargets");
    currentLayout->addWidget(cbResults);
    currentLayout->addWidget(cbTargets);
    rgOverwrite = new QGroupBox("Overwrite options for current academic year", current);
    rgOverwrite->setObjectName("rgOverwrite");
    auto *overwriteLayout = new QHBoxLayout(rgOverwrite);
    auto *group = new QButtonGroup(rgOverwrite);
    for (int i = 0; i < 2; ++i) {
        // Created without text: refresh() sets the captions from overwriteItems() each time.
        rbOverwrite[static_cast<std::size_t>(i)] = new QRadioButton(rgOverwrite);
        rbOverwrite[static_cast<std::size_t>(i)]->setObjectName(i == 0 ? "rbKeepCurrent" : "rbOverwriteCurrent");
        // The button's id is its overwrite index, 0 or 1, which is what setOverwriteIndex()
        // receives and refresh() compares with.
        group->addButton(rbOverwrite[static_cast<std::size_t>(i)], i);
        overwriteLayout->addWidget(rbOverwrite[static_cast<std::size_t>(i)]);
    }
    // Changing the choice signals twice, once for the button switched off and once for the one
    // switched on. Only the second is passed on, so going from 0 to 1 sets the index once, to 1.
    connect(group, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (refreshing_ || !on) return;
        logic_.setOverwriteIndex(id);
        refresh();
    });
    currentLayout->addWidget(rgOverwrite);
    sentLayout->addWidget(current);

    auto *notes = new QGroupBox("Import Notes", sent);
    auto *notesLayout = new QVBoxLayout(notes);
    cbNotes = new QCheckBox("Include previous school notes on pupil", notes);
    cbNotes->setObjectName("cbNotes");
    notesLayout->addWidget(cbNotes);
    sentLayout->addWidget(notes);
    sides->addWidget(sent);

    auto *buttons = new QHBoxLayout;
    btImport = new QPushButton("Import", this);
    btImport->setObjectName("btImport");
    // Enter presses Import when no other button has the focus.
    btImport->setDefault(true);
    btCancel = new QPushButton("Cancel", this);
    btCancel->setObjectName("btCancel");
    buttons->addStretch();
    buttons->addWidget(btImport);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);

    // Ties a box to its setter in logic_. toggled is also emitted when code changes the box, hence
    // the test of refreshing_; without it, refresh() would call the setters and itself again.
    const auto bind = [this](QCheckBox *box, void (TransferImportPupilDlg::*set)(bool)) {
        connect(box, &QCheckBox::toggled, this, [this, set](bool on) {
            if (refreshing_) return;
            (logic_.*set)(on);
            refresh();
        });
    };
    bind(cbPupilMatch, &TransferImportPupilDlg::setPupilMatch);
    bind(cbIncludeNeeds, &TransferImportPupilDlg::setIncludeNeeds);
    bind(cbResults, &TransferImportPupilDlg::setIncludeResults);
    bind(cbTargets, &TransferImportPupilDlg::setIncludeTargets);
    bind(cbNotes, &TransferImportPupilDlg::setIncludeNotes);
    connect(btImport, &QPushButton::clicked, this, [this] {
        // When ImportClick() returns false the dialog stays open with its choices.
        if (logic_.ImportClick()) accept();
    });
    // Goes through the same reject() that Qt calls for Escape and for closing the window, so each
    // way out tells logic_ of the cancel.
    connect(btCancel, &QPushButton::clicked, this, &TfmTransferImportPupilDlg::reject);
    // The first fill, which also gives the radio buttons their captions.
    refresh();
    // A fixed size, as its captions need.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfmTransferImportPupilDlg::reject() {
    // logic_ is told before the base class closes the dialog with the rejected result.
    logic_.CancelClick();
    QDialog::reject();
}

// Copies the state from logic_ to the widgets, never the other way. The flag is a plain bool, not
// a counter: a nested call would clear it too early, so handlers must test it before calling
// refresh().
void TfmTransferImportPupilDlg::refresh() {
    refreshing_ = true;
    cbPupilMatch->setChecked(logic_.pupilMatch());
    cbIncludeNeeds->setChecked(logic_.includeNeeds());
    for (std::size_t i = 0; i < cbNeeds.size(); ++i) {
        cbNeeds[i]->setChecked(logic_.needBox(static_cast<int>(i)));
        // A need's box and its value are greyed together, but the tick still shows what logic_
        // holds.
        cbNeeds[i]->setEnabled(logic_.needBoxesEnabled());
        lbNeedValues[i]->setEnabled(logic_.needBoxesEnabled());
    }
    cbResults->setChecked(logic_.includeResults());
    cbTargets->setChecked(logic_.includeTargets());
    cbNotes->setChecked(logic_.includeNotes());
    const auto items = logic_.overwriteItems();
    for (std::size_t i = 0; i < rbOverwrite.size(); ++i) {
        rbOverwrite[i]->setText(qt::toQString(items[i]));
        // In an exclusive group Qt ignores unchecking the checked button; it goes off when the
        // other is checked. Going from 0 to 1, the first pass leaves button 0 on and the second,
        // checking button 1, switches it off.
        rbOverwrite[i]->setChecked(logic_.overwriteIndex() == static_cast<int>(i));
    }
    // Disabling the group box disables both radio buttons inside it.
    rgOverwrite->setEnabled(logic_.overwriteEnabled());
    btImport->setEnabled(logic_.importEnabled());
    // Cleared only after the last widget is set, as any setChecked() above may emit toggled at
    // once.
    refreshing_ = false;
}

}  // namespace tarlo::imports::pupils
