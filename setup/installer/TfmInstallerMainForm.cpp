/*
 * Builds the wizard's window and keeps it in step with the logic object, which holds the choices
 * and decides what each page may do. User actions travel one way, from widget signals to a method
 * of logic_; the result comes back through refresh, which rewrites the widgets from the logic's
 * current values. The signals connected are raised by user actions and not by the setters refresh
 * uses, so a refresh does not feed back into the logic. The pages sit in a stack whose order must
 * match the logic's Page values. The remaining methods are services such as printing, starting a
 * program and reporting progress.
 */
#include "setup/common/QtWizardHeading.h"
#include "setup/installer/TfmInstallerMainForm.h"

#include <algorithm>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

#include "platform/qt/QtText.h"
#include "platform/qt/QtFileNameLabel.h"

namespace tarlo::setup {

namespace {

using qt::toQString;

QLabel *wrapped(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// Texts from the Qt-free code break lines with "\r"; labels need "\n".
QString lines(const std::string &text) {
    QString s = toQString(text);
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

// The page's index is its place in the sequence of calls, and refresh selects pages by that index.
// A new page must therefore be built at the position its Page value has. The caller's layout
// pointer is moved on to the new page, so later additions land there.
QWidget *page(QStackedWidget *pages, QVBoxLayout *&layout) {
    auto *w = new QWidget(pages);
    layout = new QVBoxLayout(w);
    pages->addWidget(w);
    return w;
}

// Membership of the group makes the buttons exclusive. Each page passes a group of its own, so a
// choice on one page does not disturb another.
QRadioButton *radio(const QString &text, const char *name, QWidget *parent, QButtonGroup *group) {
    auto *r = new QRadioButton(text, parent);
    r->setObjectName(QLatin1String(name));
    group->addButton(r);
    return r;
}

// Sets a button from the stored choice and does nothing when it already agrees. If the choice
// moves from Main to Guest, refresh first unchecks Main with exclusivity off, then checks Guest.
// If no choice is stored, each button is unchecked in turn, which an exclusive group would
// otherwise refuse for the one that is checked.
void setChecked(QAbstractButton *b, bool on) {
    if (!b || b->isChecked() == on) return;
    // Unchecking an exclusive group's button needs the group's exclusivity off for a moment.
    QButtonGroup *group = b->group();
    if (group && !on) group->setExclusive(false);
    b->setChecked(on);
    if (group && !on) group->setExclusive(true);
}

}  // namespace

// The logic receives this form as the view it reports to, at a point where no widget exists yet.
// The body therefore builds all the widgets first and starts the logic at the very end.
TfmInstallerMainForm::TfmInstallerMainForm(InstallerState &state, const InstallerEnvironment &env,
                                           const InstallerTables &tables, ui::UserInterface &ui,
                                           const QString &licenceHtml, QWidget *parent)
    : QDialog(parent), logic_(state, env, tables, ui, desktop_, *this) {
    setObjectName(QStringLiteral("TfmInstallerMainForm"));
    setWindowTitle(tr("TARLO Installer Wizard"));
    setFixedSize(600, 500);

    const WizardHeading heading = makeWizardHeading(this);
    QFrame *head = heading.panel;
    lblHeading_ = heading.heading;
    lblIntro_ = heading.intro;

    pages_ = new QStackedWidget(this);
    // Points at the layout of the page being built; page() replaces it at the start of each page.
    QVBoxLayout *l = nullptr;

    // 0 tsFirst
    QWidget *p = page(pages_, l);
    l->addWidget(
        wrapped(tr("Please select the type of installation you require, using the notes below to guide you"), p));
    auto *newRow = new QHBoxLayout;
    // Kept as a member too, because refresh gives this button the focus on the first page.
    auto *btNew = btNewInstall_ = new QPushButton(tr("New Install"), p);
    btNew->setObjectName(QStringLiteral("btNewInstall"));
    newRow->addWidget(btNew, 0, Qt::AlignTop);
    newRow->addWidget(wrapped(lines(logic_.newInstallDescription()), p), 1);
    l->addLayout(newRow);
    auto *upRow = new QHBoxLayout;
    // Button and label are both members because refresh hides them together when there is no
    // upgrade to offer.
    btUpgrade_ = new QPushButton(tr("Upgrade"), p);
    btUpgrade_->setObjectName(QStringLiteral("btUpgrade"));
    upRow->addWidget(btUpgrade_, 0, Qt::AlignTop);
    lblUpgrade_ = wrapped(tr("Select 'Upgrade' to open your web browser to view guidance on updating TARLO"), p);
    upRow->addWidget(lblUpgrade_, 1);
    l->addLayout(upRow);
    l->addStretch();
    connect(btNew, &QPushButton::clicked, this, [this] { logic_.btNewInstallClick(); });
    connect(btUpgrade_, &QPushButton::clicked, this, [this] { logic_.btUpgradeClick(); });

    // 1 tsInfo
    p = page(pages_, l);
    l->addWidget(wrapped(tr("Prior to installing TARLO, please read the TARLO pre-installation information document "
                            "carefully, which provides information about TARLO, recommendations for installation of "
                            "TARLO, the privileges required to install and run TARLO and other useful information."),
                         p));
    auto *preLink =
        new QPushButton(tr("Click here to display TARLO's pre-installation information in your browser"), p);
    preLink->setObjectName(QStringLiteral("btPreInfo"));
    // Flat, so that it reads as a link within the text while still being reachable from the
    // keyboard.
    preLink->setFlat(true);
    l->addWidget(preLink, 0, Qt::AlignLeft);
    chkInfo_ = new QCheckBox(tr("I have read the pre-installation information and have the privileges necessary to "
                                "install TARLO"),
                             p);
    chkInfo_->setObjectName(QStringLiteral("chkInfo"));
    l->addWidget(chkInfo_);
    l->addStretch();
    // The argument picks the document: false for the pre-installation information, true for the
    // post-installation one on the last page.
    connect(preLink, &QPushButton::clicked, this, [this] { logic_.DocumentButtonClick(false); });
    // clicked carries the state after the click, so the logic receives the new value and need not
    // ask the box.
    connect(chkInfo_, &QCheckBox::clicked, this, [this](bool on) { logic_.chkInfoClick(on); });

    // 2 tsLaNum
    p = page(pages_, l);
    l->addWidget(wrapped(tr("If you are a Local-Authority maintained school, please enter your 3-digit Local "
                            "Authority number"),
                         p));
    l->addWidget(wrapped(tr("If you are an independent or non-maintained school, please enter your 3-character "
                            "TARLO customer code"),
                         p));
    auto *grid = new QGridLayout;
    edLaNum_ = new QLineEdit(p);
    edLaNum_->setObjectName(QStringLiteral("edLaNum"));
    edLaNum_->setMaxLength(3);
    // The pattern accepts zero to three characters, so a partly typed code such as "8" or "A1" is
    // allowed while the user is still typing. Whether the code is known is left to the logic,
    // which is told of each edit.
    edLaNum_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9]{0,3}")), edLaNum_));
    lblLaName_ = new QLabel(p);
    lblLaName_->setObjectName(QStringLiteral("lblLaName"));
    grid->addWidget(new QLabel(tr("LA Number or Customer code"), p), 0, 0);
    grid->addWidget(edLaNum_, 0, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(tr("Local Authority or Customer name"), p), 1, 0);
    grid->addWidget(lblLaName_, 1, 1);
    grid->setColumnStretch(1, 1);
    l->addLayout(grid);
    l->addStretch();
    // textEdited fires for the user's typing but not for setText, so refresh can write to the box
    // without calling the logic again.
    connect(edLaNum_, &QLineEdit::textEdited, this,
            [this](const QString &t) { logic_.edLaNumChange(t.toStdString()); });

    // 3 tsType
    p = page(pages_, l);
    l->addWidget(wrapped(tr("Please select the type of TARLO module you wish to install"), p));
    auto *modules = new QButtonGroup(p);
    rbSchoolModule_ = radio(tr("School module - allows recording and analysis of results for a single school"),
                            "rbSchoolModule", p, modules);
    // Created without a caption, because the wording comes from the logic and refresh fills it in.
    rbLaModule_ = radio({}, "rbLaModule", p, modules);
    l->addWidget(rbSchoolModule_);
    l->addWidget(rbLaModule_);
    l->addStretch();
    connect(rbSchoolModule_, &QAbstractButton::clicked, this,
            [this] { logic_.InstallTypeRadiobuttonClick(Module::School); });
    connect(rbLaModule_, &QAbstractButton::clicked, this, [this] { logic_.InstallTypeRadiobuttonClick(Module::La); });

    // 4 tsSchl
    p = page(pages_, l);
    l->addWidget(
        wrapped(tr("Please enter your school's 7-digit DfE number; only numeric characters will be accepted"), p));
    grid = new QGridLayout;
    edSchoolNum_ = new QLineEdit(p);
    edSchoolNum_->setObjectName(QStringLiteral("edSchoolNum"));
    edSchoolNum_->setMaxLength(7);
    // Keeps out anything but digits, up to seven; shorter numbers pass here because the validator
    // also sees the number while it is being typed.
    edSchoolNum_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,7}")), edSchoolNum_));
    lblSchoolName_ = new QLabel(p);
    lblSchoolName_->setObjectName(QStringLiteral("lblSchoolName"));
    lblSchoolType_ = new QLabel(p);
    lblSchoolType_->setObjectName(QStringLiteral("lblSchoolType"));
    grid->addWidget(new QLabel(tr("School number"), p), 0, 0);
    grid->addWidget(edSchoolNum_, 0, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(tr("School name"), p), 1, 0);
    grid->addWidget(lblSchoolName_, 1, 1);
    grid->addWidget(new QLabel(tr("School type"), p), 2, 0);
    grid->addWidget(lblSchoolType_, 2, 1);
    grid->setColumnStretch(1, 1);
    l->addLayout(grid);
    l->addStretch();
    connect(edSchoolNum_, &QLineEdit::textEdited, this,
            [this](const QString &t) { logic_.edSchoolNumChange(t.toStdString()); });

    // 5 tsSys
    p = page(pages_, l);
    l->addWidget(wrapped(tr("Please select the type of TARLO system you wish to create"), p));
    auto *types = new QButtonGroup(p);
    rbMain_ = radio(tr("Main installation of TARLO - allows all data entry operations"), "rbMain", p, types);
    l->addWidget(rbMain_);
    l->addWidget(wrapped(tr("Your Main installation is your definitive record of assessment data in TARLO and you must "
                            "have one, and only one, Main installation of TARLO.  A Main installation allows all data "
                            "entry operations; access to features is managed via assignment of roles to users.  TARLO "
                            "assessment data created in the Main installation of TARLO can be transferred to "
                            "Classroom or Guest installations. "),
                         p));
    rbClassroom_ =
        radio(tr("Classroom installation of TARLO - assessment data cannot be edited"), "rbClassroom", p, types);
    l->addWidget(rbClassroom_);
    // Held as a member so that it can be hidden along with its radio button; the notes for Main
    // and Guest stay visible and need no member.
    lblClassroom_ = wrapped(tr("A Classroom installation allows TARLO assessment data transferred from a Main "
                               "installation to be viewed and reported on, but not changed, and allows evidence "
                               "supporting assessments to be viewed and maintained; access to features is managed via "
                               "assignment of roles to users"),
                            p);
    l->addWidget(lblClassroom_);
    rbGuest_ = radio(tr("Guest installation of TARLO - all data is read-only"), "rbGuest", p, types);
    l->addWidget(rbGuest_);
    l->addWidget(wrapped(tr("A Guest installation allows TARLO assessment data transferred from a Main installation to "
                            "be viewed and reported on, but not changed."),
                         p));
    l->addStretch();
    connect(rbMain_, &QAbstractButton::clicked, this, [this] { logic_.SystemTypeRadiobuttonClick(SystemType::Main); });
    connect(rbClassroom_, &QAbstractButton::clicked, this,
            [this] { logic_.SystemTypeRadiobuttonClick(SystemType::Classroom); });
    connect(rbGuest_, &QAbstractButton::clicked, this,
            [this] { logic_.SystemTypeRadiobuttonClick(SystemType::Guest); });

    // 6 tsMis
    p = page(pages_, l);
    l->addWidget(wrapped(tr("Please identify the type of Management Information System (MIS) used by the school"), p));
    // Another group, separate from those for module and system type, so that one button from each
    // can be checked at the same time.
    auto *mis = new QButtonGroup(p);
    rbSimsUser_ = radio(tr("This school uses SIMS .net"), "rbSimsUser", p, mis);
    l->addWidget(rbSimsUser_);
    l->addWidget(wrapped(tr("Pupil data for use in TARLO is exported by running a report in SIMS .net; the necessary "
                            "Report Definition file is supplied and must be imported into SIMS .net. before use.  "
                            "Pupil data in TARLO can be imported or refreshed from this file."),
                         p));
    rbXmlUser_ = radio(tr("This school uses a MIS other than SIMS .net"), "rbXmlUser", p, mis);
    l->addWidget(rbXmlUser_);
    l->addWidget(wrapped(tr("Pupil data for use in TARLO is exported from the school MIS by creation of a Common "
                            "Transfer File.  Pupil data in TARLO can be imported or refreshed from this file. "),
                         p));
    rbManualUser_ = radio(tr("This school does not use a MIS"), "rbManualUser", p, mis);
    l->addWidget(rbManualUser_);
    l->addWidget(wrapped(tr("Pupil data for use in TARLO can be imported from CSV file, or maintained manually in "
                            "TARLO; the specification for import and refresh of pupil data in TARLO from CSV file is "
                            "available in TARLO by running the menu option Help | Reference | CSV pupil data "
                            "specification for TARLO"),
                         p));
    l->addStretch();
    connect(rbSimsUser_, &QAbstractButton::clicked, this, [this] { logic_.MisTypeRadiobuttonClick(MisType::Sims); });
    connect(rbXmlUser_, &QAbstractButton::clicked, this, [this] { logic_.MisTypeRadiobuttonClick(MisType::Xml); });
    connect(rbManualUser_, &QAbstractButton::clicked, this,
            [this] { logic_.MisTypeRadiobuttonClick(MisType::Manual); });

    // 7 tsYear
    p = page(pages_, l);
    // Created empty; refresh supplies this text and the note below from the logic.
    lblYearText_ = wrapped({}, p);
    l->addWidget(lblYearText_);
    auto *yearRow = new QHBoxLayout;
    yearRow->addWidget(new QLabel(tr("Install as TARLO "), p));
    cbSystemYear_ = new QComboBox(p);
    cbSystemYear_->setObjectName(QStringLiteral("cbSystemYear"));
    // The list is filled once, here, and refresh merely selects in it. The list of earliest years
    // on the next page is different: refresh refills it when it changes.
    for (const std::string &y : logic_.systemYears()) cbSystemYear_->addItem(toQString(y));
    // A combo box selects its first item as soon as one is added. Clearing that keeps the page
    // from showing a year the user has not chosen.
    cbSystemYear_->setCurrentIndex(-1);
    yearRow->addWidget(cbSystemYear_);
    yearRow->addStretch();
    l->addLayout(yearRow);
    lblYearNote_ = wrapped({}, p);
    l->addWidget(lblYearNote_);
    l->addStretch();
    // activated is raised when the user picks an item, not when refresh sets the index. It also
    // fires when the same item is picked again.
    connect(cbSystemYear_, &QComboBox::activated, this,
            [this](int i) { logic_.cbSystemYearChange(cbSystemYear_->itemText(i).toStdString()); });

    // 8 tsHist
    p = page(pages_, l);
    l->addWidget(wrapped(tr("Please identify the earliest year for which you wish to display summer term assessment "
                            "results in TARLO"),
                         p));
    auto *histRow = new QHBoxLayout;
    histRow->addWidget(new QLabel(tr("Earliest year to display"), p));
    // Left empty here; the years on offer come from the logic and are put in by refresh.
    cbLowHistYear_ = new QComboBox(p);
    cbLowHistYear_->setObjectName(QStringLiteral("cbLowHistYear"));
    histRow->addWidget(cbLowHistYear_);
    histRow->addStretch();
    l->addLayout(histRow);
    l->addWidget(wrapped(tr("Note: the earliest year displayed in TARLO can be changed within TARLO by users with "
                            "appropriate privileges via the menu option 'Options | TARLO configuration options'"),
                         p));
    l->addStretch();
    connect(cbLowHistYear_, &QComboBox::activated, this,
            [this](int i) { logic_.cbLowHistYearChange(cbLowHistYear_->itemText(i).toStdString()); });

    // 9 tsDirs
    p = page(pages_, l);
    l->addWidget(wrapped(tr("Please select the directories where your TARLO application and database files should be "
                            "installed"),
                         p));
    // Builds one folder row and stores its four widgets in the members passed by reference. The
    // name is worked into the object names: "App" gives lblAppDir, edAppDir, btAppBrowse and
    // btAppDir. The row goes into whatever layout l points at, so it must be called while this
    // page is the current one.
    auto folderRow = [&](const QString &caption, QLabel *&label, QLineEdit *&edit, QPushButton *&browse,
                         QPushButton *&button, const char *name) {
        l->addWidget(wrapped(caption, p));
        auto *row = new QHBoxLayout;
        label = new QLabel(p);
        label->setObjectName(QStringLiteral("lbl%1Dir").arg(QLatin1String(name)));
        label->setMinimumWidth(306);
        edit = new QLineEdit(p);
        edit->setObjectName(QStringLiteral("ed%1Dir").arg(QLatin1String(name)));
        browse = new QPushButton(QStringLiteral("..."), p);
        browse->setObjectName(QStringLiteral("bt%1Browse").arg(QLatin1String(name)));
        browse->setFixedWidth(30);
        button = new QPushButton(p);
        button->setObjectName(QStringLiteral("bt%1Dir").arg(QLatin1String(name)));
        row->addWidget(label, 1);
        // The edit box has the same stretch as the label because the two take turns in one place:
        // refresh shows the label, or the box while the row is being edited.
        row->addWidget(edit, 1);
        row->addWidget(browse);
        row->addWidget(button);
        l->addLayout(row);
    };
    folderRow(tr("TARLO application files will be installed in the 'TARLOApp' folder beneath:"), lblAppDir_, edAppDir_,
              btAppBrowse_, btAppDir_, "App");
    folderRow(tr("TARLO data files will be installed in the 'TARLOData' folder beneath:"), lblDataDir_, edDataDir_,
              btDataBrowse_, btDataDir_, "Data");
    l->addStretch();
    // Both boxes report to the same editor text. That works because one row at most is being
    // edited, and the box of the other row is hidden.
    for (QLineEdit *e : {edAppDir_, edDataDir_})
        connect(e, &QLineEdit::textEdited, this, [this](const QString &t) { logic_.setEditorText(t.toStdString()); });
    connect(btAppDir_, &QPushButton::clicked, this, [this] { logic_.btAppDirClick(); });
    connect(btDataDir_, &QPushButton::clicked, this, [this] { logic_.btDataDirClick(); });
    connect(edAppDir_, &QLineEdit::returnPressed, this, [this] { logic_.btAppDirClick(); });
    connect(edDataDir_, &QLineEdit::returnPressed, this, [this] { logic_.btDataDirClick(); });
    connect(btAppBrowse_, &QPushButton::clicked, this, [this] { browse(InstallerMainForm::FolderRow::App); });
    connect(btDataBrowse_, &QPushButton::clicked, this, [this] { browse(InstallerMainForm::FolderRow::Data); });

    // 10 tsLic
    p = page(pages_, l);
    l->addWidget(new QLabel(tr("Please read the following licence carefully"), p));
    licence_ = new QTextBrowser(p);
    licence_->setObjectName(QStringLiteral("reLicence"));
    // This document is also the one printLicence prints, so the printed text is the text shown
    // here.
    licence_->setHtml(licenceHtml);
    // Tab moves on to the agreement box instead of being taken by the text.
    licence_->setTabChangesFocus(true);
    l->addWidget(licence_, 1);
    auto *licRow = new QHBoxLayout;
    chkLicence_ = new QCheckBox(tr("I agree to the terms in the licence agreement"), p);
    chkLicence_->setObjectName(QStringLiteral("chkLicence"));
    auto *btPrint = new QPushButton(tr("Print"), p);
    btPrint->setObjectName(QStringLiteral("btLicencePrint"));
    licRow->addWidget(chkLicence_, 1);
    licRow->addWidget(btPrint);
    l->addLayout(licRow);
    connect(chkLicence_, &QCheckBox::clicked, this, [this](bool on) { logic_.chkLicenceClick(on); });
    connect(btPrint, &QPushButton::clicked, this, [this] { logic_.btLicencePrintClick(); });

    // 11 tsConfirm
    p = page(pages_, l);
    l->addWidget(wrapped(tr("Please review the setup information carefully; press 'Back' to make any changes, or "
                            "'Install' to proceed"),
                         p));
    // An empty container at this point; refresh fills it with rows when the confirmation page is
    // shown.
    summary_ = new QWidget(p);
    summaryLayout_ = new QFormLayout(summary_);
    summaryLayout_->setVerticalSpacing(7);
    l->addWidget(summary_);
    l->addStretch();

    // 12 tsInstall
    p = page(pages_, l);
    l->addWidget(new QLabel(tr("TARLO is being installed - please wait..."), p));
    l->addStretch();
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(new QLabel(tr("Status:"), p));
    lblStatus_ = new QLabel(p);
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));
    statusRow->addWidget(lblStatus_, 1);
    l->addLayout(statusRow);
    bar_ = new QProgressBar(p);
    // The range matches the clamp in setBar; change both together.
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    l->addWidget(bar_);
    l->addStretch();

    // 13 tsDone
    p = page(pages_, l);
    l->addWidget(wrapped(tr("Your TARLO installation has been created successfully"), p));
    l->addWidget(wrapped(tr("Prior to logging in to TARLO for the first time, we strongly recommend that you read the "
                            "TARLO post-installation information document carefully, which provides information about "
                            "making TARLO accessible to other users and other useful information, and that you print "
                            "and retain a copy of the documnet for future reference."),
                         p));
    auto *postLink =
        new QPushButton(tr("Click here to display TARLO's post-installation information in your browser"), p);
    postLink->setObjectName(QStringLiteral("btPostInfo"));
    postLink->setFlat(true);
    l->addWidget(postLink, 0, Qt::AlignLeft);
    // Has no caption until refresh sets the one the logic supplies.
    chkLaunchTarlo_ = new QCheckBox(p);
    chkLaunchTarlo_->setObjectName(QStringLiteral("chkLaunchTarlo"));
    l->addWidget(chkLaunchTarlo_);
    l->addStretch();
    connect(postLink, &QPushButton::clicked, this, [this] { logic_.DocumentButtonClick(true); });
    connect(chkLaunchTarlo_, &QCheckBox::clicked, this, [this](bool on) { logic_.chkLaunchTarloClick(on); });

    // Button panel.
    btBack_ = new QPushButton(tr("< Back "), this);
    btBack_->setObjectName(QStringLiteral("btBack"));
    // The caption is left out because it depends on the page; refresh takes it from nextCaption.
    btNext_ = new QPushButton(this);
    btNext_->setObjectName(QStringLiteral("btNext"));
    // Enter presses Next, provided the button is enabled and the focused widget does not use the
    // key itself.
    btNext_->setDefault(true);
    btCancel_ = new QPushButton(tr("Cancel"), this);
    btCancel_->setObjectName(QStringLiteral("btCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btBack_);
    buttons->addWidget(btNext_);
    buttons->addWidget(btCancel_);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(head);
    // The pages take the spare height, which keeps the button panel at the bottom edge whatever
    // page is shown.
    layout->addWidget(pages_, 1);
    layout->addWidget(line);
    layout->addLayout(buttons);
    connect(btBack_, &QPushButton::clicked, this, [this] { logic_.btBackClick(); });
    connect(btNext_, &QPushButton::clicked, this, [this] { logic_.btNextClick(); });
    connect(btCancel_, &QPushButton::clicked, this, [this] { logic_.btCancelClick(); });

    // Must stay last: the logic can call back into the form from here on, and refresh uses the
    // widgets of nearly every page without checking for null.
    logic_.FormCreate();
}

// Nothing to free by hand: the widgets have the form or one of its pages as ancestor, and Qt
// deletes children with their parent.
TfmInstallerMainForm::~TfmInstallerMainForm() = default;

// Rewrites the window from the logic's state and stores nothing back. It updates the widgets of
// hidden pages too, so a page is already correct when it comes up. A new widget that mirrors a
// choice needs its line here, or it will show an old value after the logic changes.
void TfmInstallerMainForm::refresh() {
    syncing_ = true;
    const InstallerMainForm::Page pg = logic_.page();
    const InstallerChoices &c = logic_.choices();
    lblHeading_->setText(toQString(InstallerMainForm::headingOf(pg)));
    lblIntro_->setText(toQString(InstallerMainForm::introductionOf(pg)));
    // The page value is used directly as the stack index, which is why the constructor's page
    // order and the enum must agree.
    pages_->setCurrentIndex(int(pg));
    btBack_->setVisible(logic_.backVisible());
    // Next follows the visibility of Back, so the two appear and disappear as a pair; whether each
    // can be pressed is decided separately below.
    btNext_->setVisible(logic_.backVisible());
    btBack_->setEnabled(logic_.backEnabled());
    btNext_->setEnabled(logic_.nextEnabled());
    btNext_->setText(toQString(logic_.nextCaption()));
    btCancel_->setEnabled(logic_.cancelEnabled());
    btUpgrade_->setVisible(logic_.upgradeVisible());
    lblUpgrade_->setVisible(logic_.upgradeVisible());

    chkInfo_->setChecked(c.infoRead);
    // Written when the texts differ and otherwise left alone, because setText moves the cursor to
    // the end. Without the test, someone correcting the first character of a code would be thrown
    // to the end after each key.
    if (edLaNum_->text().toStdString() != c.code) edLaNum_->setText(toQString(c.code));
    lblLaName_->setText(toQString(c.customerName));
    rbLaModule_->setText(toQString(logic_.laModuleCaption()));
    // Called for each button of the group, including those to be cleared, so that a choice
    // withdrawn by the logic leaves none checked.
    setChecked(rbSchoolModule_, c.module == Module::School);
    setChecked(rbLaModule_, c.module == Module::La);
    if (edSchoolNum_->text().toStdString() != c.schoolNumber) edSchoolNum_->setText(toQString(c.schoolNumber));
    lblSchoolName_->setText(toQString(c.schoolName));
    lblSchoolType_->setText(toQString(c.schoolType));
    rbClassroom_->setVisible(logic_.classroomVisible());
    lblClassroom_->setVisible(logic_.classroomVisible());
    setChecked(rbMain_, c.systemType == SystemType::Main);
    setChecked(rbClassroom_, c.systemType == SystemType::Classroom);
    setChecked(rbGuest_, c.systemType == SystemType::Guest);
    setChecked(rbSimsUser_, c.mis == MisType::Sims);
    setChecked(rbXmlUser_, c.mis == MisType::Xml);
    setChecked(rbManualUser_, c.mis == MisType::Manual);
    lblYearText_->setText(toQString(logic_.yearPageText()));
    lblYearNote_->setText(toQString(logic_.yearNote()));
    lblYearNote_->setVisible(logic_.yearNoteVisible());
    // findText gives -1 for a year that is not in the list, and index -1 shows the box without a
    // selection.
    cbSystemYear_->setCurrentIndex(cbSystemYear_->findText(toQString(c.systemYear)));
    QStringList years;
    for (const std::string &y : logic_.historicYears()) years << toQString(y);
    QStringList shown;
    for (int i = 0; i < cbLowHistYear_->count(); ++i) shown << cbLowHistYear_->itemText(i);
    // Refilled when the list really differs, so an ordinary refresh leaves the items in place.
    if (shown != years) {
        cbLowHistYear_->clear();
        cbLowHistYear_->addItems(years);
    }
    // Has to follow the refill: clearing drops the selection, and adding to an empty box selects
    // the first item. Setting the index here restores the stored year, or no selection when it is
    // not on offer.
    cbLowHistYear_->setCurrentIndex(cbLowHistYear_->findText(toQString(c.lowHistYear)));

    const InstallerState &s = logic_.state();
    const auto editing = logic_.editing();
    const bool editApp = editing == InstallerMainForm::FolderRow::App;
    const bool editData = editing == InstallerMainForm::FolderRow::Data;
    // Each row shows either its label or its box with the browse button, never both. With no row
    // being edited, both labels are visible.
    lblAppDir_->setVisible(!editApp);
    edAppDir_->setVisible(editApp);
    btAppBrowse_->setVisible(editApp);
    lblDataDir_->setVisible(!editData);
    edDataDir_->setVisible(editData);
    btDataBrowse_->setVisible(editData);
    // The hidden box is not updated, since the editor text belongs to the row being edited. The
    // comparison again protects the cursor position.
    if (editApp && edAppDir_->text().toStdString() != logic_.editorText())
        edAppDir_->setText(toQString(logic_.editorText()));
    if (editData && edDataDir_->text().toStdString() != logic_.editorText())
        edDataDir_->setText(toQString(logic_.editorText()));
    qt::showFileName(lblAppDir_, s.AppParent);
    qt::showFileName(lblDataDir_, s.DataParent);
    btAppDir_->setText(toQString(logic_.folderButtonCaption(InstallerMainForm::FolderRow::App)));
    btDataDir_->setText(toQString(logic_.folderButtonCaption(InstallerMainForm::FolderRow::Data)));
    btAppDir_->setEnabled(logic_.folderButtonEnabled(InstallerMainForm::FolderRow::App));
    btDataDir_->setEnabled(logic_.folderButtonEnabled(InstallerMainForm::FolderRow::Data));
    // The focus stays in the box while Next is disabled or hidden. When Next can be pressed, the
    // default case of the switch below moves the focus there.
    if (editApp) edAppDir_->setFocus();
    if (editData) edDataDir_->setFocus();

    chkLicence_->setChecked(c.licenceAccepted);
    chkLaunchTarlo_->setText(toQString(logic_.launchCaption()));
    chkLaunchTarlo_->setChecked(c.launchTarlo);

    // The rows are built afresh at each refresh of this page, so changes made after going back are
    // picked up. removeRow also deletes the row's widgets, so repeated visits do not pile up
    // labels.
    if (pg == InstallerMainForm::tsConfirm) {
        while (summaryLayout_->rowCount() > 0) summaryLayout_->removeRow(0);
        for (const auto &[heading, text] : logic_.ShowSetupSummary()) {
            auto *value = new QLabel(summary_);
            // The heading's wording decides: one containing "directory" in lower case is treated
            // as a folder. Rewording such a heading in the logic would make its path wrap like
            // ordinary text.
            const bool folder = heading.find("directory") != std::string::npos;
            // A path is shortened to fit a single line, so wrapping is switched off for it; other
            // values may run over several lines.
            value->setWordWrap(!folder);
            // A folder is shortened to the width the row will have once laid out.
            value->resize(360, value->sizeHint().height());
            summaryLayout_->addRow(toQString(heading), value);
            if (folder)
                qt::showFileName(value, text);
            else
                value->setText(toQString(text));
        }
    }
    // Puts the focus where the user is expected to act first. Focusing a radio button does not
    // check it, so no choice is made on the user's behalf.
    switch (pg) {
    case InstallerMainForm::tsFirst: btNewInstall_->setFocus(); break;
    case InstallerMainForm::tsInfo: chkInfo_->setFocus(); break;
    // School also gets the focus when no module has been chosen yet.
    case InstallerMainForm::tsType: (c.module == Module::La ? rbLaModule_ : rbSchoolModule_)->setFocus(); break;
    case InstallerMainForm::tsSys: rbMain_->setFocus(); break;
    case InstallerMainForm::tsMis: rbSimsUser_->setFocus(); break;
    case InstallerMainForm::tsLaNum: edLaNum_->setFocus(); break;
    case InstallerMainForm::tsSchl: edSchoolNum_->setFocus(); break;
    case InstallerMainForm::tsYear: cbSystemYear_->setFocus(); break;
    case InstallerMainForm::tsHist: cbLowHistYear_->setFocus(); break;
    // With the focus in the text, the arrow and page keys scroll the licence at once.
    case InstallerMainForm::tsLic: licence_->setFocus(); break;
    default:
        // Reached by the folder, confirmation, progress and final pages. The test keeps the focus
        // where it is when Next cannot be used.
        if (btNext_->isEnabled() && btNext_->isVisible()) btNext_->setFocus();
        break;
    }
    syncing_ = false;
}

// Handles pending events straight away so that the new text is painted even while a long step
// keeps the event loop from running.
void TfmInstallerMainForm::setStatus(const std::string &text) {
    lblStatus_->setText(toQString(text));
    processEvents();
}

// QProgressBar ignores a value outside its range and would stay where it was; clamped, a position
// of 104 shows as a full bar.
void TfmInstallerMainForm::setBar(int position) { bar_->setValue(std::clamp(position, 0, 100)); }

// Lets the window repaint during the installation while clicks and keys are held back. They stay
// queued until the normal event loop resumes, so no button handler can start in the middle of a
// step.
void TfmInstallerMainForm::processEvents() { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

// Goes directly to done, past the override of reject, so the question put by FormCloseQuery is not
// asked.
void TfmInstallerMainForm::closeWindow() { QDialog::done(QDialog::Accepted); }

// False means the user cancelled the printer dialog. True says that the document was passed to the
// printer, not that paper came out, since print reports nothing back.
bool TfmInstallerMainForm::printLicence(const std::string &jobTitle) {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return false;
    // The name must be set before printing begins, because it identifies the job in the print
    // queue.
    printer.setDocName(toQString(jobTitle));
    licence_->document()->print(&printer);
    return true;
}

// Started detached, so the program keeps running after the installer closes. It gets no arguments,
// and folder becomes its working directory; false means it could not be started.
bool TfmInstallerMainForm::startProgram(const std::string &program, const std::string &folder) {
    return QProcess::startDetached(toQString(program), {}, toQString(folder));
}

// Opens the folder dialog at the path now in the editor. The row affects the title alone, as the
// chosen folder goes to the logic's one editor text.
void TfmInstallerMainForm::browse(InstallerMainForm::FolderRow row) {
    const QString title =
        row == InstallerMainForm::FolderRow::App
            ? tr("Please select the directory where the folder for TARLO application files should be created")
            : tr("Please select the directory where the folder for TARLO data files should be created");
    const QString chosen = QFileDialog::getExistingDirectory(this, title, toQString(logic_.editorText()));
    // An empty result means the user cancelled, and the text entered so far is kept.
    if (!chosen.isEmpty()) logic_.browseChosen(chosen.toStdString());
}

void TfmInstallerMainForm::reject() {
    // Escape and the close box (QDialog's close event rejects) ask as Cancel does.
    if (logic_.closeApproved() || logic_.FormCloseQuery()) QDialog::reject();
}

}  // namespace tarlo::setup
