/*
 * Reads settings, lookup and import-log tables read-only and turns them into text for a window:
 * settings lists, an installation page and a filterable import log. FormCreate runs the load steps
 * in an order that matters: loadInstallation sets the effective year from which loadFilterLists
 * counts down, and loadFilterLists clears the filter that fillImportLog then applies. Later,
 * setFilter rebuilds the filter and refills the log. locate picks a configuration file to send,
 * writing a reduced copy in the case of the user accounts, and emailRequest attaches what locate
 * left in located_.
 */
#include "diagnostics/Diagnostics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "core/DataPaths.h"
#include "core/archive/BulkWriteJournal.h"
#include "core/SupportContact.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/dbf/expr/Expression.h"
#include "core/dbf/os/File.h"
#include "core/desktop/MailComposer.h"
#include "core/base/CursorReading.h"
#include "core/base/PendingFile.h"
#include "core/base/Dates.h"
#include "core/base/DayNumber.h"
#include "core/base/Format.h"
#include "core/base/Text.h"
#include "core/base/Year.h"
#include "core/catalogue/TableFields.h"
#include "core/ui/UserInterface.h"

namespace tarlo::diagnostics {

using ui::MessageKind;

namespace {

namespace Sys = fields::SystemSettings;
namespace Site = fields::SiteSettings;
namespace Local = fields::LocalSettings;
namespace Schools = fields::Schools;
namespace Methods = fields::Methods;
namespace Users = fields::Users;
namespace Computers = fields::Computers;
namespace Log = fields::ImportLog;

using core::trimmed;
using core::ukDateText;

// Settings and log fields as the window lists them: one text form for every table's values.
std::string valueText(const dbf::Cursor &t, int index) {
    // The column's declared decimals go along with the value; at() throws std::out_of_range for an
    // index past the field list.
    return core::valueText(t.field(index), t.fields().at(std::size_t(index)).decimals, core::LogicalText::Word);
}

// A blank field counts as false; testing for blank first means asLogical is only asked of a filled
// value.
bool flag(const dbf::Cursor &t, std::string_view field) {
    const dbf::Value v = t.field(field);
    return !v.isBlank() && v.asLogical();
}
// Reads a whole number from a numeric or a text field. Numbers are rounded, so 2.5 gives 3, and
// text is read up to the first character that is not a digit, so "12A" gives 12. Blank or
// unreadable fields give 0, which callers cannot tell from a stored 0.
int number(const dbf::Cursor &t, std::string_view field) {
    const dbf::Value v = t.field(field);
    if (v.isBlank()) return 0;
    if (v.type() == dbf::ValueType::Number) return int(std::lround(v.asNumber()));
    try {
        return std::stoi(trimmed(v.asText()));
    } catch (...) {
        return 0;
    }
}

// A table of the data tree opened read-only for one step.
class ReadOnlyTable {
public:
    // An empty order reads the rows in natural order. Otherwise the order is set once the table is
    // open, and first() comes last so that the cursor stands on the first row of that order and
    // callers can start with a test of eof().
    ReadOnlyTable(const std::string &path, const std::string &password, const std::string &order = {}) {
        dbf::CursorOptions o;
        o.readOnly = true;
        o.password = password;
        o.naturalOrder = order.empty();
        cursor_.open(path, o);
        if (!order.empty()) cursor_.setOrder(order);
        cursor_.first();
    }
    dbf::Cursor *operator->() { return &cursor_; }
    dbf::Cursor &operator*() { return cursor_; }

private:
    dbf::Cursor cursor_;
};

// Display text, then the code stored in DATATYPE. The log's type column and the type filter both
// use this table, and the filter offers the types in this sequence.
const char *const kTypes[][2] = {{"Pupil data import", "PUP"},
                                 {"Pupil results import", "RES"},
                                 {"Pupil current year targets import", "T1"},
                                 {"Pupil one year ahead targets import", "T2"}};

// An unknown code gives empty text, so its log row shows a blank type instead of failing.
std::string typeName(const std::string &code) {
    for (const auto &t : kTypes)
        if (code == t[1]) return t[0];
    return {};
}

}  // namespace

// Gives empty text when there is no program file, "Not identified" when the file has no readable
// version, and otherwise the four version numbers joined by dots.
std::string installedProgramVersion(const std::string &appDirectory) {
    const auto program = dbf::os::resolveExisting(appDirectory + "/Tarlo");
    if (!program) return {};
    std::uint16_t major = 0, minor = 0, release = 0, build = 0;
    if (!core::GetFileVersion(*program, major, minor, release, build)) return "Not identified";
    // Four 16-bit numbers have at most 5 digits each; with three dots and the closing zero that
    // makes 24 characters, so 32 are enough.
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", major, minor, release, build);
    return text;
}

// Builds the expression that fillImportLog sets on the log. An empty argument adds no condition,
// and three empty ones give empty text, which means no filter. Methods 12 and year 2024 give
// METHOD_ID=12, then .and., then YEAR= with the quoted year.
std::string importLogFilter(const std::string &methodId, const std::string &typeCode, const std::string &year) {
    std::vector<std::string> parts;
    // Converting to a number and back lets only digits and a sign into the expression, where the
    // id stands unquoted. Text that does not start with a number makes std::stoi throw.
    if (!methodId.empty()) parts.push_back("METHOD_ID=" + std::to_string(std::stoi(methodId)));
    if (!typeCode.empty()) parts.push_back("DATATYPE=" + dbf::expr::quoteLiteral(typeCode));
    if (!year.empty()) parts.push_back("YEAR=" + dbf::expr::quoteLiteral(year));
    std::string out;
    for (const auto &p : parts) out += (out.empty() ? "" : ".and.") + p;
    return out;
}

Diagnostics::Diagnostics(DiagnosticsHost &host, ui::UserInterface &ui, core::MailComposer &mail)
    : host_(host), ui_(ui), mail_(mail) {}

// Uses the path resolveExisting finds and otherwise the path as composed, so callers get a name to
// open either way.
std::string Diagnostics::path(const char *folder, const char *file) const {
    const std::string p = host_.folders().DataDirectory + "/Data/" + folder + "/" + file;
    return dbf::os::resolveExisting(p).value_or(p);
}

// Returns false only when the data directory cannot be read, after asking the host to terminate. A
// table error is shown to the user and still returns true, so the window can open with what was
// loaded up to then.
bool Diagnostics::FormCreate() {
    std::string message;
    if (!host_.readDataDirectory(message)) {
        ui_.inform(MessageKind::Error, message + "\r\r" + "Please contact your support provider.");
        host_.terminate();
        return false;
    }
    // This window only reads: interrupted work is put right by the next start of TARLO itself,
    // and until then what it shows may be partly changed.
    const std::vector<core::JournalEntry> interrupted = core::interruptedWork(host_.folders().DataDirectory);
    // Only the first interrupted entry is named, even when there are several.
    if (!interrupted.empty())
        ui_.inform(MessageKind::Warning,
                   "TARLO was stopped during " + core::interruptedWorkText(interrupted.front()) +
                       ", and it has not yet been put right: the data may be partly changed.\r\rTARLO puts it right "
                       "when it is next started. Diagnostics only reads the data and changes nothing.");
    // The first step that throws ends the sequence, and the steps after it do not run. Only
    // DbfError is caught here; other exceptions go on to the caller.
    try {
        loadSettings();
        loadInstallation();
        loadFilterLists();
        fillImportLog();
    } catch (const dbf::DbfError &e) {
        ui_.inform(MessageKind::Error, e.what());
    }
    return true;
}

void Diagnostics::loadSettings() {
    const std::pair<SettingsTable, const char *> tables[] = {{SettingsTable::System, "SystemSettings.dbf"},
                                                             {SettingsTable::Site, "SiteSettings.dbf"},
                                                             {SettingsTable::Local, "LocalSettings.dbf"}};
    for (const auto &[which, file] : tables) {
        auto &rows = settings_[which];
        // Cleared before the table is opened, so a failed load leaves this list empty instead of
        // showing old values.
        rows.clear();
        ReadOnlyTable t(path("SET", file), host_.tablePassword());
        // Only the first row is read. A table without rows still lists its field names, each with
        // an empty value.
        for (int i = 0; i < int(t->fields().size()); ++i)
            rows.emplace_back(t->fields()[std::size_t(i)].name, t->eof() ? std::string() : valueText(*t, i));
    }
}

// A table that has not been loaded gives the shared empty list, so the returned reference is valid
// in both cases. The next loadSettings changes the list behind it.
const std::vector<std::pair<std::string, std::string>> &Diagnostics::settings(SettingsTable t) const {
    static const std::vector<std::pair<std::string, std::string>> none;
    const auto it = settings_.find(t);
    return it == settings_.end() ? none : it->second;
}

// Gathers the fields into locals first, then fills info_ from them. SystemSettings must be read
// first, because its HQ_VERSION flag decides whether the school number and the MIS flags are read
// from SiteSettings at all. The locals' starting values stand in for a table without rows.
void Diagnostics::loadInstallation() {
    const std::string password = host_.tablePassword();
    bool laModule = false, vorn = false, misSims = false, misCtf = false, misNone = false;
    std::string testYear, helpLine, helpTech, helpOper, definitiveSource, systemType;
    {
        ReadOnlyTable t(path("SET", "SystemSettings.dbf"), password);
        if (!t->eof()) {
            laModule = flag(*t, Sys::HQ_VERSION.name);
            vorn = flag(*t, Sys::VORN.name);
            testYear = core::trimmedText(*t, Sys::TEST_YEAR.name);
            helpLine = core::trimmedText(*t, Sys::HELP_LINE.name);
            helpTech = core::trimmedText(*t, Sys::HELP_TECH.name);
            helpOper = core::trimmedText(*t, Sys::HELP_OPER.name);
        }
    }
    {
        ReadOnlyTable t(path("SET", "SiteSettings.dbf"), password);
        if (!t->eof()) {
            if (!laModule) {
                schoolNumber_ = core::trimmedText(*t, Site::SCHOOL_NUM.name);
                misSims = flag(*t, Site::MIS_SIMS.name);
                misCtf = flag(*t, Site::MIS_CTF.name);
                misNone = flag(*t, Site::MIS_NONE.name);
            }
            // The first flag set wins: with both PIVATS and BSQUARED set, the source is PIVATS.
            // The names chosen here are compared again below for externalSource, so both places
            // must change together.
            definitiveSource = flag(*t, Site::PIVATS.name)       ? "PIVATS"
                               : flag(*t, Site::BSQUARED.name)   ? "B Squared"
                               : flag(*t, Site::BAREONLINE.name) ? "BAREonline"
                                                                 : "";
        }
    }
    {
        ReadOnlyTable t(path("SET", "LocalSettings.dbf"), password);
        if (!t->eof()) systemType = core::trimmedText(*t, Local::SYS_TYPE.name);
    }

    InformationPage &p = info_;
    p.programTitle = "TARLO " + testYear;
    const std::string version = host_.programVersion();
    p.versionLabel = version.empty() ? std::string() : "Build " + version;
    // Vorn is tested first, so an installation with both flags set is labelled as the Vorn module.
    if (vorn)
        p.versionLabel = "Vorn Module - " + p.versionLabel;
    else if (laModule)
        p.versionLabel = "LA Module - " + p.versionLabel;
    // A SYS_TYPE other than MAIN or GUEST, a blank one included, shows as Classroom.
    p.installationType = systemType == "MAIN" ? "Main" : systemType == "GUEST" ? "Guest" : "Classroom";
    p.applicationLocation = host_.folders().AppDirectory;
    p.dataLocation = host_.folders().DataDirectory;
    p.previousInstall = host_.folders().PreviousInstallDirectory;
    p.showMisLines = !laModule;
    if (!laModule) {
        p.externalSource = definitiveSource.empty()
                               ? "All assessment results maintained direct by entry of data into TARLO"
                           : definitiveSource == "B Squared"  ? "All assessment results imported from B Squared"
                           : definitiveSource == "BAREonline" ? "All assessment results imported from BAREonline"
                           : definitiveSource == "PIVATS"     ? "All assessment results imported from PIVATS"
                                                              : "Undetermined";
        // Where several MIS flags are set, SIMS comes before CTF, and CTF before manual upkeep.
        p.misType = misSims   ? "SIMS .net"
                    : misCtf  ? "MIS (other than SIMS .net) capable of creating Common Transfer Files"
                    : misNone ? "TARLO pupil data maintained manually or imported from CSV file"
                              : "Undetermined";
        // Stands unless the seek below finds the school number. That seek needs the table open in
        // its SCHOOL_NUM order, which the third argument sets.
        p.schoolName = "Invalid DfE Number";
        ReadOnlyTable schools(path("LKP", "Schools.dbf"), password, "SCHOOL_NUM");
        if (schools->seek(dbf::Value::text(schoolNumber_)))
            p.schoolName = core::trimmedText(*schools, Schools::NAME.name);
    }
    // The built-in contact is used only when all three help texts are blank. It then counts as a
    // help line, so the branch for a single support heading shows it.
    if (helpLine.empty() && helpTech.empty() && helpOper.empty()) helpLine = core::kBuiltInSupportText;
    p.showSecondSupport = !helpOper.empty();
    if (!helpLine.empty()) {
        p.supportHeading1 = "Support:";
        p.supportText1 = helpLine;
    } else {
        p.supportHeading1 = "Technical support:";
        p.supportText1 = helpTech;
        p.supportHeading2 = "Operational support:";
        p.supportText2 = helpOper;
    }
    // A help line replaces the technical and operational pair, so the second block is hidden even
    // when HELP_OPER is filled and showSecondSupport was set to true above.
    if (!helpLine.empty()) p.showSecondSupport = false;
    // The host's year comes first, then TEST_YEAR from the settings; if neither can be used, a
    // default Year is stored. loadFilterLists tests known() before it lists years from it.
    effectiveYear_ =
        host_.effectiveYear().known() ? host_.effectiveYear() : core::Year::fromText(testYear).value_or(core::Year());
}

// Each list starts with "All" and an empty value. Index 0 therefore means no restriction, which
// setFilter falls back to and importLogFilter leaves out of the expression.
void Diagnostics::loadFilterLists() {
    types_ = {{"All", ""}};
    for (const auto &t : kTypes) types_.push_back({t[0], t[1]});
    years_ = {{"All", ""}};
    // Without a lowest year the list would run down to year 0: one year is then the least.
    const core::Year lowest = host_.lowestYear().known() ? host_.lowestYear() : effectiveYear_;
    // Runs from the newest year down: an effective year of 2024 and a lowest of 2022 list 2024,
    // 2023 and 2022. An unknown effective year adds nothing.
    for (core::Year y = effectiveYear_; y.known() && y >= lowest; y -= 1)
        years_.push_back({y.academicText(), y.text()});
    methods_ = {{"All", ""}};
    ReadOnlyTable m(path("LKP", "Methods.dbf"), host_.tablePassword());
    std::vector<FilterEntry> found;
    for (; !m->eof(); m->next()) {
        const std::string method = core::trimmedText(*m, Methods::METHOD.name);
        if (!method.empty()) found.push_back({method, std::to_string(number(*m, Methods::METHOD_ID.name))});
    }
    // Methods are sorted in a list of their own so that "All" stays on top. The comparison is by
    // character code, so capitals come before small letters, and methods with the same name keep
    // their table order.
    std::stable_sort(found.begin(), found.end(),
                     [](const FilterEntry &a, const FilterEntry &b) { return a.display < b.display; });
    methods_.insert(methods_.end(), found.begin(), found.end());
    // Selection and filter are reset together, so that the three indexes and the expression agree.
    typeIndex_ = methodIndex_ = yearIndex_ = 0;
    filter_.clear();
}

// Reads the users, methods and computers into maps by id, then goes through the log once and
// replaces ids with names, which saves a table search for each row. If an id occurs twice, the
// later row's name is kept.
void Diagnostics::fillImportLog() {
    const std::string password = host_.tablePassword();
    std::map<int, std::string> users, methods, computers;
    {
        ReadOnlyTable t(path("SET", "USERS.DBF"), password);
        for (; !t->eof(); t->next())
            users[number(*t, Users::USER_ID.name)] = core::trimmedText(*t, Users::USER_NAME.name) + " (" +
                                                     core::trimmedText(*t, Users::FORENAME.name) + " " +
                                                     core::trimmedText(*t, Users::SURNAME.name) + ")";
    }
    {
        ReadOnlyTable t(path("LKP", "Methods.dbf"), password);
        for (; !t->eof(); t->next())
            methods[number(*t, Methods::METHOD_ID.name)] = core::trimmedText(*t, Methods::METHOD.name);
    }
    {
        ReadOnlyTable t(path("AUD", "Computers.dbf"), password);
        for (; !t->eof(); t->next())
            computers[number(*t, Computers::COMP_ID.name)] = core::trimmedText(*t, Computers::COMPUTER.name);
    }
    ReadOnlyTable log(path("AUD", "ImportLog.dbf"), password, "YRTYPTIME");
    if (!filter_.empty()) log->setFilter(filter_);
    // The columns follow the table's own fields, so a field without a special case below still
    // appears, as plain text.
    columns_.clear();
    for (const auto &f : log->fields()) columns_.push_back(f.name);
    rows_.clear();
    // An id with no entry gives an empty cell, so log rows outlive the deletion of a user, method
    // or computer.
    const auto lookup = [](const std::map<int, std::string> &m, int id) {
        const auto it = m.find(id);
        return it == m.end() ? std::string() : it->second;
    };
    // first() is needed again here, because the filter was set after the constructor had already
    // placed the cursor.
    for (log->first(); !log->eof(); log->next()) {
        std::vector<std::string> row;
        for (int i = 0; i < int(columns_.size()); ++i) {
            const std::string &name = columns_[std::size_t(i)];
            if (name == Log::DATATYPE.name)
                row.push_back(typeName(core::trimmedText(*log, name)));
            else if (name == Log::TIMESTAMP.name)
                row.push_back(log->field(i).isBlank() ? std::string() : core::dayNumberText(log->field(i).asNumber()));
            else if (name == Log::USER_ID.name)
                row.push_back(lookup(users, number(*log, name)));
            else if (name == Log::METHOD_ID.name)
                row.push_back(lookup(methods, number(*log, name)));
            else if (name == Log::COMP_ID.name)
                row.push_back(lookup(computers, number(*log, name)));
            else if (name == Log::FILE_STAMP.name)
                row.push_back(core::dateTimeShown(core::trimmedText(*log, name)));
            else
                row.push_back(valueText(*log, i));
        }
        rows_.push_back(std::move(row));
    }
    // Must be set before the blank row is added. That row gives the window one line to show, and
    // detail() relies on hasData_ to know that it is not a real entry.
    hasData_ = !rows_.empty();
    if (!hasData_) rows_.push_back(std::vector<std::string>(columns_.size()));
}

// An index outside its list falls back to 0, "All": in a list of 4 entries, both -1 and 4 give 0.
// The lists must have been loaded, because an entry of each is read in any case. Table errors from
// the refill pass to the caller.
void Diagnostics::setFilter(int typeIndex, int methodIndex, int yearIndex) {
    const auto valid = [](const std::vector<FilterEntry> &l, int i) { return i >= 0 && i < int(l.size()) ? i : 0; };
    typeIndex_ = valid(types_, typeIndex);
    methodIndex_ = valid(methods_, methodIndex);
    yearIndex_ = valid(years_, yearIndex);
    filter_ = importLogFilter(methods_[std::size_t(methodIndex_)].value, types_[std::size_t(typeIndex_)].value,
                              years_[std::size_t(yearIndex_)].value);
    fillImportLog();
}

void Diagnostics::resetFilter() { setFilter(0, 0, 0); }

// Takes its texts from the rows already prepared for display, so names and dates match the log. An
// invalid row, or the blank row of an empty log, gives an empty detail. The values below are
// listed in the member order of ImportDetail.
ImportDetail Diagnostics::detail(int row) const {
    if (!hasData_ || row < 0 || row >= int(rows_.size())) return {};
    const auto column = [&](std::string_view name) {
        // Searched by name, because positions depend on the table; a column the table lacks gives
        // empty text.
        const auto it = std::find(columns_.begin(), columns_.end(), name);
        return it == columns_.end() ? std::string() : rows_[std::size_t(row)][std::size_t(it - columns_.begin())];
    };
    return {column(Log::DATATYPE.name),  column(Log::METHOD_ID.name), column(Log::USER_ID.name),
            column(Log::COMP_ID.name),   column(Log::TIMESTAMP.name), column(Log::FILENAME.name),
            column(Log::FILE_PATH.name), column(Log::FILE_STAMP.name)};
}

// The configured support folder, or "Support" under the data directory when none is set.
std::string Diagnostics::supportFolder() const {
    return host_.folders().SupportFolder.empty() ? host_.folders().DataDirectory + "/Support"
                                                 : host_.folders().SupportFolder;
}

// Remembers the result in located_ for emailRequest. The three settings files are named where they
// lie, while the user accounts are written out as a new copy on each call; if that fails, the
// result is nothing.
std::optional<Diagnostics::Located> Diagnostics::locate(ConfigurationFile which) {
    const std::string settingsFolder = host_.folders().DataDirectory + "/Data/SET";
    const auto inSettings = [&](const char *file) -> Located {
        const auto p = dbf::os::resolveExisting(settingsFolder + "/" + file);
        // Gives the file's name as found on disk, or the name asked for when it is not found; a
        // missing file raises no error here.
        return {settingsFolder, p ? std::filesystem::path(*p).filename().string() : std::string(file)};
    };
    switch (which) {
    case ConfigurationFile::System: located_ = inSettings("SystemSettings.dbf"); break;
    case ConfigurationFile::Local: located_ = inSettings("LocalSettings.dbf"); break;
    case ConfigurationFile::Site: located_ = inSettings("SiteSettings.dbf"); break;
    case ConfigurationFile::Users: {
        // The support team gets the accounts without their passwords: never the table itself.
        const std::string support = supportFolder();
        try {
            std::filesystem::create_directories(support);
            ReadOnlyTable users(path("SET", "USERS.DBF"), host_.tablePassword());
            // Fields are left out by name, and a field not named here goes into the copy. A new
            // field that holds a password or one-time code must be added to this set.
            static const std::set<std::string> secret = {std::string(Users::PASSWORD.name),
                                                         std::string(Users::ONCE_HASH.name),
                                                         std::string(Users::ONCE_EXPIR.name)};
            std::vector<dbf::FieldDef> fields;
            for (const auto &f : users->fields())
                if (!secret.count(f.name)) fields.push_back({f.name, f.type, f.width, f.decimals, 0});
            // Moved into place only when whole: a failed copy leaves the one sent before.
            core::PendingFile copy(support + "/" + redactedUsersName());
            std::string error;
            // The temporary path is used only after reserve succeeds. Throwing its error text
            // sends this failure to the same message as the others.
            if (!copy.reserve(error)) throw std::runtime_error(error);
            {
                auto out = dbf::store::Table::create(copy.tempPath(), fields);
                for (; !users->eof(); users->next()) {
                    auto r = out.newRecord();
                    // Copied by name, since the left-out fields shift the positions in the new
                    // table.
                    for (const auto &f : fields) r.setValue(f.name, users->field(f.name));
                    out.append(r);
                }
                // The table is closed before commit, so that the finished file is what moves into
                // place.
                out.close();
            }
            if (!copy.commit(error)) throw std::runtime_error(error);
            located_ = Located{support, redactedUsersName()};
        } catch (const std::exception &e) {
            ui_.inform(MessageKind::Error, "TARLO cannot prepare a copy of the user settings file for your support "
                                           "provider in the folder \"" +
                                               support + "\".\r\r" + e.what());
            // Forgets any file located earlier, so that a later e-mail does not attach it in place
            // of the failed copy.
            located_.reset();
        }
        break;
    }
    }
    return located_;
}

// Works with the last result of locate, so locate has to run first for the e-mail to carry a file.
// Without a mail application the user is told to send the copy by other means, and no draft is
// made.
void Diagnostics::emailRequest() {
    const std::string dfe = "DfE " + schoolNumber_;
    const std::string attachment = located_ ? located_->folder + "/" + located_->fileName : std::string();
    if (!mail_.available()) {
        // Names the copy without passwords, never the user table itself.
        const std::string copy = supportFolder() + "/" + redactedUsersName();
        ui_.inform(MessageKind::Warning,
                   "There is no default e-mail application registered on this machine, so TARLO cannot "
                   "automatically e-mail your user information file to your technical support.  Please return the \"" +
                       redactedUsersName() + "\" file\r" + copy +
                       "\rto your technical support, by emailing from another computer or another means.");
        return;
    }
    core::MailDraft draft;
    draft.subject = "TARLO configuration file(s) " + dfe;
    draft.body = "TARLO configuration file(s) attached for " + dfe +
                 ".\n\n<Please add any additional information or contact details supporting the request.>";
    // With no file located, the draft is composed without an attachment, not with an empty path.
    if (!attachment.empty()) draft.attachments.push_back(attachment);
    if (!mail_.compose(draft))
        ui_.inform(MessageKind::Error,
                   "The creation of an e-mail configuration request from TARLO has failed.  Please return the "
                   "configuration files shown in the file list to your support provider by e-mail from another "
                   "computer or by other means (Tarlo Support Services, support@tarlo.example).");
}

}  // namespace tarlo::diagnostics
