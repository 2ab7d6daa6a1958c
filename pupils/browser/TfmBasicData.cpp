/*
 * Shows a pupil's basic data and the current year's in a dialog over a logic object, which holds
 * the record and decides what may be edited. Builder lambdas in the constructor make the usual
 * controls, send the user's changes to the logic and store a Binding that brings the value back.
 * Changes go through run, which reports an exception and then calls render, so the controls show
 * what the logic holds and not merely what was typed. Closing is settled by the logic too, and
 * closing_ records that it has been.
 */
#include "pupils/browser/TfmBasicData.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/components/DateBox.h"
#include "pupils/EngineMessage.h"
#include "pupils/browser/QtRecordNavigator.h"
#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/base/Text.h"
#include "core/pupildata/PupilChecks.h"
#include "core/ui/UserInterface.h"
#include "platform/qt/QtText.h"
#include "platform/qt/Utf8Limit.h"

namespace tarlo::pupils {

namespace {

// "shown<TAB>stored", "code=name" or plain items as (shown, stored) pairs.
std::vector<std::pair<std::string, std::string>> pairs(const std::vector<std::string> &items, char sep,
                                                       bool codeFirst) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string &s : items) {
        // Only the first separator splits: with '=' and the code first, "A=b=c" is shown as "b=c"
        // and stored as "A". An item without a separator is both shown and stored whole.
        const auto at = s.find(sep);
        if (at == std::string::npos)
            out.emplace_back(s, s);
        else if (codeFirst)
            out.emplace_back(s.substr(at + 1), s.substr(0, at));
        else
            out.emplace_back(s.substr(0, at), s.substr(at + 1));
    }
    return out;
}

// For lists whose items are their own codes, in the pair form the combo builder takes.
std::vector<std::pair<std::string, std::string>> plain(const std::vector<std::string> &items) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string &s : items) out.emplace_back(s, s);
    return out;
}

// Setting a role without naming a colour group changes it in the disabled group as well, so a
// locked combo or check box is blue and not the usual grey. Both roles are set because the kind of
// widget and the style decide which one draws the text.
void paintLocked(QWidget *w, bool locked) {
    QPalette p = w->palette();
    p.setColor(QPalette::Text, locked ? QColor(Qt::blue) : QColor(Qt::black));
    p.setColor(QPalette::ButtonText, locked ? QColor(Qt::blue) : QColor(Qt::black));
    w->setPalette(p);
}

}  // namespace

// One data control: how it shows its field and how a change reaches the logic.
struct TfmBasicData::Binding {
    QWidget *widget = nullptr;
    BasicDataControl control;
    // Copies the value from the logic to the widget; render calls it with the widget's signals
    // blocked.
    std::function<void()> show;
    // Run after show at each render, as the logic may answer differently for another record or
    // after an edit.
    std::function<void(bool locked)> lock;
};

void TfmBasicData::add(Binding b) { bindings_.push_back(std::move(b)); }

// Finds a control by its object name, or gives null. The names set in the constructor are
// therefore keys and have to stay unique within the dialog.
QWidget *TfmBasicData::control(const char *name) const { return findChild<QWidget *>(QLatin1String(name)); }

// The logic and ui are held by reference and must outlive the dialog. newClass may be empty, and
// then no new class can be made. Lists and captions are read once, here; values and locks are read
// again at each render.
TfmBasicData::TfmBasicData(BasicData &logic, ui::UserInterface &ui, std::function<std::string()> newClass,
                           QWidget *parent)
    : QDialog(parent), logic_(logic), ui_(ui) {
    const BrowserParts &parts = logic.parts();
    setObjectName(QStringLiteral("TfmBasicData"));
    setWindowTitle(qt::toQString(logic.caption()));
    setProperty("helpContext", 5090);
    auto *layout = new QVBoxLayout(this);
    // Entries 0 and 2 are used below, so the logic has to give at least three captions.
    const std::vector<std::string> captions = logic.groupCaptions();
    using C = BasicDataControl;

    // The pupil flag chooses between the pupil's record and the year's, for reading and writing
    // alike; upper stores what is typed in capitals. A field without a byte width gets no limit.
    auto lineEdit = [this](QWidget *parent, const char *name, C c, bool pupil, std::string field, bool upper) {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QLatin1String(name));
        // The box takes no more than its field holds: characters (any script for a name) and bytes.
        const int bytes = logic_.fieldBytes(field, pupil);
        const int characters = logic_.fieldCharacters(field, pupil);
        if (bytes > 0) qt::limitUtf8Text(e, characters, bytes);
        // textEdited comes only from the user's typing and not from setText, so filling the box
        // from the logic does not write the field again.
        connect(e, &QLineEdit::textEdited, this, [this, e, pupil, field, upper, bytes, characters](QString t) {
            // Stored composed (a pasted name may come with separate accents), as every typed box does.
            t = t.normalized(QString::NormalizationForm_C);
            if (upper) t = t.toUpper();
            std::string utf8 = t.toStdString();
            // A capital may be longer than its small letter.
            if (bytes > 0) {
                // The box limits what is typed, but capitals can lengthen it afterwards: "straß"
                // in a field of five characters becomes "STRASS" and is cut to "STRAS". Bytes are
                // checked after characters, because accented letters take more than one byte each.
                utf8 = core::cutCharacters(utf8, static_cast<std::size_t>(characters));
                if (utf8.size() > static_cast<std::size_t>(bytes)) utf8 = core::cutUtf8(utf8, static_cast<std::size_t>(bytes));
            }
            const dbf::Value v = dbf::Value::text(utf8);
            run([&] { pupil ? logic_.setPupilField(field, v) : logic_.setYearField(field, v); });
            (void)e;
        });
        add({e, c,
             [this, e, pupil, field] {
                 const dbf::Value v = pupil ? logic_.pupilField(field) : logic_.yearField(field);
                 const QString t = qt::toQString(core::fieldText(v));
                 // setText puts the cursor at the end, and render runs after each key. Leaving an
                 // equal text alone lets the user go on typing in the middle of a word.
                 if (e->text() != t) e->setText(t);
             },
             [e](bool locked) {
                 e->setReadOnly(locked);
                 paintLocked(e, locked);
             }});
        return e;
    };
    auto combo = [this](QWidget *parent, const char *name, C c, bool pupil, std::string field,
                        std::vector<std::pair<std::string, std::string>> items) {
        auto *b = new QComboBox(parent);
        b->setObjectName(QLatin1String(name));
        for (const auto &[shown, stored] : items) b->addItem(qt::toQString(shown), qt::toQString(stored));
        // Makes the list long enough to show all its items without scrolling; an empty list still
        // asks for one row.
        b->setMaxVisibleItems(std::max(1, b->count()));
        // activated comes only from the user's choice, so setting the index from the logic writes
        // nothing back.
        connect(b, &QComboBox::activated, this, [this, b, pupil, field](int i) {
            const dbf::Value v = dbf::Value::text(b->itemData(i).toString().toStdString());
            run([&] { pupil ? logic_.setPupilField(field, v) : logic_.setYearField(field, v); });
        });
        add({b, c,
             [this, b, pupil, field] {
                 const dbf::Value v = pupil ? logic_.pupilField(field) : logic_.yearField(field);
                 // A stored value that is not in the list gives index -1: the combo shows blank
                 // while the record keeps its value.
                 b->setCurrentIndex(b->findData(qt::toQString(core::fieldText(v))));
             },
             [b](bool locked) {
                 b->setEnabled(!locked);
                 paintLocked(b, locked);
             }});
        return b;
    };
    // Dates are fields of the pupil's record only, so this builder takes no pupil flag; the check
    // box builder below likewise serves only the year's record.
    auto date = [this](QWidget *parent, const char *name, C c, std::string field) {
        auto *d = new components::DateBox(parent);
        d->setObjectName(QLatin1String(name));
        // A typed date is taken as a whole when the box is left (or Return is pressed).
        connect(d, &components::DateBox::dateEdited, this, [this, field](dbf::Date v) {
            // Leaving the box without a change must not write the field, and neither must a date
            // that render itself puts in.
            if (rendering_ || logic_.pupilField(field).asDate() == v) return;
            run([&] { logic_.setPupilField(field, dbf::Value::date(v)); });
        });
        add({d, c,
             [this, d, field] {
                 const dbf::Date v = logic_.pupilField(field).asDate();
                 // A refused text stays in view until it is typed again or the record changes.
                 if (d->holdsRefusedText() && d->date() == v) return;
                 d->setDate(v);
             },
             [d](bool locked) {
                 d->setReadOnly(locked);
                 paintLocked(d, locked);
             }});
        return d;
    };
    auto check = [this](QWidget *parent, const char *name, const QString &text, C c, std::string field) {
        auto *b = new QCheckBox(text, parent);
        b->setObjectName(QLatin1String(name));
        // clicked, unlike toggled, is not sent when setChecked fills the box from the logic.
        connect(b, &QCheckBox::clicked, this,
                [this, field](bool on) { run([&] { logic_.setYearField(field, dbf::Value::logical(on)); }); });
        add({b, c, [this, b, field] { b->setChecked(logic_.yearField(field).asLogical()); },
             [b](bool locked) {
                 b->setEnabled(!locked);
                 paintLocked(b, locked);
             }});
        return b;
    };

    // Basic pupil data
    auto *gbPupil = new QGroupBox(tr("Basic pupil data"), this);
    auto *pf = new QGridLayout(gbPupil);
    // Each label and its control take two grid columns: pair 0 uses columns 0 and 1, pair 1 uses
    // columns 2 and 3.
    auto row = [](QGridLayout *g, int r, int c, const QString &label, QWidget *w) {
        g->addWidget(new QLabel(label), r, c * 2);
        g->addWidget(w, r, c * 2 + 1);
    };
    row(pf, 0, 0, tr("Surname"), lineEdit(gbPupil, "edSurname", C::Surname, true, "SURNAME", true));
    row(pf, 0, 1, tr("Forename"), lineEdit(gbPupil, "edForename", C::Forename, true, "FORENAME", false));
    row(pf, 1, 0, tr("UPN"), lineEdit(gbPupil, "edUpn", C::Upn, true, "UPN", true));
    row(pf, 1, 1, tr("Former UPN"), lineEdit(gbPupil, "edFormerUpn", C::FormerUpn, true, "FORMER_UPN", true));
    row(pf, 2, 0, tr("Admission no."), lineEdit(gbPupil, "edAdno", C::Adno, true, "ADNO", true));
    row(pf, 2, 1, tr("Gender"), combo(gbPupil, "cbSex", C::Sex, true, "SEX", {{"Male", "M"}, {"Female", "F"}}));
    row(pf, 3, 0, tr("Date of birth"), date(gbPupil, "dtpDob", C::Dob, "DOB"));
    auto *doa = date(gbPupil, "dtpDoa", C::Doa, "DOA");
    doa->setToolTip(tr("Pupil's date of arrival (cannot be future-dated)"));
    row(pf, 3, 1, tr("Date of arrival"), doa);
    auto *dol = date(gbPupil, "dtpDol", C::Dol, "DOL");
    dol->setToolTip(tr("Pupil's date of leaving (cannot be future-dated)"));
    row(pf, 4, 0, tr("Date of leaving"), dol);
    row(pf, 4, 1, tr("First language"),
        combo(gbPupil, "cbFirstLang", C::FirstLang, true, "FIRST_LANG",
              pairs(parts.lookups.LanguageComboItems, '\t', false)));
    row(pf, 5, 0, tr("Ethnicity"),
        combo(gbPupil, "cbEthnicity", C::Ethnicity, true, "ETHNICITY",
              pairs(parts.lookups.EthnicityComboItems, '\t', false)));
    layout->addWidget(gbPupil);

    // The current year
    gbYear_ = new QGroupBox(this);
    auto *yearLayout = new QVBoxLayout(gbYear_);
    auto *gbInfo = new QGroupBox(qt::toQString(captions[0]), gbYear_);
    auto *yf = new QGridLayout(gbInfo);
    row(yf, 0, 0, tr("Class"), combo(gbInfo, "cbClass", C::Class, false, "CLASS", plain(parts.lookups.ClassCodeList)));
    sbCreateClass_ = new QPushButton(tr("New class..."), gbInfo);
    sbCreateClass_->setObjectName(QStringLiteral("sbCreateClass"));
    sbCreateClass_->setToolTip(tr("Create a new class (registration group) code"));
    // Row 0 has no second pair, so the button takes the column where its label would stand.
    yf->addWidget(sbCreateClass_, 0, 2);
    connect(sbCreateClass_, &QPushButton::clicked, this, [this, newClass] {
        // An empty function or an empty code, as when the user gives up, leaves the class as it
        // was.
        if (!newClass) return;
        const std::string code = newClass();
        if (code.empty()) return;
        auto *cb = findChild<QComboBox *>(QStringLiteral("cbClass"));
        // The code has to be in the list before the logic takes it: run ends in render, which
        // looks up the stored class and would show blank for an unknown one. A code already listed
        // is not added twice.
        if (cb->findData(qt::toQString(code)) < 0) cb->addItem(qt::toQString(code), qt::toQString(code));
        cb->setMaxVisibleItems(cb->count());
        run([&] { logic_.newClass(code); });
    });
    auto *ncYear = new QComboBox(gbInfo);
    ncYear->setObjectName(QStringLiteral("cbNcYear"));
    // Only the shown half of each pair is used, since setNcYear and ncYear deal in the shown text.
    // That is why this combo has its own binding instead of using the builder.
    for (const auto &[shown, stored] : pairs(parts.lookups.NcYearComboItems, '\t', false))
        ncYear->addItem(qt::toQString(shown));
    connect(ncYear, &QComboBox::activated, this,
            [this, ncYear](int i) { run([&] { logic_.setNcYear(ncYear->itemText(i).toStdString()); }); });
    add({ncYear, C::NcYear,
         [this, ncYear] { ncYear->setCurrentIndex(ncYear->findText(qt::toQString(logic_.ncYear()))); },
         [ncYear](bool locked) {
             ncYear->setEnabled(!locked);
             paintLocked(ncYear, locked);
         }});
    row(yf, 1, 0, tr("NC year"), ncYear);
    // Has no binding, because it is never edited: render fills it from the logic directly.
    edYear_ = new QLineEdit(gbInfo);
    edYear_->setObjectName(QStringLiteral("edYear"));
    edYear_->setReadOnly(true);
    paintLocked(edYear_, true);
    row(yf, 1, 1, tr("Chronological year"), edYear_);
    yf->addWidget(check(gbInfo, "chkFsm", tr("Pupil entitled to Free School Meals"), C::Fsm, "FSM"), 2, 0, 1, 2);
    yf->addWidget(check(gbInfo, "chkLookedAfter", tr("Pupil is in Local Authority care"), C::InCare, "IN_CARE"), 2, 2,
                  1, 2);
    const auto &premium = parts.lookups.PupilPremiumTypes;
    if (!premium.empty()) {
        auto *gbPremium =
            new QGroupBox(qt::toQString("Pupil eligible in " + parts.years.academicYearText() + " for:"), gbInfo);
        auto *pl = new QHBoxLayout(gbPremium);
        // At most four types are shown. For k = 0 the box is chkPupilPremium1 with control
        // Premium1 and field PUPPREM1, so Premium1 and the three after it must stay consecutive in
        // the enum. Without any type the group is not made.
        for (std::size_t k = 0; k < premium.size() && k < 4; ++k) {
            const std::string name = "chkPupilPremium" + std::to_string(k + 1);
            pl->addWidget(check(gbPremium, name.c_str(), qt::toQString(premium[k]),
                                static_cast<C>(static_cast<int>(C::Premium1) + static_cast<int>(k)),
                                "PUPPREM" + std::to_string(k + 1)));
        }
        yf->addWidget(gbPremium, 3, 0, 1, 4);
    }
    yearLayout->addWidget(gbInfo);

    auto *gbSen = new QGroupBox(qt::toQString(captions[2]), gbYear_);
    auto *sf = new QGridLayout(gbSen);
    // This list is written code first, unlike the tab-separated ones, so the name after '=' is
    // shown and the code before it is stored.
    row(sf, 0, 0, tr("SEN status"),
        combo(gbSen, "cbSenStatus", C::SenStatus, false, "SEN_STATUS", pairs(parts.lookups.SenStatusNames, '=', true)));
    row(sf, 0, 1, tr("Provision"),
        combo(gbSen, "cbProvision", C::Provision, false, "PROVISION", plain(logic.provisionItems())));
    auto *gbNeeds = new QGroupBox(tr("TARLO needs data for comparative analysis"), gbSen);
    auto *nf = new QGridLayout(gbNeeds);
    row(nf, 0, 0, tr("Learning difficulty"),
        combo(gbNeeds, "cbLearnDiff", C::LearnDiff, false, "LEARN_DIFF", plain(parts.lookups.LearningDifficultyCodes)));
    row(nf, 1, 0, tr("Other need 1"),
        combo(gbNeeds, "cbOtherNeed1", C::OtherNeed1, false, "OTHERNEED1", plain(parts.aspects.OtherNeedCodes)));
    row(nf, 2, 0, tr("Other need 2"),
        combo(gbNeeds, "cbOtherNeed2", C::OtherNeed2, false, "OTHERNEED2", plain(parts.aspects.OtherNeedCodes)));
    sf->addWidget(gbNeeds, 1, 0, 1, 2);
    auto *gbPlasc = new QGroupBox(tr("PLASC (School Census) needs data"), gbSen);
    auto *plf = new QGridLayout(gbPlasc);
    for (int k = 1; k <= 3; ++k) {
        const std::string name = "cbPlascNeed" + std::to_string(k);
        // For k = 2 this gives row 1, cbPlascNeed2, control PlascNeed2 and field PLASCNEED2; the
        // three enum values have to stay consecutive.
        row(plf, k - 1, 0, tr("Need %1").arg(k),
            combo(gbPlasc, name.c_str(), static_cast<C>(static_cast<int>(C::PlascNeed1) + k - 1), false,
                  "PLASCNEED" + std::to_string(k), plain(parts.lookups.NeedCodes)));
    }
    sf->addWidget(gbPlasc, 1, 2, 1, 2);
    yearLayout->addWidget(gbSen);
    layout->addWidget(gbYear_);
    // The group is hidden and not left out: its bindings still run at each render, so the logic
    // must answer for the year's fields even then.
    gbYear_->setVisible(logic.currentYearVisible());

    // Bottom: navigator, Save, Abandon, Close
    auto *bottom = new QHBoxLayout;
    // The move goes through run, so the controls are filled from the record the logic then stands
    // on.
    navigator_ = makeRecordNavigator(this, [this](PagingKey key) { run([&] { logic_.move(key); }); });
    navigator_->setVisible(logic.navigatorVisible());
    bottom->addWidget(navigator_);
    bottom->addStretch(1);
    btSave_ = new QPushButton(tr("Save"), this);
    btSave_->setObjectName(QStringLiteral("btSave"));
    sbAbandon_ = new QPushButton(tr("Abandon"), this);
    sbAbandon_->setObjectName(QStringLiteral("sbAbandon"));
    const bool adding = logic.mode() == BasicDataMode::Add;
    btSave_->setToolTip(adding ? tr("Save new pupil record") : tr("Save changes"));
    sbAbandon_->setToolTip(adding ? tr("Abandon new pupil record") : tr("Abandon changes"));
    bbClose_ = new QPushButton(tr("Close"), this);
    bbClose_->setObjectName(QStringLiteral("bbClose"));
    bbClose_->setToolTip(tr("Close this form"));
    for (QPushButton *b : {btSave_, sbAbandon_, bbClose_}) {
        // Push buttons in a dialog are auto-default unless told otherwise, and the one with the
        // focus would take Return.
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    // Return saves (or closes where there is nothing to save); no other button takes it.
    sbCreateClass_->setAutoDefault(false);
    (logic.saveVisible() ? btSave_ : bbClose_)->setDefault(true);
    btSave_->setVisible(logic.saveVisible());
    sbAbandon_->setVisible(logic.saveVisible());
    bbClose_->setVisible(logic.closeVisible());
    // Shown only where the logic allows it and the caller has given a way to make a class.
    sbCreateClass_->setVisible(logic.newClassVisible() && newClass);
    layout->addLayout(bottom);
    connect(btSave_, &QPushButton::clicked, this, [this] {
        // A date still being typed is taken first; nothing is saved while a date box holds a
        // date it refused: the user types it again.
        // A tip alone would vanish as the focus goes back to the box, so the reason is a message.
        if (components::DateBox *d = components::DateBox::commitAll(this)) {
            ui_.inform(ui::MessageKind::Error, d->refusal().toStdString());
            d->setFocus(Qt::OtherFocusReason);
            d->selectAll();
            return;
        }
        // If saving throws, o keeps Stay: run shows the message and the dialog remains open with
        // the data. Abandon below works the same way.
        BasicDataOutcome o = BasicDataOutcome::Stay;
        run([&] { o = logic_.saveButton(); });
        outcome(o);
    });
    connect(sbAbandon_, &QPushButton::clicked, this, [this] {
        BasicDataOutcome o = BasicDataOutcome::Stay;
        run([&] { o = logic_.abandon(); });
        outcome(o);
    });
    connect(bbClose_, &QPushButton::clicked, this, [this] { reject(); });

    // Fills and locks the controls for the first time, before any of them gets the focus.
    render();
    if (QWidget *first = control(logic.mode() == BasicDataMode::EditUpn ? "edUpn" : "edSurname")) first->setFocus();
}

// Defined here because the list of bindings can only be destroyed where Binding is a complete
// type.
TfmBasicData::~TfmBasicData() = default;

// Carries out one step of the user's against the logic. An exception becomes a message and does
// not reach Qt's event loop. Rendering follows in both cases, so a refused value is replaced by
// what the logic still holds. A caller wanting a result must preset its variable to the answer
// that fits a failure.
void TfmBasicData::run(const std::function<void()> &step) {
    try {
        step();
    } catch (const std::exception &e) {
        ui_.inform(ui::MessageKind::Error, userMessage(e));
    }
    render();
}

void TfmBasicData::render() {
    // Filling a control can lead back here through a handler; the inner call returns and the outer
    // one finishes the work.
    if (rendering_) return;
    rendering_ = true;
    for (const Binding &b : bindings_) {
        const QSignalBlocker quiet(b.widget);
        b.show();
        b.lock(logic_.readOnly(b.control));
    }
    edYear_->setText(qt::toQString(logic_.chronologicalYear()));
    sbCreateClass_->setEnabled(!logic_.readOnly(BasicDataControl::NewClass));
    const bool pending = logic_.pending();
    // A new record can be saved or abandoned from the start, while an existing one needs a pending
    // change first. With nothing pending in Add mode both buttons are therefore enabled, and so is
    // Close.
    const bool startsDisabled = logic_.mode() != BasicDataMode::Add;
    btSave_->setEnabled(pending || !startsDisabled);
    sbAbandon_->setEnabled(pending || !startsDisabled);
    bbClose_->setEnabled(!pending);
    rendering_ = false;
}

// Save and Abandon have already settled what happens to the data, so the base class's reject is
// called directly, without asking closeQuery a second time.
void TfmBasicData::outcome(BasicDataOutcome o) {
    if (o == BasicDataOutcome::Stay) return;
    closing_ = true;
    if (o == BasicDataOutcome::CloseOk)
        accept();
    else
        QDialog::reject();
}

// The Close button and Escape both come here. may starts as false, so a closeQuery that throws
// keeps the dialog open.
void TfmBasicData::reject() {
    bool may = false;
    run([&] { may = logic_.closeQuery(); });
    if (may) {
        closing_ = true;
        QDialog::reject();
    }
}

// Closing by the window frame asks the logic as reject does, but answers through the event. Once
// closing_ is set the question has been answered, and a later close event is accepted without
// asking again.
void TfmBasicData::closeEvent(QCloseEvent *event) {
    if (closing_) {
        event->accept();
        return;
    }
    bool may = false;
    run([&] { may = logic_.closeQuery(); });
    if (may)
        event->accept();
    else
        event->ignore();
}

}  // namespace tarlo::pupils
