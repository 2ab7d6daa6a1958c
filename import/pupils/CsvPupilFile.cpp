/*
 * Brings a CSV pupil file into the interim table in stages, so that a bad file is refused before
 * any pupil is written there. check() reads the file into memory and compares its header with the
 * expected columns; read() takes over that text, loads it into the CSV staging table, has it
 * validated, turns each record into a StagedPupil through csvPupilRow, and hands the complete list
 * to stagePupils. `text_` links the two steps, and the run state carries the path, the cancel
 * signal and the counts. Header and row faults are shown to the user here and end in
 * ImportCancelled; other failures travel as ImportError with their text.
 */
#include "import/pupils/CsvPupilFile.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <fstream>
#include <unordered_map>

#include "core/base/Dates.h"
#include "core/base/Text.h"
#include "core/catalogue/TableCatalogue.h"
#include "core/catalogue/TableFields.h"
#include "core/dbf/Text.h"
#include "core/dbf/expr/Expression.h"
#include "core/LookupLists.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableComponent.h"
#include "core/ui/UserInterface.h"
#include "import/common/CsvReader.h"
#include "import/common/CsvStaging.h"

namespace tarlo::imports::pupils {

namespace {

namespace I = fields::Interim;
using ui::Button;
using ui::MessageKind;

constexpr const char *kSeeSpecification =
    "Please ensure that your CSV file meets the specification for "
    "import or refresh of pupil data from CSV file, available via "
    "'Help | Reference'.";

// Ends with "Record: ", so the caller must append the pupil's details. The advice about the
// specification is worded separately from kSeeSpecification, so a change to one does not reach the
// other.
std::string columnText(std::string_view column, std::string_view what) {
    return "Value found in " + std::string(column) + " column is not a valid " + std::string(what) +
           "; please ensure that your CSV file meets the specification for import or refresh of pupil data from CSV "
           "file, available via 'Help | Reference'.\r\rRecord: ";
}

// Has three outcomes: "True" or "1" gives true, "false", "0" or an empty cell gives false, and
// anything else, such as "Y", gives nullopt, which the caller reports as a fault.
std::optional<bool> truthValue(std::string_view s) {
    const auto among = [u = dbf::upperAscii(s)](const std::vector<std::string> &values) {
        return std::find(values.begin(), values.end(), u) != values.end();
    };
    if (among(csvTrueValues())) return true;
    if (among(csvFalseValues()) || s.empty()) return false;
    return std::nullopt;
}

std::string joined(const std::vector<std::string> &values, std::string_view separator) {
    std::string out;
    for (const std::string &v : values) out += (out.empty() ? "" : std::string(separator)) + v;
    return out;
}

}  // namespace

namespace {

// Returns an empty text when the header is right. Names may be in any case in the file, but the
// expected names are compared as declared and so must be in upper case.
std::string headerFault(std::string_view headerLine, std::string_view file, const std::vector<std::string> &expected) {
    const std::vector<std::string> found = splitCsvHeader(headerLine);
    // The count comes first, because the loop below indexes `expected` by the positions of
    // `found`.
    if (found.size() != expected.size())
        return "The CSV file '" + std::string(file) + "' does not contain the correct number of fields." + "\r\r\t" +
               "Found: " + std::to_string(found.size()) + "\r\t" + "Expected: " + std::to_string(expected.size()) +
               "\r\r" + kSeeSpecification;
    // The order matters as well as the names: two columns swapped are reported at the first of
    // them.
    for (std::size_t i = 0; i < found.size(); ++i)
        if (dbf::upperAscii(found[i]) != expected[i])
            return "The column structure of the CSV file '" + std::string(file) + "' is incorrect." + "\r\r\t" +
                   "Found: " + shownValue(found[i]) + "\r\t" + "Expected: " + expected[i] + "\r\r" + kSeeSpecification;
    return {};
}

}  // namespace

std::string CheckCsvHeaderRow(std::string_view headerLine, std::string_view file, bool virtualSchool) {
    return headerFault(headerLine, file, csvPupilColumns(virtualSchool));
}

std::string CheckCsvColumnStructure(std::string_view headerLine, std::string_view file) {
    return headerFault(headerLine, file, laCsvPupilColumns());
}

// Gives the NC year in the form the interim table holds: "7" becomes "Y07", "12" becomes "Y12" and
// "N1" stays as it is, while "07", "15", "Year 7" and an empty cell become "N/A". A bad year is
// not refused here.
std::string stagedNcYear(std::string_view ncYear) {
    for (const std::string &kept : csvKeptNcYears())
        if (ncYear == kept) return kept;
    // Only "1" to "14" as written, without a leading zero, are year numbers.
    if (ncYear.empty() || ncYear.size() > 2 || ncYear[0] == '0') return "N/A";
    // With at most two characters, all of them digits, std::stoi below can neither throw nor
    // overflow.
    if (!std::all_of(ncYear.begin(), ncYear.end(), [](char c) { return c >= '0' && c <= '9'; })) return "N/A";
    const int n = std::stoi(std::string(ncYear));
    if (n < 1 || n > kCsvLastNcYear) return "N/A";
    return (n < 10 ? "Y0" : "Y") + std::to_string(n);
}

// Gives either the pupil or the message for the first fault met, in the order UPN lengths, gender,
// dates, yes/no values, provision. `column` must return the cell's text without trailing blanks,
// since an empty text is what marks a cell as not given. `rules` should be one object for the
// whole file, because its yearGroups collects results from row to row.
std::variant<StagedPupil, std::string> csvPupilRow(const std::function<std::string(std::string_view)> &column,
                                                   const CsvRowRules &rules) {
    StagedPupil p;
    // Without this column the number stays empty, and appendStagedPupil then uses the school
    // number of the whole import.
    if (rules.schoolColumn) p.schoolNumber = column("SCHOOL_NUM");
    p.upn = column("UPN");
    p.formerUpn = column("FORMERUPN");
    const std::string surname = column("SURNAME");
    p.surname = core::upperText(surname, fields::Pupils::SURNAME.characters);
    p.forename = column("FORENAME");
    // Uses the surname as the file has it, not the upper-case form, so that the user can find the
    // record. It is built before the first check because `fault` puts it into each message.
    const std::string record = shownValue(surname) + "," + shownValue(p.forename) + " (UPN = " + shownValue(p.upn) + ")";
    const auto fault = [&](std::string_view col, std::string_view what, const std::string &part) {
        return columnText(col, what) + record + part + "\r\rCSV import aborted.";
    };

    // A UPN is 13 characters; a longer one is refused here rather than cut in the staging table.
    for (const auto &[col, value] : {std::pair<std::string_view, const std::string &>{"UPN", p.upn},
                                     std::pair<std::string_view, const std::string &>{"FORMERUPN", p.formerUpn}})
        if (value.size() > kCsvUpnWidth)
            return fault(col, "UPN", " has a UPN longer than " + std::to_string(kCsvUpnWidth) + " characters " +
                                         quotedValue(value));

    p.adno = column("ADNO");
    // Either case is accepted and staged in upper case, as the rest of the program expects.
    const std::string gender = column("GENDER");
    // The cell as written is kept for the message; the folded form is what gets staged. An empty
    // gender is not in the list, so it is refused here.
    p.sex = dbf::upperAscii(gender);
    if (std::find(csvGenderValues().begin(), csvGenderValues().end(), p.sex) == csvGenderValues().end())
        return fault("GENDER", "gender value", " has invalid gender " + quotedValue(gender) + " ('M' or 'F' expected)");

    // Ties a column to the words of its message and the field it fills, so one loop serves all
    // three dates. The words begin and end with a space because they stand between the record and
    // the quoted value.
    struct DateColumn {
        std::string_view name, words;
        dbf::Date *into;
    };
    for (const DateColumn &d : {DateColumn{"DOB", " has invalid date of birth ", &p.dob},
                                DateColumn{"DOA", " has invalid date of admission ", &p.doa},
                                DateColumn{"DOL", " has invalid date of leaving ", &p.dol}}) {
        const std::string value = column(d.name);
        // An empty date is no fault at this point: the field stays blank, which the code below
        // reads as no admission date given or, for DOL, as still on roll.
        if (value.empty()) continue;
        *d.into = core::dateByPosition(value);
        // The cell was not empty, so a blank date here means that its text could not be read as
        // one.
        if (d.into->isBlank()) return fault(d.name, "date", std::string(d.words) + quotedValue(value) + " (YYYY-MM-DD expected)");
    }
    // Comes after the loop, so an unreadable admission date is refused and just an empty one gets
    // the default.
    if (p.doa.isBlank()) p.doa = dbf::Date::fromYmd(1990, 1, 1);

    // Needs DOL, so it must follow the dates. For a leaver the column is not read: the NC year
    // stays empty and the year group unset.
    if (p.dol.isBlank()) {
        p.ncYear = stagedNcYear(column("NCYEAR"));
        auto group = rules.yearGroups.find(p.ncYear);
        // Each different NC year is looked up once per file and then remembered, including the
        // answer that it has no year group.
        if (group == rules.yearGroups.end())
            group = rules.yearGroups
                        .emplace(p.ncYear, stagedYearGroup(p.ncYear, rules.ncYears, rules.ncYearComboItems))
                        .first;
        p.yearGroup = group->second;
    }

    struct TruthColumn {
        std::string_view name, words;
        bool *into;
    };
    for (const TruthColumn &t : {TruthColumn{"FSM", " has invalid value for eligibilty for Free School Meals ", &p.fsm},
                                 TruthColumn{"INCARE", " has invalid value for Child in LA Care ", &p.inCare}}) {
        const std::string value = column(t.name);
        const std::optional<bool> truth = truthValue(value);
        if (!truth)
            return fault(t.name, "boolean value",
                         std::string(t.words) + quotedValue(dbf::upperAscii(value)) +
                             " (TRUE/True/1 or FALSE/False/0 expected)");
        *t.into = *truth;
    }

    // From here to the needs, cells are copied as they stand and compared with no list.
    p.ethnicity = column("ETHNICITY");
    p.firstLang = column("FIRSTLANG");
    p.senStatus = column("SENSTATUS");
    p.className = column("CLASS");
    p.need1 = column("PLASCNEED1");
    p.need2 = column("PLASCNEED2");
    p.need3 = column("PLASCNEED3");
    // Without these columns the four texts stay empty. Asking for them regardless would mean
    // looking up columns that an ordinary school's file does not have.
    if (rules.virtualSchool) {
        p.learnDiff = column("LEARNDIFF");
        p.otherNeed1 = column("OTHERNEED1");
        p.otherNeed2 = column("OTHERNEED2");
        p.provision = column("PROVISION");
        // Case is ignored in the comparison, but the value is staged as written, so "special unit"
        // stays in lower case. The expected values are listed from the rules, joined by "/",
        // unless the rules bring a text of their own.
        if (!p.provision.empty() &&
            std::none_of(rules.provisions.begin(), rules.provisions.end(),
                         [&](const std::string &v) { return dbf::equalsAsciiNoCase(v, p.provision); }))
            return fault("PROVISION", "provision value",
                         " has invalid provision value " + quotedValue(p.provision) + " (" +
                             (rules.provisionsExpected.empty() ? joined(rules.provisions, "/") + " expected."
                                                               : rules.provisionsExpected) +
                             ")");
    }
    return p;
}

// Throws ImportError for the first text too long for its interim field, naming the pupil, the
// limit and the actual length. The names in the list are those of the interim table, which differ
// in places from the CSV's: FORMER_UPN here, FORMERUPN there.
void requireStagedPupilFits(const core::TableComponent &interim, const StagedPupil &p) {
    const std::pair<const char *, const std::string *> texts[] = {
        {"UPN", &p.upn},           {"FORMER_UPN", &p.formerUpn}, {"SURNAME", &p.surname},
        {"FORENAME", &p.forename}, {"ADNO", &p.adno},            {"SEX", &p.sex},
        {"NC_YEAR", &p.ncYear},    {"CLASS", &p.className},      {"ETHNICITY", &p.ethnicity},
        {"FIRST_LANG", &p.firstLang}, {"SEN_STATUS", &p.senStatus}, {"PLASCNEED1", &p.need1},
        {"PLASCNEED2", &p.need2},  {"PLASCNEED3", &p.need3},     {"LEARN_DIFF", &p.learnDiff},
        {"OTHERNEED1", &p.otherNeed1}, {"OTHERNEED2", &p.otherNeed2}, {"PROVISION", &p.provision}};
    // Checked against the staged layout: names hold their width in characters of any script.
    for (const auto &[column, text] : texts) {
        const core::FieldDecl *f = interim.table().field(column);
        // A column that the table lacks, or that does not hold characters, has no text width to
        // compare with and is passed over.
        if (!f || f->type != dbf::FieldType::Character || core::textFits(*text, *f)) continue;
        const int most = f->characterWidth();
        throw ImportError(std::string("The ") + column + " value " + quotedValue(*text) + " of the pupil " +
                          shownValue(p.surname) + ", " + shownValue(p.forename) + " (UPN = " + shownValue(p.upn) +
                          ") is longer than TARLO can hold (" + std::to_string(most) +
                          (most == 1 ? " character" : " characters") + ", this one has " +
                          std::to_string(core::characterCount(*text)) + ") - process aborted");
    }
}

namespace {

// Appends the pupil to INTERIM.DBF (open) with STATUS 0 and the match columns empty. `r` fills the
// record: one for all the pupils, so that each field's place in the file is found once.
void appendStagedPupil(core::TableComponent &interim, core::CursorRecord &r, const StagedPupil &p,
                       std::string_view schoolNumber) {
    // The new record is complete only at post() below; the guard stands over it in between, in
    // case setting a field throws.
    interim.append();
    core::EditGuard unfinished(interim);
    r.set(I::UPN, p.upn);
    // A number given in the row, as in the LA's file, takes precedence over the one for the whole
    // import.
    r.set(I::SCHOOL_NUM, p.schoolNumber.empty() ? std::string(schoolNumber) : p.schoolNumber);
    r.set(I::FORMER_UPN, p.formerUpn);
    // With no year group the field is left as append() made it; writing 0 instead would state a
    // year group that nobody gave.
    if (p.yearGroup) r.set(I::YEAR_GRP, *p.yearGroup);
    r.set(I::NC_YEAR, p.ncYear);
    r.set(I::ADNO, p.adno);
    r.set(I::DOA, p.doa);
    r.set(I::DOL, p.dol);
    r.set(I::CLASS, p.className);
    r.set(I::SURNAME, p.surname);
    r.set(I::FORENAME, p.forename);
    r.set(I::SEX, p.sex);
    r.set(I::DOB, p.dob);
    r.set(I::SEN_STATUS, p.senStatus);
    r.set(I::FSM, p.fsm);
    r.set(I::FIRST_LANG, p.firstLang);
    r.set(I::ETHNICITY, p.ethnicity);
    r.set(I::IN_CARE, p.inCare);
    r.set(I::PLASCNEED1, p.need1);
    r.set(I::PLASCNEED2, p.need2);
    r.set(I::PLASCNEED3, p.need3);
    r.set(I::LEARN_DIFF, p.learnDiff);
    r.set(I::OTHERNEED1, p.otherNeed1);
    r.set(I::OTHERNEED2, p.otherNeed2);
    r.set(I::PROVISION, p.provision);
    r.set(I::STATUS, 0);
    interim.post();
}

}  // namespace

// Writes the pupils in the order given and counts each one after its record is posted, so that the
// count holds if a later one fails.
void stagePupils(core::TableComponent &interim, const std::vector<StagedPupil> &pupils, std::string_view schoolNumber,
                 ImportRunState &run, ui::Progress &progress) {
    // The bar goes on from where the reading left it.
    const int from = progress.GetProgressPosition() < 100 ? progress.GetProgressPosition() : 0;
    std::size_t done = 0;
    core::CursorRecord r(interim);
    for (const StagedPupil &p : pupils) {
        appendStagedPupil(interim, r, p, schoolNumber);
        ++run.counts.staged;
        // Multiplies before dividing, as whole numbers would otherwise give 0 until the last
        // pupil. Starting from 40 with three pupils, the bar goes to 60, 80 and 100. An empty list
        // does not enter the loop, so nothing is divided by zero.
        progress.SetProgressPosition(from + static_cast<int>(++done * static_cast<std::size_t>(100 - from) / pupils.size()));
    }
    progress.SetProgressPosition(100);
}

// Gives no year group when either list is missing, when the NC year is not among the names
// offered, or when its group is blank. "N/A" or "X" therefore has one just when the lists provide
// it.
std::optional<int> stagedYearGroup(const std::string &ncYear, const core::NcYearTable *ncYears,
                                   const std::vector<std::string> *ncYearComboItems) {
    if (!ncYears || !ncYearComboItems || core::listIndexOfName(*ncYearComboItems, ncYear, '\t') < 0) return std::nullopt;
    const std::string group = dbf::trimmedRight(core::NcYearToYearGroup(*ncYears, ncYear));
    // Blanks are removed on both sides, so " 7 " gives 7. What remains must begin with a number,
    // since std::stoi throws otherwise.
    const std::size_t at = group.find_first_not_of(' ');
    if (at == std::string::npos) return std::nullopt;
    return std::stoi(group.substr(at));
}

// Sets up the texts and names the import framework asks for. The parameter `reading` has been
// moved from by the time the body runs, so the body must use `reading_`.
CsvPupilImporter::CsvPupilImporter(ui::UserInterface &ui, CsvPupilReading reading, PupilImportMode mode)
    : ui_(ui), reading_(std::move(reading)), mode_(mode) {
    format_.dialogTitle = "Select Comma Separated Variable (CSV) file from which to import or refresh pupil data";
    format_.filter = "CSV files|*.csv";
    format_.defaultExtension = "csv";
    format_.sourceWords = std::string(csvPupilSource().text);
    format_.fileWords = "CSV file";
    format_.stagingComponent = "taInterim";
    format_.validationMode = "InterimData";
    format_.backupType = std::string(csvPupilSource().backupType);
    format_.auditMethod = std::string(csvPupilSource().auditMethod);
    format_.helpContext = 4103;
    // The LA module differs from the school's import in these two settings; the rest of the format
    // is shared.
    if (reading_.laModule) {
        format_.validationMode = "ImportCSVLaModule";
        format_.helpContext = reading_.helpContext;
    }
    const std::string tag(csvPupilSource().tag);
    refreshQuestion_.sameFileAndStamp = "A " + tag + " pupil data file with the same name and timestamp has already been imported.";
    refreshQuestion_.sameStamp = "A " + tag +
                                 " pupil data file with the same timestamp has already been imported (and may be the "
                                 "same file renamed).";
    refreshQuestion_.olderFile = "The time stamp of the " + tag +
                                 " pupil data file you are about to import is earlier than the time stamp of the most "
                                 "recently imported TARLO pupil data file.";
    refreshQuestion_.helpContext = reading_.laModule ? reading_.helpContext : modeHelpContext(mode_);
}

// Must accept the file before read() can use it: `text_` is cleared first and set as the last
// step, so a text held there is one whose header has passed. A failure leaves none from an earlier
// file.
void CsvPupilImporter::check(ImportRunState &run) {
    const std::string &file = run.path;
    text_.reset();
    std::error_code ec;
    // With the error code, a path that cannot be examined counts as not found and does not throw a
    // file system error of its own.
    if (!std::filesystem::is_regular_file(file, ec)) throw ImportError("Cannot find file '" + file + "' - process aborted");
    // Opens the file just to see whether it can be read, and closes it at once, so that a locked
    // file gets advice that differs from a missing one.
    if (!std::ifstream(file, std::ios::binary))
        throw ImportError("Unable to open and read the CSV data export file '" + file +
                          "'.  Please ensure that this file is not " +
                          "currently open in another application." + "\r\r" + "Import from CSV file aborted.");
    // The guard refuses binary and oversized files and gives the UTF-8 text, held until read: the
    // file is read whole and once, so nothing need be copied to the disk.
    TextInMemory text = readImportTextFile(file, run.limitMb(), run.cancel);
    // An empty file has no header to compare; it is left to read(), which refuses a file without
    // rows.
    if (!text.text.empty()) {
        std::string_view header(text.text);
        // If there is no line break, find() gives npos and the whole text is the header. Line ends
        // of "\r\n" leave a "\r", which the next line takes off so that it does not become part of
        // the last column's name.
        header = header.substr(0, header.find('\n'));
        if (!header.empty() && header.back() == '\r') header.remove_suffix(1);
        const std::string fault = reading_.laModule ? CheckCsvColumnStructure(header, file)
                                                    : CheckCsvHeaderRow(header, file, reading_.virtualSchool);
        if (!fault.empty()) {
            ui_.inform(MessageKind::Error, fault, reading_.laModule ? reading_.helpContext : 0);
            // The fault has just been shown to the user, so the run ends without carrying a second
            // message.
            throw ImportCancelled();
        }
    }
    // `header` is a view into this text, so the text may be moved only after the last use of the
    // view.
    text_ = std::move(text);
}

std::optional<ImportLogKind> CsvPupilImporter::logKind() const {
    return ImportLogKind{"PUP", reading_.auditMethodId, reading_.currentYear};
}

// The pointer leads into this object and is valid as long as the importer lives; null stands for
// the runs that do not ask.
const EarlierImportTexts *CsvPupilImporter::refreshQuestion() const {
    // The LA's pupil lists are always refreshed: it asks in every run.
    return mode_ == PupilImportMode::Refresh || reading_.laModule ? &refreshQuestion_ : nullptr;
}

// Uses up the text that check() kept, so a second call checks and reads the file afresh. Nothing
// reaches the interim table until the last line.
void CsvPupilImporter::read(ImportRunState &run) {
    const std::string &file = run.path;
    if (!text_) check(run);
    // The size is taken before the move below, after which the string's length can no longer be
    // relied on; the staging needs it to work out percentages.
    const std::uint64_t bytes = text_->text.size();
    std::istringstream in(std::move(text_->text));
    text_.reset();

    const std::string tag(csvPupilSource().tag);
    ui::Progress &progress = ui_.progress();
    // Must be asked before the scope below shows the window. If a caller already had it open, the
    // status and the bar are set separately further down.
    const bool ownProgress = !progress.isShown();
    ui::ProgressScope shown(progress, {.caption = reading_.laModule ? "Create or refresh pupil data from " + tag + " file"
                                                  : (mode_ == PupilImportMode::Extract ? "Create" : "Refresh") +
                                                        std::string(" pupil data from ") + tag + " file",
                                       .status = "Reading data from " + tag + " file - please wait",
                                       .barVisible = true});
    if (!ownProgress) {
        progress.setStatus("Reading data from " + tag + " file - please wait");
        progress.setBarVisible(true);
    }

    core::TableComponent &csv = *reading_.interimCsv;
    // Closed before stageCsvRows is given the path of the table's file; it is opened again below,
    // once the rows are in it.
    if (csv.isOpen()) csv.close();
    std::uint32_t rows = 0;
    {
        CsvReader reader(in);
        std::vector<std::string> header;
        // Takes the header row off the reader, so that staging begins with the first pupil. Its
        // names were compared in check().
        reader.next(header);
        CsvStaging s;
        s.table = &csv.table();
        s.path = csv.filePath();
        s.module = &csv.module();
        s.identityColumns = {"UPN", "FORMERUPN", "SURNAME", "FORENAME"};
        // The validation reads the rows in UPN order (its duplicate check); the pupils are read
        // from them in record order.
        s.builtTags = std::vector<std::string_view>{"UPN"};
        s.cancel = run.cancel;
        s.totalBytes = bytes;
        s.progress = [&progress](int percent) { progress.SetProgressPosition(percent); };
        try {
            rows = stageCsvRows(reader, s);
        } catch (const ImportError &e) {
            // Puts the file's name before the reader's reason, which on its own does not say which
            // import it belongs to.
            throw ImportError("Unable to read data from CSV data export file '" + file + "' - process aborted" +
                              "\r\r" + e.what());
        }
    }
    // A file with nothing but its header ends here, before the validation.
    if (rows == 0) throw ImportError("No pupil data was found in the file '" + file + "' - process aborted");
    run.counts.read = rows;

    core::OpenedTable table(csv);
    // The validation is optional: when none is set, the rows go straight on to the checks below. A
    // refusal ends the run before any pupil is built.
    if (reading_.validateCsv && !reading_.validateCsv(rows)) throw ImportCancelled();

    progress.setStatus("Loading data from " + tag + " file");
    CsvRowRules rules;
    rules.virtualSchool = reading_.virtualSchool;
    rules.provisions = acceptedProvisions(reading_.schoolType);
    rules.ncYears = reading_.ncYears;
    rules.ncYearComboItems = reading_.ncYearComboItems;
    // The LA's file has the four last columns whatever the reading says of a virtual school, so
    // the flag is forced on; in the rules it decides just whether those columns are read. The
    // provisions chosen by school type above are replaced, as an LA's pupils come from schools of
    // every type.
    if (reading_.laModule) {
        rules.virtualSchool = true;
        rules.schoolColumn = true;
        rules.provisions = laProvisions();
        rules.provisionsExpected =
            "Special school/Mainstream school/Resourced provision/Special unit/Pupil referral unit expected";
    }
    const int rowHelp = reading_.laModule ? reading_.helpContext : modeHelpContext(mode_);
    // Every row is checked before the first is staged: the first bad one stops the import.
    std::vector<StagedPupil> staged;
    staged.reserve(rows);
    // Clears the index order left by the validation, so that the rows come as they stand in the
    // file: the fault reported is the first one there, and the pupils are staged in the same
    // order.
    table->setOrder("");
    // Each column's position found once, not by name for every cell of every row.
    std::unordered_map<std::string_view, int> positions;
    // The keys are views of the table's field names and so depend on the table staying open, which
    // `table` ensures to the end of this function.
    for (std::size_t i = 0; i < table->fields().size(); ++i)
        positions.emplace(table->fields()[i].name, static_cast<int>(i));
    // Trailing blanks are removed because a character field is padded to its width; without that
    // an empty cell would not count as empty in csvPupilRow. A name without a known position is
    // looked up by name.
    const auto column = [&](std::string_view f) {
        const auto at = positions.find(f);
        return at == positions.end() ? core::rightTrimmedText(*table, f)
                                     : core::trimmedRight(table->field(at->second).asText());
    };
    // Read a block of records at a time: the walk only reads.
    table->setSequential(true);
    for (bool on = table->first(); on; on = table->next()) {
        auto row = csvPupilRow(column, rules);
        if (const std::string *fault = std::get_if<std::string>(&row)) {
            // Reading in blocks is switched off on this way out as well as after the loop, so that
            // the table does not keep the setting.
            table->setSequential(false);
            ui_.inform(MessageKind::Error, *fault, rowHelp);
            throw ImportCancelled();
        }
        staged.push_back(std::move(std::get<StagedPupil>(row)));
    }
    table->setSequential(false);
    // Reached only when every row has passed, so a fault in the last row still leaves the interim
    // table without any of this file's pupils.
    stagePupils(*reading_.interim, staged, reading_.schoolNumber, run, progress);
}

}  // namespace tarlo::imports::pupils
