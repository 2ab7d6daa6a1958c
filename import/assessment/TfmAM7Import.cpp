/*
 * Shows the state of an import wizard in a paged Qt window and passes the user's actions back to
 * it. The constructor adds the pages in stage order, and the page builders create the widgets and
 * connect their signals to calls on the wizard. showPages works the other way, setting page,
 * texts, lists, colours and enabled states from the wizard, which holds the actual choices.
 * Because setting a widget from code can fire the same signal as a user's edit, the handlers
 * exposed to this test filling_ before they call the wizard.
 */
#include "import/assessment/TfmAM7Import.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/components/DateBox.h"
#include "platform/qt/QtText.h"

namespace tarlo::imports::assessment {

namespace {

using qt::toQString;
using qt::toStdString;

const MappingImportWindow::Frame kAm7WindowFrame{"fmAM7Import", "TARLO AM7 Historical Data Import Utility",
                                                 "AM7 Data Import Wizard", 908, kAm7ImportHelpContext};

// Gives a style sheet rather than a colour, ready for QLabel::setStyleSheet. Any value other than
// Red or Blue comes out black.
QString am7Colour(Am7ImportWizard::Colour c) {
    return c == Am7ImportWizard::Colour::Red ? "color: red;" : c == Am7ImportWizard::Colour::Blue ? "color: blue;" : "color: black;";
}

}  // namespace

// The wizard is held by reference and also handed to the base window, so it must outlive this
// window.
TfmAM7Import::TfmAM7Import(Am7ImportWizard &wizard, AskSave askSave, QWidget *parent)
    : MappingImportWindow(wizard, std::move(askSave), kAm7WindowFrame, parent), wizard_(wizard) {
    // The order of these calls fixes the page indexes 0 to 4 that showPages selects by stage; a
    // page added in between needs the same change there.
    pages->addWidget(filePage());
    pages->addWidget(optionsPage());
    pages->addWidget(aspectPage());
    pages->addWidget(valuePage());
    pages->addWidget(completePage());
    // Comes last because showPages uses widgets from several pages, and their pointers are set
    // only by the page builders above.
    refresh();
}

QWidget *TfmAM7Import::filePage() {
    auto *page = new QWidget(this);
    auto *l = new QVBoxLayout(page);
    btnOpenImportFile = wizardButton("Select &file to import", "btnOpenImportFile", page);
    l->addWidget(btnOpenImportFile, 0, Qt::AlignLeft);
    // Starts empty; showPages fills in the path once the wizard has one.
    lblFileName = wizardGuidance({}, page);
    l->addWidget(lblFileName);
    memHeader = new QLabel(page);
    memHeader->setObjectName("memHeader");
    memHeader->setWordWrap(true);
    memHeader->setFrameShape(QFrame::StyledPanel);
    memHeader->setMinimumHeight(60);
    l->addWidget(memHeader);
    gbFieldSet = new QGroupBox(page);
    auto *g = new QVBoxLayout(gbFieldSet);
    auto *setLabel = new QLabel("Subject mapping &set:", gbFieldSet);
    cbImportTransform = setChooser("cbImportTransform", gbFieldSet);
    setLabel->setBuddy(cbImportTransform);
    g->addWidget(setLabel);
    g->addWidget(cbImportTransform);
    l->addWidget(gbFieldSet);
    l->addStretch();
    connect(btnOpenImportFile, &QPushButton::clicked, this, [this] {
        wizard_.selectFile();
        afterCall();
    });
    // One handler serves both ways of naming a set: activated fires for a pick from the list,
    // editingFinished when typed text is confirmed with Enter or the box loses focus.
    auto choose = [this] { chooseNamedSet(cbImportTransform, MappingKind::Field); };
    connect(cbImportTransform, &QComboBox::activated, this, choose);
    connect(cbImportTransform->lineEdit(), &QLineEdit::editingFinished, this, choose);
    return page;
}

QWidget *TfmAM7Import::optionsPage() {
    auto *page = new QWidget(this);
    auto *l = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    addYearAndKinds(top, page);
    l->addLayout(top);
    auto *filter = new QGroupBox("Results to import", page);
    auto *f = new QVBoxLayout(filter);
    // Both radio buttons have the group box as parent, which makes Qt treat them as mutually
    // exclusive. Giving one another parent would let both be checked.
    rbResultSet = new QRadioButton("&Result set", filter);
    cbResultSets = new QComboBox(filter);
    rbDateRange = new QRadioButton("&Date range", filter);
    auto *dates = new QHBoxLayout;
    dtAfter = new components::DateBox(filter);
    dtAfter->setObjectName("dtAfter");
    dtBefore = new components::DateBox(filter);
    dtBefore->setObjectName("dtBefore");
    auto *afterLabel = new QLabel("Assessed &after:", filter);
    afterLabel->setBuddy(dtAfter);
    auto *beforeLabel = new QLabel("Assessed b&efore:", filter);
    beforeLabel->setBuddy(dtBefore);
    dates->addWidget(afterLabel);
    dates->addWidget(dtAfter);
    dates->addWidget(beforeLabel);
    dates->addWidget(dtBefore);
    dates->addStretch();
    f->addWidget(rbResultSet);
    f->addWidget(cbResultSets);
    f->addWidget(rbDateRange);
    f->addLayout(dates);
    lblRecords = new QLabel(filter);
    lblRecords->setObjectName("lblRecords");
    f->addWidget(lblRecords);
    l->addWidget(filter);
    memHeaderCopy = new QLabel(page);
    memHeaderCopy->setWordWrap(true);
    memHeaderCopy->setFrameShape(QFrame::StyledPanel);
    l->addWidget(memHeaderCopy);
    l->addStretch();
    // The clicked signal comes from the user only, not from setChecked, so showPages can set these
    // buttons without a filling_ test here.
    connect(rbResultSet, &QRadioButton::clicked, this, [this] {
        wizard_.chooseResultSetOption(true);
        afterCall();
    });
    connect(rbDateRange, &QRadioButton::clicked, this, [this] {
        wizard_.chooseResultSetOption(false);
        afterCall();
    });
    connect(cbResultSets, &QComboBox::currentIndexChanged, this, [this](int i) {
        // currentIndexChanged also fires when showPages clears, fills or repositions the box.
        // Without this test such a change would be sent to the wizard as if the user had chosen
        // it.
        if (filling_) return;
        wizard_.chooseResultSet(i);
        afterCall();
    });
    // A blank box sets no bound.
    auto bound = [](dbf::Date d) { return d.isBlank() ? std::nullopt : std::optional<dbf::Date>(d); };
    connect(dtAfter, &components::DateBox::dateEdited, this, [this, bound](dbf::Date d) {
        // An edit that leaves the bound as it was stops here. For example, a blank box while the
        // wizard has no lower bound compares nullopt with nullopt, which is equal, so neither the
        // wizard nor afterCall is called.
        if (filling_ || bound(d) == wizard_.after()) return;
        wizard_.setAfter(bound(d));
        afterCall();
    });
    connect(dtBefore, &components::DateBox::dateEdited, this, [this, bound](dbf::Date d) {
        // The same test as for the lower bound, against the wizard's upper bound.
        if (filling_ || bound(d) == wizard_.before()) return;
        wizard_.setBefore(bound(d));
        afterCall();
    });
    return page;
}

QWidget *TfmAM7Import::aspectPage() {
    auto *page = new QWidget(this);
    auto *l = new QHBoxLayout(page);
    IxItemListEditorFieldMapping = new QTableWidget(page);
    setUpMappingEditor(IxItemListEditorFieldMapping, "TARLO subject", "Assessment Manager 7 source aspect", 300);
    l->addWidget(IxItemListEditorFieldMapping, 3);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel("Available aspects from import file", page));
    lbAvailableAspects = new QListWidget(page);
    right->addWidget(lbAvailableAspects);
    l->addLayout(right, 2);
    // The two callbacks carry the row number and, for a link, the aspect name to the wizard. The
    // table itself is filled from wizard_.columns() in showPages, so the mapping is changed in the
    // wizard and not in the cells.
    connectMappingEditor(
        IxItemListEditorFieldMapping, lbAvailableAspects,
        [this](int r, const std::string &aspect) { wizard_.linkAspect(r, aspect); },
        [this](int r) { wizard_.unlinkRow(r); });
    return page;
}

QWidget *TfmAM7Import::valuePage() {
    auto *page = new QWidget(this);
    auto *l = new QVBoxLayout(page);
    auto *sets = new QHBoxLayout;
    auto *label = new QLabel("Value mapping &set:", page);
    cbImportValueMapping = setChooser("cbImportValueMapping", page);
    label->setBuddy(cbImportValueMapping);
    bbtnApplyValueTransform = wizardButton("&Apply value mapping set", "bbtnApplyValueTransform", page);
    sets->addWidget(label);
    sets->addWidget(cbImportValueMapping, 1);
    sets->addWidget(bbtnApplyValueTransform);
    l->addLayout(sets);
    auto *row = new QHBoxLayout;
    IxItemListEditorValueMapping = new QTableWidget(page);
    setUpMappingEditor(IxItemListEditorValueMapping, "GradeSet value", "TARLO score", 300);
    row->addWidget(IxItemListEditorValueMapping, 3);
    lbScores = new QListWidget(page);
    row->addWidget(lbScores, 1);
    l->addLayout(row, 1);
    // Wired like the aspect editor, but a link gives the row a level from lbScores and an unlink
    // clears that level.
    connectMappingEditor(
        IxItemListEditorValueMapping, lbScores, [this](int r, const std::string &level) { wizard_.linkLevel(r, level); },
        [this](int r) { wizard_.clearLevel(r); });
    // A typed set name is taken quietly; Apply shows it.
    auto choose = [this] {
        if (filling_) return;
        const std::string name = toStdString(cbImportValueMapping->currentText());
        // A name the wizard already holds is not chosen again, so merely leaving the box has no
        // effect.
        if (name != wizard_.valueSetName()) wizard_.chooseValueSet(name);
    };
    connect(cbImportValueMapping->lineEdit(), &QLineEdit::editingFinished, this, choose);
    connect(bbtnApplyValueTransform, &QPushButton::clicked, this, [this, choose] {
        // Runs before the set is applied, so that the name now in the box is used even if
        // editingFinished has not reported it. If it has, the name normally matches and this call
        // does nothing.
        choose();
        wizard_.applyValueSet();
        afterCall();
    });
    return page;
}

// Sets the widgets of all pages from the wizard, whichever page is in front; only the two mapping
// editors wait for their own stage.
void TfmAM7Import::showPages() {
    const int stage = wizard_.stage();
    // Stages 1 to 4 map to page indexes 0 to 3, so stage 3 shows index 2, the aspect page. Any
    // other stage shows index 4, the completion page.
    pages->setCurrentIndex(stage == 1 ? 0 : stage == 2 ? 1 : stage == 3 ? 2 : stage == 4 ? 3 : 4);
    lblFileName->setText(toQString(wizard_.filePath()));
    // The wizard separates lines with carriage returns, while a QLabel breaks plain text at line
    // feeds.
    memHeader->setText(toQString(wizard_.headerText()).replace('\r', '\n'));
    memHeader->setStyleSheet(am7Colour(wizard_.headerColour()));
    // Copied after the replacement, so the second page gets the same line breaks. The colour is
    // set on the first label only.
    memHeaderCopy->setText(memHeader->text());
    const bool sets = wizard_.fieldSetChooserEnabled();
    gbFieldSet->setTitle(sets ? "Select a user defined subject mapping set" : "No user defined subject mapping sets available");
    gbFieldSet->setEnabled(sets);
    fillSetChooser(cbImportTransform, wizard_.fieldSetNames(), wizard_.fieldSetName(), sets);

    const std::vector<std::string> choices = wizard_.resultSetChoices();
    // The items are rebuilt only when their number differs from the wizard's choices; with 0 items
    // and 5 choices, for instance, the box is cleared and filled. Otherwise just the index below
    // is set.
    if (cbResultSets->count() != static_cast<int>(choices.size())) {
        cbResultSets->clear();
        for (const std::string &c : choices) cbResultSets->addItem(toQString(c));
    }
    // Must follow the filling, because clear() drops the current index to -1 and the first
    // addItem() moves it to 0.
    cbResultSets->setCurrentIndex(wizard_.resultSetIndex());
    // Qt ignores unchecking the checked button of an exclusive pair, so when the date range
    // applies it is the next line that switches over, by checking the other button.
    rbResultSet->setChecked(wizard_.byResultSet());
    rbDateRange->setChecked(!wizard_.byResultSet());
    cbResultSets->setEnabled(wizard_.byResultSet());
    dtAfter->setEnabled(!wizard_.byResultSet());
    dtBefore->setEnabled(!wizard_.byResultSet());
    // A box being edited is left alone, as setting its date would overwrite what the user is
    // typing. A bound that is not set is shown as a default Date.
    if (!dtAfter->hasFocus()) dtAfter->setDate(wizard_.after().value_or(dbf::Date{}));
    if (!dtBefore->hasFocus()) dtBefore->setDate(wizard_.before().value_or(dbf::Date{}));
    lblRecords->setText(toQString(wizard_.recordsText()));
    lblRecords->setStyleSheet(am7Colour(wizard_.recordsColour()));

    // Filled only while its page is in front. The right-hand list gets the aspects that columns()
    // reports as available.
    if (stage == 3) {
        fillMappingEditor(IxItemListEditorFieldMapping, wizard_.columns().rows(), 0);
        fillMappingList(lbAvailableAspects, wizard_.columns().available());
    }
    fillSetChooser(cbImportValueMapping, wizard_.valueSetNames(), wizard_.valueSetName(),
                   wizard_.valueSetChooserEnabled());
    // Follows the chooser: with no value set to choose there is none to apply.
    bbtnApplyValueTransform->setEnabled(wizard_.valueSetChooserEnabled());
    // As with the aspects, the value table and its score list are filled only at their own stage.
    if (stage == 4) {
        fillMappingEditor(IxItemListEditorValueMapping, wizard_.values().rows(), 0);
        fillMappingList(lbScores, wizard_.values().scoreList());
    }
}

void TfmAM7Import::placeFocus() {
    // Only the file page has a preferred starting control; at later stages this method leaves the
    // focus where it is.
    if (wizard_.stage() == 1) btnOpenImportFile->setFocus();
}

}  // namespace tarlo::imports::assessment
