/*
 * Keeps a page of Qt widgets in step with logic_, which holds the values and the rules. build()
 * makes the widgets once, initialise() fills the lists that stay the same, prepare() sets what
 * depends on the opener's modes, and render() copies the current values into the widgets. A user's
 * change goes the other way: the slot hands it to logic_ and then renders again, so the page shows
 * what logic_ accepted rather than what was clicked. rendering_ and the signal blockers keep
 * render() from being taken for a user's change. The order needed is initialise(), then prepare(),
 * since the lists must be there before a value can be looked up in them.
 */
#include "pupils/TfrmBasicData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "platform/qt/QtText.h"
#include "pupils/SetComboDisplay.h"
#include "pupils/TfmClassDlg.h"
#include "platform/qt/ReadOnlyReason.h"

namespace tarlo::pupils {

namespace {

// Every control selects its whole text on entry (SelectAll).
class SelectAllOnEntry : public QObject {
public:
    using QObject::QObject;

protected:
    // The filter runs before the edit handles the event. Focus alone is not enough for a mouse
    // entry, because the press that follows moves the cursor and drops the selection; selecting
    // again on release brings it back. A part marked by dragging is therefore replaced by the
    // whole text as well.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonRelease)
            if (auto *edit = qobject_cast<QLineEdit *>(watched)) edit->selectAll();
        // False lets the edit go on to handle the event itself; true would swallow its focus and
        // mouse handling.
        return false;
    }
};

// What a read-only box of the tab says when typed into or pointed at.
QString readOnlyReason() {
    return QObject::tr("Basic pupil data is not changed in this window (see Data | Basic pupil data).");
}

// Finds the item by its stored code, not by its shown text: in cbSex_ the code "F" is the data of
// item 1, so the box shows "Female". A code that no item carries gives index -1, which leaves the
// box blank.
void showStored(QComboBox *combo, const std::string &stored) {
    const QSignalBlocker quiet(combo);
    combo->setCurrentIndex(combo->findData(qt::toQString(stored)));
}

}  // namespace

// logic_ gets its own use of parts, and parts_ is kept beside it because the default class dialog
// needs it later.
TfrmBasicData::TfrmBasicData(PupilRecordParts parts, ui::UserInterface &ui, core::PupilDataHandlers *handlers,
                             std::function<std::string()> newClass, QWidget *parent)
    : QWidget(parent), logic_(parts, ui, handlers), parts_(parts), ui_(ui), newClass_(std::move(newClass)) {
    setObjectName(QStringLiteral("frmBasicData"));
    // The default is put in before build(), and window() is asked for at the time of the call, so
    // the dialog belongs to whatever top-level window holds the frame by then.
    if (!newClass_) newClass_ = [this] { return newClassCode(parts_, ui_, window()); };
    build();
}

// Makes the widgets without reading any pupil. Apart from the two fixed items of cbSex_, the lists
// stay empty until initialise() and prepare() fill them.
void TfrmBasicData::build() {
    // One filter object serves all the edits; it is a child of the frame, so it lives as long as
    // they do.
    auto *selectAll = new SelectAllOnEntry(this);
    auto lineEdit = [this, selectAll](QWidget *parent, const char *name) {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QLatin1String(name));
        e->installEventFilter(selectAll);
        setEditDisplay(e, true);
        qt::explainReadOnly(e, readOnlyReason());
        return e;
    };
    auto combo = [](QWidget *parent, const char *name) {
        auto *c = new QComboBox(parent);
        c->setObjectName(QLatin1String(name));
        return c;
    };

    auto *outer = new QVBoxLayout(this);
    auto *gbBasic = new QGroupBox(tr("Basic pupil data"), this);
    gbBasic->setObjectName(QStringLiteral("gbBasic"));
    outer->addWidget(gbBasic);
    outer->addStretch(1);
    auto *basic = new QVBoxLayout(gbBasic);

    // Pupil details
    gbBasicData_ = new QGroupBox(tr("Pupil details"), gbBasic);
    gbBasicData_->setObjectName(QStringLiteral("gbBasicData"));
    auto *d = new QGridLayout(gbBasicData_);
    // A logical column c takes two grid columns, the label at 2c and the field at 2c + 1: c = 1
    // puts them in columns 2 and 3.
    auto row = [](QGridLayout *g, int r, int c, QLabel *label, QWidget *w) {
        g->addWidget(label, r, c * 2);
        g->addWidget(w, r, c * 2 + 1);
    };
    auto label = [](const QString &text) { return new QLabel(text); };
    edSurname_ = lineEdit(gbBasicData_, "edSurname");
    edForename_ = lineEdit(gbBasicData_, "edForename");
    edUpn_ = lineEdit(gbBasicData_, "edUpn");
    edAdno_ = lineEdit(gbBasicData_, "edAdno");
    cbSex_ = combo(gbBasicData_, "cbSex");
    // The second argument is the stored code that showStored() searches for; the translated text
    // plays no part in the match.
    cbSex_->addItem(tr("Male"), QStringLiteral("M"));
    cbSex_->addItem(tr("Female"), QStringLiteral("F"));
    edDob_ = lineEdit(gbBasicData_, "dtpDob");
    edFormerUpn_ = lineEdit(gbBasicData_, "edFormerUpn");
    cbFirstLang_ = combo(gbBasicData_, "cbFirstLang");
    cbEthnicity_ = combo(gbBasicData_, "cbEthnicity");
    edDoa_ = lineEdit(gbBasicData_, "edDoa");
    edDol_ = lineEdit(gbBasicData_, "edDol");
    edPupilId_ = lineEdit(gbBasicData_, "edPupilId");
    lblPupilId_ = label(tr("Vorn Module Pupil ID"));
    lblPupilId_->setObjectName(QStringLiteral("lblPupilId"));
    row(d, 0, 0, label(tr("Surname")), edSurname_);
    row(d, 0, 1, label(tr("Forename")), edForename_);
    row(d, 1, 0, label(tr("UPN")), edUpn_);
    row(d, 1, 1, label(tr("Former UPN")), edFormerUpn_);
    row(d, 2, 0, label(tr("Admission no.")), edAdno_);
    row(d, 2, 1, label(tr("Gender")), cbSex_);
    row(d, 3, 0, label(tr("Date of birth")), edDob_);
    row(d, 3, 1, label(tr("First language")), cbFirstLang_);
    row(d, 4, 0, label(tr("Date of arrival")), edDoa_);
    row(d, 4, 1, label(tr("Ethnicity")), cbEthnicity_);
    row(d, 5, 0, label(tr("Date of leaving")), edDol_);
    row(d, 6, 0, lblPupilId_, edPupilId_);
    basic->addWidget(gbBasicData_);

    // The effective year
    gbYearAtTest_ = new QGroupBox(gbBasic);
    gbYearAtTest_->setObjectName(QStringLiteral("gbYearAtTest"));
    auto *y = new QGridLayout(gbYearAtTest_);
    cbClass_ = combo(gbYearAtTest_, "cbClass");
    cbClass_->setMinimumWidth(110);
    // activated comes only from the user's choice, not from setCurrentIndex(). Rendering
    // afterwards puts the box back if logic_ did not take the class.
    connect(cbClass_, &QComboBox::activated, this, [this](int i) {
        if (rendering_) return;
        logic_.setClass(cbClass_->itemText(i).toStdString());
        render();
    });
    sbCreateClass_ = new QPushButton(tr("New class..."), gbYearAtTest_);
    sbCreateClass_->setObjectName(QStringLiteral("sbCreateClass"));
    sbCreateClass_->setToolTip(tr("Create a new class (registration group) code"));
    sbCreateClass_->setVisible(false);
    connect(sbCreateClass_, &QPushButton::clicked, this, &TfrmBasicData::createClass);
    cbNcYear_ = combo(gbYearAtTest_, "cbNcYear");
    connect(cbNcYear_, &QComboBox::activated, this, [this](int i) {
        if (rendering_) return;
        logic_.setNcYear(cbNcYear_->itemText(i).toStdString());
        render();
    });
    edYear_ = lineEdit(gbYearAtTest_, "edYear");
    y->addWidget(label(tr("Class (registration group)")), 0, 0);
    y->addWidget(cbClass_, 0, 1);
    y->addWidget(sbCreateClass_, 0, 2);
    y->addWidget(label(tr("National Curriculum year taught in")), 1, 0);
    y->addWidget(cbNcYear_, 1, 1);
    y->addWidget(label(tr("Chronological year group")), 2, 0);
    y->addWidget(edYear_, 2, 1);
    // The order must follow BasicCheck, because the index is cast to it both here and in render().
    const char *const names[kBasicCheckCount] = {"chkFsm",           "chkLookedAfter",   "chkPupilPremium1",
                                                 "chkPupilPremium2", "chkPupilPremium3", "chkPupilPremium4"};
    for (int b = 0; b < kBasicCheckCount; ++b) {
        auto *box = new QCheckBox(gbYearAtTest_);
        box->setObjectName(QLatin1String(names[b]));
        // clicked, unlike toggled, is not sent by setChecked(). Qt has already flipped the box
        // when this runs, so render() is what restores it if logic_ refuses the change.
        connect(box, &QCheckBox::clicked, this, [this, b](bool on) {
            if (rendering_) return;
            logic_.setChecked(static_cast<BasicCheck>(b), on);
            render();
        });
        checks_[static_cast<std::size_t>(b)] = box;
    }
    checks_[0]->setText(tr("Pupil entitled to Free School Meals"));
    checks_[1]->setText(tr("Pupil is in Local Authority care"));
    y->addWidget(checks_[0], 3, 0, 1, 3);
    y->addWidget(checks_[1], 4, 0, 1, 3);
    gbPupilPremium_ = new QGroupBox(gbYearAtTest_);
    gbPupilPremium_->setObjectName(QStringLiteral("gbPupilPremium"));
    auto *premium = new QVBoxLayout(gbPupilPremium_);
    for (int k = 2; k < kBasicCheckCount; ++k) {
        // Boxes 2 to 5 move from the year group into the premium group, and they stay hidden
        // without a text until prepare() gives them captions.
        checks_[static_cast<std::size_t>(k)]->setParent(gbPupilPremium_);
        premium->addWidget(checks_[static_cast<std::size_t>(k)]);
        checks_[static_cast<std::size_t>(k)]->setVisible(false);
    }
    gbPupilPremium_->setVisible(false);
    // The premium group spans rows 0 to 4 in grid column 3, beside the class, year and first two
    // check box rows. The empty column 4 takes the spare width.
    y->addWidget(gbPupilPremium_, 0, 3, 5, 1);
    y->setColumnStretch(4, 1);
    basic->addWidget(gbYearAtTest_);
}

// logic_ goes first, since the lists and the visibility of the pupil ID are read from it. The
// class list is left to prepare().
void TfrmBasicData::initialise(PupilWindowHost &host) {
    logic_.InitialiseBasicDataFrame(host);
    auto fill = [](QComboBox *c, const std::vector<std::pair<std::string, std::string>> &items) {
        const QSignalBlocker quiet(c);
        c->clear();
        for (const auto &[shown, stored] : items) c->addItem(qt::toQString(shown), qt::toQString(stored));
    };
    fill(cbEthnicity_, logic_.ethnicityItems());
    fill(cbFirstLang_, logic_.languageItems());
    fill(cbNcYear_, logic_.ncYearItems());
    lblPupilId_->setVisible(logic_.pupilIdVisible());
    edPupilId_->setVisible(logic_.pupilIdVisible());
}

// Adding to an empty combo box makes its first item current, so after this the box may show the
// wrong class. Whoever calls it must render afterwards, as prepare() and createClass() do.
void TfrmBasicData::fillClassItems() {
    const QSignalBlocker quiet(cbClass_);
    cbClass_->clear();
    for (const std::string &c : logic_.classItems()) cbClass_->addItem(qt::toQString(c));
    // At least one row is asked for, even when logic_ gives a count of zero.
    cbClass_->setMaxVisibleItems(std::max(1, logic_.classDropDownCount()));
}

void TfrmBasicData::prepare(const PupilWindowModes &modes) {
    logic_.PrepareBasicDataFrame(modes);
    fillClassItems();
    gbYearAtTest_->setTitle(qt::toQString(logic_.yearCaption()));
    gbPupilPremium_->setVisible(logic_.premiumVisible());
    gbPupilPremium_->setTitle(qt::toQString(logic_.premiumCaption()));
    const auto &captions = logic_.premiumCaptions();
    // Caption k belongs to checks_[2 + k]. With three captions, checks_[2] to checks_[4] are shown
    // and checks_[5] is hidden; captions after the fourth would not be shown.
    for (std::size_t k = 0; k < 4; ++k) {
        QCheckBox *box = checks_[2 + k];
        box->setVisible(k < captions.size());
        if (k < captions.size()) box->setText(qt::toQString(captions[k]));
    }
    render();
}

// Neither argument matters here: the page has a single layout, so showing a tab does the same work
// as refresh().
void TfrmBasicData::showTab(int, YearPage) {
    logic_.ShowPupilDates();
    render();
}

void TfrmBasicData::refresh() {
    logic_.ShowPupilDates();
    render();
}

void TfrmBasicData::filterChanged(const FilterRules &rules) {
    logic_.filterChanged(rules);
    render();
}

void TfrmBasicData::release() { logic_.release(); }

// Tells logic_ when the page comes into view; hideEvent() is its counterpart, so the two calls
// must stay paired.
void TfrmBasicData::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    logic_.setWindowVisible(true);
}

void TfrmBasicData::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    logic_.setWindowVisible(false);
}

// The visibility test is repeated because this method is public and can be called without the
// button. An empty code means the dialog was cancelled, and nothing changes. The list is refilled
// before render(), which looks the pupil's class up by its text and would show a blank box for a
// class not yet listed.
void TfrmBasicData::createClass() {
    if (!logic_.newClassVisible()) return;
    const std::string code = newClass_ ? newClass_() : std::string();
    if (code.empty()) return;
    logic_.newClassCreated(code);
    fillClassItems();
    render();
}

void TfrmBasicData::render() {
    if (rendering_) return;
    rendering_ = true;
    auto setText = [](QLineEdit *e, const std::string &t) {
        const QString q = qt::toQString(t);
        // Setting a text again would drop the user's selection and move the cursor, so an
        // unchanged edit is left alone.
        if (e->text() != q) e->setText(q);
    };
    setText(edSurname_, logic_.text("SURNAME"));
    setText(edForename_, logic_.text("FORENAME"));
    setText(edUpn_, logic_.text("UPN"));
    setText(edAdno_, logic_.text("ADNO"));
    setText(edFormerUpn_, logic_.text("FORMER_UPN"));
    setText(edDob_, logic_.dateOfBirth());
    setText(edDoa_, logic_.doa());
    setText(edDol_, logic_.dol());
    setText(edPupilId_, logic_.pupilId());
    setText(edYear_, logic_.chronologicalYear());
    showStored(cbSex_, logic_.text("SEX"));
    showStored(cbFirstLang_, logic_.text("FIRST_LANG"));
    showStored(cbEthnicity_, logic_.text("ETHNICITY"));
    for (QComboBox *c : {cbSex_, cbFirstLang_, cbEthnicity_}) {
        setComboDisplay(c, true);
        qt::explainReadOnly(c, readOnlyReason());
    }
    {
        // Class items carry no stored code, so the match is by text. A class outside the list
        // gives -1 and a blank box.
        const QSignalBlocker quiet(cbClass_);
        cbClass_->setCurrentIndex(cbClass_->findText(qt::toQString(logic_.text("CLASS"))));
    }
    {
        const QSignalBlocker quiet(cbNcYear_);
        cbNcYear_->setCurrentIndex(cbNcYear_->findText(qt::toQString(logic_.ncYear())));
    }
    setComboDisplay(cbClass_, logic_.classReadOnly());
    setComboDisplay(cbNcYear_, logic_.ncYearReadOnly());
    sbCreateClass_->setVisible(logic_.newClassVisible());
    for (int b = 0; b < kBasicCheckCount; ++b) {
        QCheckBox *box = checks_[static_cast<std::size_t>(b)];
        const QSignalBlocker quiet(box);
        box->setChecked(logic_.checked(static_cast<BasicCheck>(b)));
        setCheckDisplay(box, logic_.checkReadOnly(static_cast<BasicCheck>(b)));
        box->setToolTip(qt::toQString(logic_.checkHint(static_cast<BasicCheck>(b))));
    }
    // The flag is cleared only here. A return added further up would leave it set, and from then
    // on the slots and render() itself would do nothing.
    rendering_ = false;
}

}  // namespace tarlo::pupils
