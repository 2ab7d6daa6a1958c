/*
 * Holds the logic of the installer's wizard, while drawing is left to InstallerView. Handlers for
 * clicks and edits store the user's answers in choices_ and the shared InstallerState, write log
 * entries, and end in PageControl1Change, which works out the buttons for the current page and
 * refreshes the view. Next and Back walk the page numbers and skip pages that pageShown rules out
 * for the chosen module and installation type. The two target folders must be checked before the
 * wizard leaves the folders page. Showing the install page runs the installation itself, and a
 * failure there rolls back and closes the window.
 */
#include "setup/installer/InstallerMainForm.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/desktop/DesktopOpener.h"
#include "core/ui/UserInterface.h"

namespace tarlo::setup {

namespace fs = std::filesystem;
using ui::Button;
using ui::MessageKind;

namespace {

// Adds a slash only where one is missing, so "/opt" becomes "/opt/" and "/" stays as it is. An
// empty string becomes "/".
std::string withSlash(std::string s) {
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

// Shared by both folder checks, for the log as well as the message box, so the two always give the
// same advice.
const char *const kWriteAdvice =
    "Please ensure that the TARLO installer is being run from a user account that has write permission for the "
    "installation location.";

// Middle paragraph of both the Classroom and the Guest question in SystemTypeRadiobuttonClick. It
// has no line breaks of its own, as the caller adds them on either side.
const char *const kSecondParagraph =
    "Where all users who need to access TARLO can access a single network, we strongly recommend that all users "
    "access a single MAIN installation of TARLO that is installed on an appropriate network drive, and that access "
    "rights to TARLO are managed by assigning appropriate TARLO roles to TARLO user accounts.  For further "
    "information, please refer to the 'pre-installation information' for TARLO.";

}  // namespace

// A folder that is missing or cannot be read counts as not empty. The folder checks therefore
// refuse a target whose contents they cannot list, instead of accepting it.
bool IsDirectoryEmpty(const std::string &folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return false;
    return it == fs::directory_iterator();
}

InstallerMainForm::InstallerMainForm(InstallerState &state, const InstallerEnvironment &env,
                                     const InstallerTables &tables, ui::UserInterface &ui, core::DesktopOpener &desktop,
                                     InstallerView &view)
    : state_(state), env_(env), tables_(tables), ui_(ui), desktop_(desktop), view_(view) {}

// The page number is the index into the table, so the texts must stay in the order of the Page
// values, and a new page needs an entry here and in introductionOf. PageCount itself is not a
// valid argument.
std::string InstallerMainForm::headingOf(Page p) {
    static const char *const headings[PageCount] = {"Welcome to the TARLO Installer Wizard",
                                                    "Installation information",
                                                    "Customer information",
                                                    "Select module",
                                                    "School information",
                                                    "Select installation type",
                                                    "Select school MIS type",
                                                    "Select system year",
                                                    "Historic data",
                                                    "Installation location",
                                                    "Licence agreement",
                                                    "TARLO setup information",
                                                    "Installing TARLO",
                                                    "TARLO installation complete"};
    return headings[p];
}

std::string InstallerMainForm::introductionOf(Page p) {
    static const char *const intros[PageCount] = {
        "Please select the type of installation you require",
        "Please read the following information about installing TARLO carefully",
        "Please enter your 3-digit Local Authority number or your 3-character Customer Code",
        "Please select the type of TARLO module you require",
        "Please enter the your school's 7-digit DfE number",
        "Please select the type of TARLO installation you require",
        "Please select the means by which pupil records in TARLO will be maintained",
        "Please select the year for which a TARLO installation is required",
        "Please select earliest year for which historic data is to be enabled",
        "Please select the directories to which TARLO should be installed",
        "Please read the following licence agreement carefully",
        "Please review your TARLO setup information carefully",
        "TARLO is being installed... please wait",
        "Your TARLO installation has completed successfully"};
    return intros[p];
}

std::string InstallerMainForm::newInstallDescription() const {
    return "Select 'New Install' if:\r   - you want to create your one and only MAIN installation of TARLO\r"
           "   - you want to create a CLASSROOM or GUEST installation of TARLO\r"
           "     to be populated from an existing MAIN installation of TARLO\r"
           "   - you want to install the LA Module of TARLO\r   - you want to install the Vorn Module of TARLO";
}

// The wording depends on the customer code entered so far, so the caption has to be read again
// after the code changes.
std::string InstallerMainForm::laModuleCaption() const {
    return choices_.laNumber() ? "Local Authority module - allows aggregation of data and analysis for multiple schools"
                               : "Headquarters module - allows aggregation of data and analysis for multiple schools";
}

// The folders get their defaults before the first page is shown, because showPage refreshes the
// view.
void InstallerMainForm::FormCreate() {
    setParents(defaultParent(env_));
    yearNoteVisible_ = false;
    showPage(tsFirst);
}

// Decides which pages btNextClick and btBackClick stop at, from the current choices alone. A Vorn
// customer with a Main installation, for example, skips the module, school and MIS pages but sees
// the system year and historic data pages. ShowSetupSummary uses the same conditions for its
// lines, so a change here belongs there too.
bool InstallerMainForm::pageShown(Page p) const {
    const bool school = choices_.module == Module::School;
    const bool main = choices_.systemType == SystemType::Main;
    switch (p) {
    case tsType: return choices_.module != Module::Vorn;
    case tsSchl: return school;
    case tsMis: return school && main;
    case tsYear: return choices_.module == Module::La || choices_.module == Module::Vorn;
    case tsHist: return main;
    default: return true;
    }
}

// The page is stored first because PageControl1Change reads it. For tsInstall this call returns
// only after the installation has succeeded or been rolled back.
void InstallerMainForm::showPage(Page p) {
    page_ = p;
    PageControl1Change();
}

// Recomputes the buttons from the page and the choices, so every handler that changes an answer
// calls it afterwards. The defaults set at the top hold unless a case changes them. It also starts
// the installation when the page is tsInstall, so it must not be called again while that page is
// current.
void InstallerMainForm::PageControl1Change() {
    backEnabled_ = page_ != tsFirst;
    cancelEnabled_ = true;
    nextCaption_ = "Next >";
    const InstallerChoices &c = choices_;
    switch (page_) {
    case tsFirst: nextEnabled_ = false; break;
    case tsInfo: nextEnabled_ = c.infoRead; break;
    // Next needs a code or number the installer's tables hold: nothing can be installed for another.
    case tsLaNum: nextEnabled_ = c.code.size() == 3 && tables_.customer(c.code); break;
    // Vorn is not accepted here because that module is set from the customer code and this page is
    // skipped for it.
    case tsType: nextEnabled_ = c.module == Module::School || c.module == Module::La; break;
    // The school is looked up under the customer's code, so a valid number that belongs to a
    // different customer does not enable Next.
    case tsSchl: nextEnabled_ = c.schoolNumber.size() == 7 && tables_.school(c.code, c.schoolNumber); break;
    case tsSys: nextEnabled_ = c.systemType != SystemType::None; break;
    case tsMis: nextEnabled_ = c.mis != MisType::None; break;
    case tsYear: nextEnabled_ = !c.systemYear.empty(); break;
    case tsHist: nextEnabled_ = !c.lowHistYear.empty(); break;
    // While a folder row is being edited, the stored path may be one that has just failed its
    // check, so Next waits until the edit is accepted.
    case tsDirs: nextEnabled_ = !state_.AppParent.empty() && !state_.DataParent.empty() && !editing_; break;
    case tsLic:
        nextEnabled_ = c.licenceAccepted;
        nextCaption_ = "Next";
        break;
    case tsConfirm:
        nextEnabled_ = true;
        nextCaption_ = "Install";
        break;
    case tsInstall: nextEnabled_ = backEnabled_ = cancelEnabled_ = false; break;
    case tsDone:
        nextEnabled_ = true;
        backEnabled_ = cancelEnabled_ = false;
        nextCaption_ = "Finish";
        break;
    default: break;
    }
    // Leaving backwards in the middle of an edit would also abandon a folder that has not been
    // accepted yet.
    if (page_ == tsDirs && editing_) backEnabled_ = false;
    view_.refresh();
    // The refresh above has already disabled all three buttons. Pending events are then handled so
    // that the page can be painted before the installation occupies this thread.
    if (page_ == tsInstall) {
        view_.processEvents();
        if (steps_ && steps_->PerformInstallation()) {
            // A nested call: showPage comes back into PageControl1Change for the last page and
            // sets its Finish button.
            showPage(tsDone);
        } else {
            // Set before the window is told to close, so that FormCloseQuery lets it go without
            // asking about cancelling. A missing steps_ object takes this branch as well, with
            // nothing to roll back.
            closing_ = true;
            if (steps_) steps_->RollBackInstallation();
            view_.closeWindow();
        }
    }
}

void InstallerMainForm::btNextClick() {
    // Guards against a call that arrives while the button is disabled, since the tests for each
    // page live in PageControl1Change and are not repeated here.
    if (!nextEnabled_) return;
    // The folders are checked only if at least one of them still lacks its check. On failure
    // ValidateDirectories has opened the editor for the faulty row, and the wizard stays on this
    // page.
    if (page_ == tsDirs && !(state_.AppFolderChecked && state_.DataFolderChecked) && !ValidateDirectories()) return;
    if (page_ == tsDone) {
        if (choices_.launchTarlo) {
            const std::string folder = state_.AppParentSlash + "TARLOApp";
            view_.startProgram(folder + "/Tarlo", folder);
        }
        closing_ = true;
        view_.closeWindow();
        return;
    }
    // Moves on to the next page that applies. With a Vorn customer, Next on the customer page
    // passes over the module and school pages and lands on the installation type.
    int p = page_ + 1;
    while (p < PageCount && !pageShown(static_cast<Page>(p))) ++p;
    if (p < PageCount) showPage(static_cast<Page>(p));
}

void InstallerMainForm::btBackClick() {
    if (!backEnabled_) return;
    // The same walk backwards, using the choices as they are now. It stops at page 0 at the
    // latest, and pageShown accepts that page.
    int p = page_ - 1;
    while (p > 0 && !pageShown(static_cast<Page>(p))) --p;
    showPage(static_cast<Page>(std::max(p, 0)));
}

// The request is logged before the question is asked, so the log also shows a cancellation that
// the user then withdrew.
void InstallerMainForm::btCancelClick() {
    if (!cancelEnabled_) return;
    state_.AddLogEntry("Cancellation of installation initiated by user");
    if (FormCloseQuery()) {
        closing_ = true;
        view_.closeWindow();
    }
}

// Says whether the window may close, and asks the user unless the wizard is already closing, is on
// one of its last two pages or has met a fatal error. A Yes sets closing_, so a second call for
// the same closing does not ask again.
bool InstallerMainForm::FormCloseQuery() {
    if (closing_ || page_ == tsInstall || page_ == tsDone || state_.FatalError) return true;
    if (ui_.ask(MessageKind::Confirmation, "Are you sure you wish to cancel this installation?",
                Button::Yes | Button::No) == Button::Yes) {
        // Recorded in the shared state, which main passes to runEndOf once the window has gone.
        state_.CancelConfirmed = true;
        state_.AddLogEntry("Cancellation of installation confirmed by user");
        closing_ = true;
        return true;
    }
    state_.AddLogEntry("Cancellation of installation denied by user");
    return false;
}

void InstallerMainForm::btNewInstallClick() {
    state_.AddLogEntry("Install option selected by user");
    showPage(tsInfo);
}

void InstallerMainForm::btUpgradeClick() {
    // Without an upgrade address there is no page to open, so the click does nothing, not even a
    // log entry.
    if (env_.upgradeUrl.empty()) return;
    bool opened = false;
    {
        // The inner block ends the life of the wait notice before any error message is shown, so
        // the two do not overlap.
        ui::ShownWaitNotice wait(ui_, {"TARLO Installer Wizard", "Opening your web browser - please be patient..."});
        opened = desktop_.openUrl(env_.upgradeUrl);
    }
    if (!opened)
        ui_.inform(MessageKind::Error,
                   "TARLO has been unable to display the requested web page because there does not appear to be a "
                   "application associated with html web pages on this machine.\r\rIf you have a web browser "
                   "installed on this machine, please start it now and then copy and paste the following web "
                   "address into your browser:\r\r" +
                       env_.upgradeUrl);
}

void InstallerMainForm::DocumentButtonClick(bool postInstallation) {
    openDocument(postInstallation ? postInstallDocument() : preInstallDocument());
}

void InstallerMainForm::openDocument(const std::string &document) {
    // An empty download address means that the documents lie beside the installer, so the file is
    // opened from its folder. Otherwise the document's name is appended directly to the address,
    // which must therefore end in its own separator.
    const bool shipped = env_.downloadUrl.empty();
    const std::string address = shipped ? state_.InstallerFolder + document : env_.downloadUrl + document;
    bool opened = false;
    {
        ui::ShownWaitNotice wait(ui_, {"TARLO Installer Wizard", "Opening your web browser - please be patient..."});
        opened = shipped ? desktop_.openFile(address) : desktop_.openUrl(address);
    }
    if (opened) return;
    ui_.inform(MessageKind::Error, "TARLO has been unable to open the Adobe Acrobat PDF document " + document +
                                       " from our website using your web browser.\r\r" +
                                       "If you have a web browser installed on this machine, please start it now " +
                                       "and then enter the following URL into your browser:\r\r\t" + address);
    state_.AddLogEntry("Unable to launch browser to view '" + document + "'");
}

// Clearing the tick disables Next again, as tsInfo reads infoRead each time the buttons are worked
// out.
void InstallerMainForm::chkInfoClick(bool checked) {
    choices_.infoRead = checked;
    state_.AddLogEntry(checked ? "TARLO pre-installation information confirmed as read"
                               : "Confirmation of reading of TARLO pre-installation information cleared");
    PageControl1Change();
}

// Cleans the typed text into a code of at most three characters, dropping spaces and turning
// letters into capitals: " 8 01x" gives "801" and "ab c" gives "ABC". The customer and school
// details are then rebuilt from the tables. The cast to unsigned char is needed because
// std::toupper is undefined for negative values.
void InstallerMainForm::edLaNumChange(const std::string &text) {
    std::string code;
    for (char ch : text)
        if (code.size() < 3 && ch != ' ') code += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // An edit that leaves the cleaned code unchanged, such as an added space, must not wipe the
    // school already chosen.
    if (code == choices_.code && page_ == tsLaNum) return;
    choices_.code = code;
    choices_.customerName.clear();
    // A school chosen for another customer is not this customer's.
    choices_.schoolNumber.clear();
    choices_.schoolName.clear();
    choices_.schoolType.clear();
    const CustomerRecord *customer = code.size() == 3 ? tables_.customer(code) : nullptr;
    // For a Vorn customer the module is chosen here, since the module page will not be shown. For
    // another customer a Vorn module left from an earlier code is cleared, otherwise that page
    // would still be skipped.
    if (customer) {
        choices_.customerName = customer->name;
        if (customer->vorn)
            InstallTypeRadiobuttonClick(Module::Vorn);
        else if (choices_.module == Module::Vorn)
            choices_.module = Module::None;
    } else if (choices_.module == Module::Vorn) {
        // An incomplete or unknown code also drops a Vorn module, because that choice came from
        // the previous customer and not from the user.
        choices_.module = Module::None;
    }
    PageControl1Change();
}

// Keeps the first seven digits and ignores everything else, so "12-34567 8" becomes "1234567". The
// name and type are cleared first, so a number that is incomplete or not found never shows the
// previous school's details.
void InstallerMainForm::edSchoolNumChange(const std::string &text) {
    std::string number;
    for (char ch : text)
        if (number.size() < 7 && ch >= '0' && ch <= '9') number += ch;
    choices_.schoolNumber = number;
    choices_.schoolName.clear();
    choices_.schoolType.clear();
    if (const SchoolRecord *s = number.size() == 7 ? tables_.school(choices_.code, number) : nullptr) {
        choices_.schoolName = s->name;
        choices_.schoolType = s->type;
    }
    PageControl1Change();
}

// Returns an empty string while no module is chosen. Headquarters is not a module of its own but
// the LA module for a code that laNumber does not accept.
std::string InstallerMainForm::moduleName() const {
    switch (choices_.module) {
    case Module::School: return "School module";
    case Module::La: return choices_.laNumber() ? "Local Authority module" : "Headquarters module";
    case Module::Vorn: return "Vorn Module";
    default: return {};
    }
}

// Puts both halves of the installation below one parent and keeps the forms with a slash in step.
// Passing the parent already in use leaves the checks standing.
void InstallerMainForm::setParents(const std::string &parent) {
    // A folder that moves loses its check: only checked folders are ever unpacked into.
    if (parent != state_.AppParent) state_.AppFolderChecked = false;
    if (parent != state_.DataParent) state_.DataFolderChecked = false;
    state_.AppParent = state_.DataParent = parent;
    state_.AppParentSlash = state_.DataParentSlash = withSlash(parent);
}

// Stores the module and brings everything that depends on it up to date: default folders, year,
// captions and installation type. It is called for the user's choice and also by edLaNumChange for
// a Vorn customer.
void InstallerMainForm::InstallTypeRadiobuttonClick(Module module) {
    choices_.module = module;
    if (module == Module::School) {
        // The year page is not shown for a school, so the year, the list of historic years and the
        // launch caption are set here. The other modules get theirs from cbSystemYearChange.
        setParents(defaultParent(env_));
        state_.InstallYear = "2026";
        FillHistoricYearList();
        launchCaption_ = "Launch TARLO " + state_.InstallYear + " when 'Finish' button is clicked?";
    } else if (choices_.systemType == SystemType::Classroom) {
        choices_.systemType = SystemType::None;  // the LA and Vorn modules offer no Classroom installation
    }
    // Must follow the change of module and come before the page text and refreshYearNote, which
    // both read ModuleName.
    state_.ModuleName = moduleName();
    yearPageText_ = "Please select the year for which you wish to install the " + state_.ModuleName + " of TARLO";
    // A year chosen earlier has already put a module suffix into the folders and the launch
    // caption, so they are rebuilt for the new module.
    if (module != Module::School && !choices_.systemYear.empty()) refreshYearNote();
    switch (module) {
    case Module::School: state_.AddLogEntry("School module installation selected"); break;
    case Module::La:
        state_.AddLogEntry(choices_.laNumber() ? "Local Authority module installation selected"
                                               : "Headquarters module installation selected");
        break;
    case Module::Vorn: state_.AddLogEntry("Vorn module installation selected"); break;
    default: break;
    }
    PageControl1Change();
}

// Stores the type first and asks afterwards. Classroom and Guest need a confirmation, and Main is
// accepted at once.
void InstallerMainForm::SystemTypeRadiobuttonClick(SystemType type) {
    choices_.systemType = type;
    static const char *const selected[] = {"", "Main installation selected", "Classroom installation selected",
                                           "Guest installation selected"};
    // The table is indexed by the enum value, so its order must follow SystemType. The empty first
    // entry stands for None.
    state_.AddLogEntry(selected[static_cast<int>(type)]);
    if (type == SystemType::Classroom || type == SystemType::Guest) {
        const bool classroom = type == SystemType::Classroom;
        const std::string first =
            classroom ? "Creation of a CLASSROOM installation of TARLO, for the purpose of making TARLO widely "
                        "available to users, but with restricted access rights, should only be necessary where "
                        "access to TARLO is required via two networks that share no interconnectivity."
                      : "Creation of a GUEST installation of TARLO, for the purpose of making TARLO available to "
                        "users on a read-only basis, should only be necessary where access to TARLO is required via "
                        "two networks that share no interconnectivity, for example where access to a read-only copy "
                        "of TARLO is required via a stand-alone pc or laptop.";
        const std::string question = classroom ? "Are you sure you wish to create a CLASSROOM installation of TARLO?"
                                               : "Are you sure you wish to create a GUEST installation of TARLO?";
        if (ui_.ask(MessageKind::Confirmation, first + "\r\r" + kSecondParagraph + "\r\r" + question,
                    Button::Yes | Button::No) == Button::Yes) {
            state_.AddLogEntry(classroom ? "Classroom installation confirmed" : "Guest installation confirmed");
        } else {
            // Refusal falls back to Main through a nested call, which asks nothing and does the
            // logging and refreshing itself. Returning straight after it avoids doing that work
            // twice.
            SystemTypeRadiobuttonClick(SystemType::Main);
            return;
        }
    }
    // The note about the year is visible only for a Main installation, so a change of type has to
    // evaluate it again.
    if (choices_.module != Module::School && !choices_.systemYear.empty()) refreshYearNote();
    PageControl1Change();
}

// The log texts are indexed by the enum value, with an empty entry for None, so a new MisType
// needs an entry here and in ShowSetupSummary.
void InstallerMainForm::MisTypeRadiobuttonClick(MisType mis) {
    choices_.mis = mis;
    static const char *const entries[] = {"", "Maintenance of pupil data by import from SIMS .net selected",
                                          "Maintenance of pupil data by import from CTF selected",
                                          "Manual maintenance of pupil data selected"};
    state_.AddLogEntry(entries[static_cast<int>(mis)]);
    PageControl1Change();
}

// InstallYear is set before the two helpers run because both read it from the state. The year must
// be numeric text, as they convert it with std::stoi, which throws on anything that does not begin
// with a number.
void InstallerMainForm::cbSystemYearChange(const std::string &year) {
    choices_.systemYear = year;
    state_.InstallYear = year;
    FillHistoricYearList();
    state_.AddLogEntry("System year set by user as " + year);
    refreshYearNote();
    PageControl1Change();
}

// Rebuilds the note, both default folders and the launch caption for the LA and Vorn modules. It
// needs a numeric InstallYear and an up-to-date ModuleName.
void InstallerMainForm::refreshYearNote() {
    yearNoteVisible_ = !choices_.systemYear.empty() && choices_.systemType == SystemType::Main;
    const std::string &year = state_.InstallYear;
    // The academic year is named by its first and last calendar years, so "2026" gives
    // "2025/2026".
    const std::string academic = std::to_string(std::stoi(year) - 1) + "/" + year;
    std::string suffix;
    if (choices_.module == Module::La) {
        yearNote_ = "Note: the " + state_.ModuleName + " of TARLO " + year +
                    " can only import data returns for the academic year " + academic + " submitted by schools.";
        suffix = choices_.laNumber() ? " LA Module" : " HQ Module";
    } else if (choices_.module == Module::Vorn) {
        yearNote_ = "Note: the " + state_.ModuleName + " of TARLO " + year +
                    " can only import anonymised LA data returns created by the LA Module of " + "TARLO " + year + ".";
        suffix = " Vorn Module";
    } else {
        // Other modules have no year note and no suffix, so their folders and caption are left
        // alone.
        return;
    }
    // Year and module become part of the parent's name, for example the default parent followed by
    // " 2026 LA Module", which keeps installations of different years or modules apart. Both
    // folders are replaced, including any the user had typed, and a changed folder needs a new
    // check.
    setParents(defaultParent(env_) + " " + year + suffix);
    launchCaption_ = "Launch TARLO " + year + suffix + " when 'Finish' button is clicked?";
}

// Offers the installation year and the sixteen before it, newest first: 2026 gives 17 entries down
// to 2010. The earlier choice is cleared because it may lie outside the new list, so Next on the
// historic data page waits for a new one.
void InstallerMainForm::FillHistoricYearList() {
    historicYears_.clear();
    choices_.lowHistYear.clear();
    const int year = std::stoi(state_.InstallYear);
    for (int y = year; y >= year - 16; --y) historicYears_.push_back(std::to_string(y));
}

// An empty year is stored but not logged, and it disables Next on the historic data page.
void InstallerMainForm::cbLowHistYearChange(const std::string &year) {
    choices_.lowHistYear = year;
    if (!year.empty()) state_.AddLogEntry("Earliest year to be displayed in TARLO set by user as " + year);
    PageControl1Change();
}

// The licence entry names the installation year, so the year must be settled before this page.
// Both ticking and clearing are logged, and clearing disables Next.
void InstallerMainForm::chkLicenceClick(bool checked) {
    choices_.licenceAccepted = checked;
    state_.AddLogEntry("Acceptance of TARLO " + state_.InstallYear + " licence " + (checked ? "confirmed" : "denied"));
    PageControl1Change();
}

// The entry is written only if the view reports that the licence was printed, so a print that was
// called off leaves no trace.
void InstallerMainForm::btLicencePrintClick() {
    if (view_.printLicence("TARLO " + state_.InstallYear + " Licence"))
        state_.AddLogEntry("TARLO " + state_.InstallYear + " licence printed");
}

// Builds pairs of label and value for the confirmation page from the current choices and folders.
// Nothing is cached, so going back and changing an answer is reflected the next time it is called.
std::vector<std::pair<std::string, std::string>> InstallerMainForm::ShowSetupSummary() const {
    std::vector<std::pair<std::string, std::string>> lines;
    static const char *const modules[] = {"", "School module", "", "Vorn module"};
    // The LA entry of the table is blank because that name depends on the customer code, so
    // moduleName supplies it.
    std::string module = choices_.module == Module::La ? moduleName() : modules[static_cast<int>(choices_.module)];
    lines.emplace_back("TARLO module:", module + " of TARLO " + state_.InstallYear);
    static const char *const types[] = {"", "MAIN installation", "CLASSROOM installation", "GUEST installation"};
    lines.emplace_back("Installation type:", types[static_cast<int>(choices_.systemType)]);
    lines.emplace_back("LA/Customer details:", choices_.code + ", " + choices_.customerName);
    // The school, MIS and history lines appear under the same conditions as their pages in
    // pageShown, so an answer left from a page that no longer applies is not listed.
    const bool school = choices_.module == Module::School, main = choices_.systemType == SystemType::Main;
    if (school) lines.emplace_back("School details:", choices_.schoolNumber + ", " + choices_.schoolName);
    if (school && main) {
        static const char *const mis[] = {"", "Import or refresh from data exported from SIMS .net",
                                          "Import or refresh from CTF created from your school MIS",
                                          "Import or refresh from CSV file, or manual maintenance"};
        lines.emplace_back("Maintain pupil data by:", mis[static_cast<int>(choices_.mis)]);
    }
    if (main) lines.emplace_back("Earliest historic year:", choices_.lowHistYear);
    lines.emplace_back("TARLO application directory:", state_.AppParentSlash + "TARLOApp");
    lines.emplace_back("TARLO data directory:", state_.DataParentSlash + "TARLOData");
    return lines;
}

// ---- The folders page -------------------------------------------------------------------------

std::string InstallerMainForm::normalisedFolder(const std::string &typed) const {
    // Turns typed text into an absolute path, or returns an empty string if nothing but white
    // space was typed. With a home folder of /home/x, "  ~/a/../b/ " is trimmed to "~/a/../b/",
    // expanded to "/home/x/a/../b/" and reduced to "/home/x/b".
    std::string s = typed;
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    s.erase(0, std::min(s.find_first_not_of(" \t"), s.size()));
    if (s.empty()) return s;
    // Only a lone "~" or a leading "~/" stands for the home folder. A name such as "~abc" is
    // treated as an ordinary relative folder.
    if (s == "~" || s.rfind("~/", 0) == 0) s = env_.home + s.substr(1);
    fs::path p(s);
    // The installer runs in a temporary folder that goes when it ends: a relative folder means one
    // in the home folder.
    if (p.is_relative()) p = fs::path(env_.home) / p;
    // The clean-up works on the text alone: the folder need not exist and symbolic links are not
    // followed. Trailing slashes are then removed so that equal folders compare equal, but the
    // root "/" is kept.
    s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// Opens one row for editing, filled with its current folder. logIt is false when a failed check or
// a click elsewhere than on the button opens it, so the log credits the user only with changes
// made by the button.
void InstallerMainForm::openEditor(FolderRow row, bool logIt) {
    if (row == FolderRow::App) {
        if (logIt) state_.AddLogEntry("Change of application directory initiated by user");
        // Kept until the edit is accepted, however many attempts fail, so that btAppDirClick can
        // tell whether the data folder was the same as the application folder.
        appParentBeforeEdit_ = state_.AppParent;
        editorText_ = state_.AppParent;
    } else {
        if (logIt) state_.AddLogEntry("Change of data directory initiated by user");
        editorText_ = state_.DataParent;
    }
    editing_ = row;
    PageControl1Change();
}

// An empty folder leaves the typed text as it was, and a choice that arrives when no row is open
// is ignored. The path is cleaned and checked only when the edit is accepted.
void InstallerMainForm::browseChosen(const std::string &folder) {
    if (editing_ && !folder.empty()) editorText_ = folder;
    view_.refresh();
}

// One handler with two roles: with no row open it starts the edit, and with this row open it
// accepts the text. A click while the data row is open does nothing, so only one edit runs at a
// time.
void InstallerMainForm::btAppDirClick(bool byButton) {
    if (!editing_) {
        openEditor(FolderRow::App, byButton);
        return;
    }
    if (*editing_ != FolderRow::App) return;
    const std::string path = normalisedFolder(editorText_);
    if (path.empty()) return;
    // A different path loses its check at once, so a failure below cannot leave the new path
    // marked as checked.
    if (path != state_.AppParent) state_.AppFolderChecked = false;
    // The path is stored before it is checked because ValidateAppDirectory reads it from the
    // state. If the check fails, the path stays there and the row stays open for another attempt.
    state_.AppParent = path;
    if (!ValidateAppDirectory(true)) {
        view_.refresh();
        return;
    }
    // A data folder that matched the application folder before the edit follows it. If both were
    // /opt/a and the application moves to /opt/b, the data folder becomes /opt/b and loses its
    // check, so Next will check it. A data folder set apart earlier is left alone.
    if (state_.DataParent == appParentBeforeEdit_) {
        if (state_.DataParent != state_.AppParent) state_.DataFolderChecked = false;
        state_.DataParent = state_.AppParent;
        state_.DataParentSlash = state_.AppParentSlash;
        state_.AddLogEntry("TARLO data files path synchronized with TARLO application files path");
    }
    state_.AppParentSlash = withSlash(state_.AppParent);
    editing_.reset();
    PageControl1Change();
}

// Works like btAppDirClick for the data row, except that the application folder never follows a
// change made here.
void InstallerMainForm::btDataDirClick(bool byButton) {
    if (!editing_) {
        openEditor(FolderRow::Data, byButton);
        return;
    }
    if (*editing_ != FolderRow::Data) return;
    const std::string path = normalisedFolder(editorText_);
    if (path.empty()) return;
    if (path != state_.DataParent) state_.DataFolderChecked = false;
    // Stored before the check for the same reason as the application folder: ValidateDataDirectory
    // takes its input from the state.
    state_.DataParent = path;
    if (!ValidateDataDirectory(true)) {
        view_.refresh();
        return;
    }
    state_.DataParentSlash = withSlash(state_.DataParent);
    editing_.reset();
    PageControl1Change();
}

// Accepts the parent only if TARLOApp below it is an empty folder or can be created now, so
// success leaves the folder on disk. Success sets AppFolderChecked and clears FolderError. Each
// failure is logged, shown to the user and ends in fail. byButton affects only the wording of the
// log.
bool InstallerMainForm::ValidateAppDirectory(bool byButton) {
    state_.AppParentSlash = withSlash(state_.AppParent);
    const std::string target = state_.AppParentSlash + "TARLOApp";
    state_.addLine(
        (byButton ? "User set application directory to: " : "User accepted default application directory: ") + target);
    state_.addLine("");
    auto fail = [&] {
        state_.FolderError = true;
        return false;
    };
    // The length counts the parent with its slash but not "TARLOApp". A parent of 117 characters
    // without a trailing slash gives 118 and passes, while one of 118 gives 119 and is refused.
    if (state_.AppParentSlash.size() > 118) {
        state_.AddLogEntry("ERROR: application directory path length exceeds TARLO's maximum application directory "
                           "path length of " +
                           std::string("118") + " characters.");
        ui_.inform(MessageKind::Error, "The length of the application directory path you have selected,\r    " +
                                           (editing_ ? editorText_ : state_.AppParent) +
                                           "\rexceeds TARLO's maximum application directory " + "path length of " +
                                           "118" + " characters." + "\r\r" +
                                           "Please choose a TARLO application directory with a shorter path.");
        return fail();
    }
    std::error_code ec;
    // An existing empty folder is accepted, which lets the same path be checked again after an
    // earlier check created it. A file of that name, or a folder with anything in it, is refused
    // so that an existing installation is not written over.
    if (fs::exists(target, ec)) {
        if (fs::is_directory(target, ec) && IsDirectoryEmpty(target)) {
            state_.AppFolderChecked = true;
            state_.FolderError = false;
            return true;
        }
        const std::string advice = "If you are certain that you wish to create a new installation of TARLO, please "
                                   "select a different directory as the location for the TARLO application files, "
                                   "otherwise please cancel the installer.";
        state_.AddLogEntry("ERROR: files and/or sub-directories already exist in the 'TARLOApp' sub-directory of the "
                           "directory " +
                           state_.AppParent);
        state_.AddLogEntry(advice);
        ui_.inform(MessageKind::Error, "TARLO application directory error\r\rFiles and/or sub-directories already "
                                       "exist in the 'TARLOApp' sub-directory of the directory " +
                                           state_.AppParent + "\r\r" + advice);
        return fail();
    }
    // Missing parent folders are created too, so a lack of write permission shows up here and not
    // halfway through unpacking. The result is judged by the error code and a second look at the
    // folder, because the return value only says whether something new was created.
    fs::create_directories(target, ec);
    if (!ec && fs::is_directory(target, ec)) {
        state_.AppFolderChecked = true;
        state_.FolderError = false;
        return true;
    }
    const std::string shown = canonicalForm(state_.AppParent) + "/TARLOApp";
    state_.AddLogEntry("ERROR: cannot create TARLO application folder '" + shown + "'");
    state_.AddLogEntry(kWriteAdvice);
    ui_.inform(MessageKind::Error,
               "Cannot create TARLO application folder\r\rUnable to create folder '" + shown + "'\r\r" + kWriteAdvice);
    return fail();
}

// The counterpart of ValidateAppDirectory for TARLOData, with the same side effects on its own
// flag. The difference lies in the length rule, which uses the canonical path.
bool InstallerMainForm::ValidateDataDirectory(bool byButton) {
    state_.DataParentSlash = withSlash(state_.DataParent);
    const std::string target = state_.DataParentSlash + "TARLOData";
    state_.addLine((byButton ? "User set data directory to: " : "User accepted default data directory: ") + target);
    state_.addLine("");
    const std::string canonical = canonicalForm(target);
    state_.AddLogEntry("UNC data directory: " + canonical);
    auto fail = [&] {
        state_.FolderError = true;
        return false;
    };
    // Here the whole canonical path counts, including "TARLOData". Where canonicalForm changes
    // nothing, the parent with its slash may have up to 79 characters, as the folder name takes
    // the other 9 of the 88.
    if (canonical.size() > 88) {
        state_.AddLogEntry("ERROR: data directory path length exceeds TARLO's maximum data directory path length of " +
                           std::string("88") + " characters.");
        ui_.inform(MessageKind::Error, "The length of the data directory path you have selected,\r    " +
                                           (editing_ ? editorText_ : state_.DataParent) +
                                           "\rexceeds TARLO's maximum data directory " + "path length of " + "88" +
                                           " characters." + "\r\r" +
                                           "Please choose a TARLO data directory with a shorter path.");
        return fail();
    }
    std::error_code ec;
    if (fs::exists(target, ec)) {
        if (fs::is_directory(target, ec) && IsDirectoryEmpty(target)) {
            state_.DataFolderChecked = true;
            state_.FolderError = false;
            return true;
        }
        const std::string advice = "If you are certain that you wish to create a new installation of TARLO, please "
                                   "select a different directory as the location for the TARLO data files, "
                                   "otherwise please cancel the installer.";
        state_.AddLogEntry("ERROR: files or directories already exist in the 'TARLOData' sub-directory of the "
                           "directory " +
                           state_.DataParent);
        state_.AddLogEntry(advice);
        ui_.inform(MessageKind::Error, "TARLO data directory error\r\rFiles or directories already exist in the "
                                       "'TARLOData' sub-directory of the directory " +
                                           state_.DataParent + "\r\r" + advice);
        return fail();
    }
    // As with the application folder, creating it now tests write permission before anything is
    // unpacked.
    fs::create_directories(target, ec);
    if (!ec && fs::is_directory(target, ec)) {
        state_.DataFolderChecked = true;
        state_.FolderError = false;
        return true;
    }
    state_.AddLogEntry("ERROR: cannot create folder '" + canonical + "'");
    state_.AddLogEntry(kWriteAdvice);
    ui_.inform(MessageKind::Error,
               "Cannot create TARLO data folder\r\rUnable to create folder '" + canonical + "'\r\r" + kWriteAdvice);
    return fail();
}

// Checks only the folders that still lack a check, the application folder first. The first failure
// opens that row's editor and stops, so the user deals with one problem at a time. A folder that
// passed keeps its flag and is not checked again on the next attempt unless it changes.
bool InstallerMainForm::ValidateDirectories() {
    if (!state_.AppFolderChecked && !ValidateAppDirectory(false)) {
        openEditor(FolderRow::App, false);
        return false;
    }
    if (!state_.DataFolderChecked && !ValidateDataDirectory(false)) {
        openEditor(FolderRow::Data, false);
        return false;
    }
    return true;
}

}  // namespace tarlo::setup
