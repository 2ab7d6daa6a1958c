/*
 * Turns a PIVATS CSV export into rows of the staging table and replaces the scores in them with
 * the codes of the lookup lists. inspect has to come first: it picks the layout from the first
 * line, and read, load and convert follow layout_ without testing it. read loads a copy of the
 * file and then cleans the rows, dropping those of unavailable years and older duplicates; convert
 * runs last. PIVATS 4 files load straight into staging, while PIVATS 5 files go through
 * taPivats5Data and are gathered into one row per pupil and date. Failures leave as ImportError.
 */
#include "import/assessment/PivatsImport.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <tuple>

#include "core/GlobalVariables.h"
#include "core/base/Format.h"
#include "core/base/Text.h"
#include "core/catalogue/TableCatalogue.h"
#include "core/dbf/DbfError.h"
#include "core/LookupLists.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TdmImport.h"
#include "core/modules/TableFileWriter.h"
#include "core/pupildata/AuditMethods.h"
#include "core/pupildata/YearTables.h"
#include "core/ui/UserInterface.h"
#include "import/assessment/ExternalSources.h"
#include "import/common/CsvReader.h"
#include "import/common/CsvStaging.h"

namespace tarlo::imports::assessment {

namespace {

constexpr const char *kCannotOpen =
    "Cannot open required tables in exclusive mode - import of data aborted. Please ensure no other users are "
    "running TARLO.";
constexpr const char *kCannotOpenPivats5 =
    "Cannot open taPivats5Data in exclusive mode - import of data aborted. Please ensure no other users are running "
    "TARLO.";
constexpr const char *kStructure =
    "The structure of your PIVATS CSV export file does not match any known version for the structure of this "
    "file.\r\rWe suggest you create a new data download from the PIVATS website and try importing this "
    "newly-created file into TARLO.\r\rIf problems persist, please make a note of this message and contact your "
    "support provider for assistance.";

// The column count alone identifies a layout, so a new entry needs a count that no other has. Both
// PIVATS 5 counts share one staging file, while the two PIVATS 4 counts each have their own.
const PivatsLayout kLayouts[] = {
    {49, "PIVATS 4", "InterimPivatsNew.dbf", false, "AUD_ImportPIVATS4",
     "ERROR - Records with invalid PIVATS 4 scores found"},
    {32, "PIVATS 4", "InterimPIVATS.dbf", false, "AUD_ImportPIVATS4",
     "ERROR - Records with invalid PIVATS 4 scores found"},
    {19, "PIVATS 5", "InterimPivats5.dbf", true, "AUD_ImportPIVATS5",
     "ERROR - Records with invalid PIVATS 5 outcomes found"},
    {26, "PIVATS 5", "InterimPivats5.dbf", true, "AUD_ImportPIVATS5",
     "ERROR - Records with invalid PIVATS 5 outcomes found"},
};

// A field the table lacks reads as empty, so the same code can run on staging files with different
// columns.
std::string text(const core::TableComponent &t, const char *field) {
    return t.fieldIndex(field) >= 0 ? core::trimmed(core::fieldText(t, field)) : std::string();
}

// "DD/MM/YYYY" as "YYYYMMDD" for ordering; empty when not such a date.
std::string sortableDate(const std::string &d) {
    // The year test comes first, so the substr calls work on a full date: "05/09/2010" gives
    // "20100905", which sorts by date when compared as text.
    if (academicYearOf(d) == 0) return {};
    return d.substr(6, 4) + d.substr(3, 2) + d.substr(0, 2);
}

// The text form of a PIVATS 4 score as the cross-references name it: blank, "0", or two decimals.
std::string scoreText(const dbf::Value &v) {
    // The result is used as a name in the level lists and must match their spelling: 5.5 becomes
    // "5.50", but zero is "0" and not "0.00". A text value is used as it stands, apart from outer
    // blanks.
    if (v.isBlank()) return {};
    if (v.type() != dbf::ValueType::Number) return core::trimmed(v.asText());
    if (v.asNumber() == 0) return "0";
    return core::fixedText(v.asNumber(), 2);
}

// These three fields are looked up in PivatsPsdLevelMap by convert; its other PIVATS 4 fields use
// PivatsNcLevelMap.
bool personalDevelopment(const std::string &field) {
    return field == "INTERACT" || field == "INDEPEND" || field == "ATTENTION";
}

// Deletes the rows (in natural order) for which `drop` holds, once all have been looked at (a
// deletion moves the cursor); the number of rows left.
std::uint32_t deleteRows(core::TableComponent &t, const std::function<bool()> &drop) {
    // The predicate takes no argument: it reads the row the cursor stands on, so it must not move
    // the cursor. The later deletions rely on record numbers staying the same while other rows are
    // deleted.
    t.setOrder("");
    std::vector<std::uint32_t> doomed;
    std::uint32_t kept = 0;
    for (bool on = t.first(); on; on = t.next()) {
        if (drop())
            doomed.push_back(t.recno());
        else
            ++kept;
    }
    for (std::uint32_t recno : doomed) {
        t.goTo(recno);
        t.deleteRecord();
    }
    return kept;
}

bool allBlank(const core::TableComponent &t) {
    for (int i = 0; i < static_cast<int>(t.fields().size()); ++i) {
        const dbf::Value v = t.field(i);
        // A number 0 is not blank, so a row holding just a zero counts as filled.
        if (v.isBlank()) continue;
        if (v.type() == dbf::ValueType::Text && core::trimmed(v.asText()).empty()) continue;
        if (v.type() == dbf::ValueType::Logical) continue;  // new rows start false
        return false;
    }
    return true;
}

}  // namespace

// Case does not matter: "Sep" and "SEP" both give "09". Text that is no month abbreviation comes
// back unchanged.
std::string MonthAbbrevToNumber(std::string_view month) {
    static const char *kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                    "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    for (int i = 0; i < 12; ++i)
        if (core::equalsAsciiNoCase(month, kMonths[i])) {
            // Room for two digits and the terminator.
            char buffer[3];
            std::snprintf(buffer, sizeof buffer, "%02d", i + 1);
            return buffer;
        }
    return std::string(month);
}

// Works in two steps: "05-Sep-10" first gets its century and becomes "05-Sep-2010", then
// "05/09/2010". Dates in any other shape, including those already written with slashes, come back
// with just their outer blanks removed.
std::string normalisePivatsDate(std::string_view date) {
    std::string d = core::trimmed(date);
    if (d.empty()) return d;
    if (d.size() == 9 && d[2] == '-' && d[6] == '-') {
        const std::string yy = d.substr(7, 2);
        const bool digits = std::all_of(yy.begin(), yy.end(), [](char c) { return c >= '0' && c <= '9'; });
        // Years 00 to 50 fall in the 2000s and 51 to 99 in the 1900s, so "50" is 2050 and "51" is
        // 1951. The digit test before this keeps std::stoi from throwing.
        if (digits) d = d.substr(0, 7) + (std::stoi(yy) <= 50 ? "20" : "19") + yy;
    }
    if (d.size() == 11 && d[2] == '-' && d[6] == '-')
        return d.substr(0, 2) + "/" + MonthAbbrevToNumber(d.substr(3, 3)) + "/" + d.substr(7, 4);
    return d;
}

// Moves an average to the nearest score the list names. Zero and scores already listed are
// returned as they are. The numeric names must rise through the list, because the first point not
// below x ends the search.
double NearestPivatsScore(double x, const std::vector<std::string> &map) {
    if (x == 0) return 0;
    if (core::listIndexOfName(map, core::fixedText(x, 2)) >= 0) return x;
    std::vector<double> points;
    for (std::size_t i = 2; i < map.size(); ++i) {
        const std::string name(core::listName(map[i]));
        try {
            // std::stod throws for a name that is no number; such an entry is simply not a point.
            points.push_back(std::stod(name));
        } catch (const std::exception &) {
        }
    }
    if (points.empty()) return x;
    // Starting at 1 ensures a lower neighbour. An x below the first point still gives that point,
    // since x - lower is then negative.
    for (std::size_t k = 1; k < points.size(); ++k)
        if (points[k] >= x) {
            const double lower = points[k - 1], upper = points[k];
            // A tie goes up: between 5.00 and 5.50, 5.25 gives 5.50 and 5.20 gives 5.00.
            return x - lower < upper - x ? lower : upper;
        }
    // Above the highest point (validation refuses the scores that give it): the highest.
    return points.size() == 1 ? points[0] : points.back();
}

const PivatsLayout *pivatsLayoutFor(int columns) {
    // The result points into a static table, so layout_ can hold it for as long as the importer
    // lives.
    for (const PivatsLayout &l : kLayouts)
        if (l.columns == columns) return &l;
    return nullptr;
}

int pivatsColumnCount(std::string_view firstLine, bool &header) {
    std::string line(firstLine);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    header = false;
    // A blank first line counts 0 columns, which matches no layout, and inspect then refuses the
    // file.
    if (line.empty()) return 0;
    std::replace(line.begin(), line.end(), ' ', '_');
    // One trailing comma does not make a column: "UPN,SURNAME," counts as 2.
    if (!line.empty() && line.back() == ',') line.pop_back();
    int count = 1;
    for (char c : line)
        if (c == ',') ++count;
    const std::string first = line.substr(0, line.find(','));
    // The test is exact, case included. When it fails, the first line is taken as data and load
    // does not skip it.
    header = first == "UPN";
    return count;
}

PivatsImporter::PivatsImporter(const PivatsParts &parts, ui::UserInterface &ui, PivatsServices services)
    : parts_(parts), ui_(ui), services_(std::move(services)) {
    format_.dialogTitle = "Select PIVATS data export file";
    format_.filter = "CSV files (*.csv,*.txt)|*.TXT;*.CSV";
    format_.sourceWords = "PIVATS";
    format_.fileWords = "PIVATS export file";
    format_.stagingComponent = "taInterimPivats";
    format_.validationMode = "ImportPivats";
    format_.reportName = "PivatsDataReport";
    format_.backupType = "BCK_PIVATS";
    // A starting value: inspect replaces it, and fileWords too, once the layout is known.
    format_.auditMethod = "AUD_ImportPIVATS4";
    format_.helpContext = 4150;
}

core::TableComponent &PivatsImporter::staging() { return parts_.imports.taInterimPivats; }

// Empty until inspect has found a layout, and also when the lookup lists hold nothing for the
// variant. The list is returned as a copy.
std::vector<std::string> PivatsImporter::linkedAspects() const {
    if (!layout_) return {};
    const std::vector<std::string> *l = linkedAspectsOf(parts_.lookups, layout_->variant);
    return l ? *l : std::vector<std::string>{};
}

std::string PivatsImporter::previewKind() const { return layout_ ? layout_->variant : std::string(); }

// Before inspect has found a layout the messages say plain "PIVATS"; afterwards they name the
// variant, such as "PIVATS 5".
AssessmentTexts PivatsImporter::texts() const {
    const std::string v = layout_ ? layout_->variant : "PIVATS";
    AssessmentTexts t;
    t.progressCaption = "PIVATS data import";
    t.noResults = "No assessment results were found in the file for the years selected for import - process aborted";
    t.previewNotice = "A report will now be displayed showing the assessment results that are about to be imported "
                      "into TARLO from the selected " + v + " CSV export file." + "\r\r" +
                      "Please check this report carefully to ensure that the data to be imported is correct and "
                      "complete." + "\r\r" +
                      "For further information on the correlation of PIVATS results to TARLO results, please refer "
                      "to the guidance documents available via the menu option Help | Reference.";
    t.proceedQuestion = "Do you wish to proceed with importing data from the selected " + v + " data export file into TARLO?";
    t.overwriteWarning = "Import of data from this " + v + " export file will update results for all fields lined to " +
                         v + "." + "\r\r" +
                         "Any manual changes you have made to such results in TARLO via the temporary enabling of "
                         "manual editing will be overwritten." + "\r\r" + "Are you sure you wish to proceed?";
    t.backupText = "Backup prior to PIVATS data import - please wait";
    t.retryPrompt = "Cannot open required tables in exclusive mode. Please ensure no other users are running "
                    "TARLO\r\rTry to resolve the problem, and click \"Retry\" to continue, or click \"Abort\" to "
                    "cancel this import.";
    t.importingText = "Importing assessment data from " + v + " data export file";
    t.successText = "Import of results from " + v + " data export file succeeded.";
    t.convertingText = "Converting PIVATS scores";
    return t;
}

void PivatsImporter::inspect(ImportRunState &run) {
    std::error_code ec;
    // With the error code passed in, a path that cannot be examined counts as not found instead of
    // throwing a filesystem exception.
    if (!std::filesystem::is_regular_file(run.path, ec))
        throw ImportError("Unable to find the PIVATS data export file '" + run.path + "' - process aborted");
    std::ifstream in(run.path, std::ios::binary);
    if (!in)
        throw ImportError("Unable to open and read the PIVATS data export file '" + run.path +
                          "', it may be opened in another application. - process aborted");
    // The layout is decided from the first line as the file holds it; the guard reads it all later.
    std::string first;
    std::getline(in, first);
    // A UTF-8 byte order mark would otherwise stick to the first heading, and "UPN" would not be
    // recognised as a header.
    if (first.size() >= 3 && first.compare(0, 3, "\xEF\xBB\xBF") == 0) first.erase(0, 3);
    layout_ = pivatsLayoutFor(pivatsColumnCount(first, header_));
    if (!layout_) throw ImportError(kStructure);
    // The audit method, the file wording and the names in run.years.source depend on the variant,
    // so they are set as soon as it is known.
    parts_.audit.CurrentAuditMethod = core::auditMethodId(parts_.audit, layout_->auditMethod);
    format_.auditMethod = layout_->auditMethod;
    format_.fileWords = layout_->variant + " export file";
    run.years.source.PivatsVariantName = layout_->variant;
    run.years.source.PivatsErrorLine = layout_->invalidScoreLine;
}

void PivatsImporter::read(ImportRunState &run) {
    const std::string variant = layout_->variant;
    // The question comes before any table is touched, so cancelling leaves earlier staging data in
    // place. Without a chooseSubjects service the step is skipped.
    if (services_.chooseSubjects && !services_.chooseSubjects(variant)) throw ImportCancelled();
    // Read after the subject choice, so that it reflects what the lists hold by then.
    run.years.source.PivatsScoreFields = linkedAspects();

    ui::Progress &progress = ui_.progress();
    progress.SetProgressCaption("PIVATS data import");
    progress.setStatus("Reading data from PIVATS data export file");
    // From here on the rows come from the copy, and run.path serves in messages.
    const TextCopy copy = copyImportTextFile(run.path, run.limitMb(), run.work(), run.cancel);
    load(run, copy.path);
    core::TableComponent &t = staging();
    // The order of these steps matters. Collating fills the staging table for PIVATS 5, so it
    // precedes any cleaning. For PIVATS 4 the dates must read "DD/MM/YYYY" before filterYears and
    // removeDuplicates work out academic years from them. The ICT average needs scores, so it is
    // taken before convert turns them into codes.
    if (layout_->loadsPivats5Data) collatePivats5Data();
    if (!layout_->loadsPivats5Data) normaliseDates();
    filterYears(run);
    if (!layout_->loadsPivats5Data) averageIct();
    removeDuplicates();
    run.counts.staged = 0;
    t.clearFilter();
    t.setOrder("");
    // Counted afresh because the steps above delete rows; convert uses the count as the total for
    // its progress.
    for (bool on = t.first(); on; on = t.next()) ++run.counts.staged;
}

void PivatsImporter::load(ImportRunState &run, const std::string &copyPath) {
    core::TableComponent &t = staging();
    core::TableComponent &p5 = parts_.imports.taPivats5Data;
    // Both tables are taken for this import alone before anything is replaced.
    t.close();
    // One component serves the different staging files, so it is closed, pointed at the layout's
    // file and then opened again.
    t.setFileName(layout_->stagingFile);
    t.setExclusive(true);
    p5.close();
    p5.setExclusive(true);
    try {
        std::error_code ec;
        if (!std::filesystem::exists(t.filePath(), ec)) t.createTable();
        // Opening and closing at once tests whether the table can be had exclusively, before its
        // contents are replaced.
        t.open();
        t.close();
    } catch (const dbf::DbfError &) {
        throw ImportError(kCannotOpen);
    }
    try {
        std::error_code ec;
        if (!std::filesystem::exists(p5.filePath(), ec)) p5.createTable();
        p5.open();
        p5.close();
    } catch (const dbf::DbfError &) {
        throw ImportError(kCannotOpenPivats5);
    }

    // PIVATS 5 rows, one for each aspect, go into taPivats5Data first; PIVATS 4 rows already have
    // the shape of the staging table.
    core::TableComponent &target = layout_->loadsPivats5Data ? p5 : t;
    const core::TableDecl *decl = core::findTableByFile(layout_->loadsPivats5Data ? "Pivats5Data.dbf" : layout_->stagingFile,
                                                        core::DataModuleId::Import);
    if (!decl) throw ImportError(kCannotOpen);
    std::ifstream in(copyPath, std::ios::binary);
    CsvReader reader(in);
    std::vector<std::string> headerCells;
    // Reading the heading line here keeps it from being staged as a pupil.
    if (header_) reader.next(headerCells);
    CsvStaging s;
    s.table = decl;
    s.path = target.filePath();
    s.module = &target.module();
    s.identityColumns = {"UPN", "SURNAME", "FORENAME", "FORENAMES"};
    s.cancel = run.cancel;
    // PIVATS 5 files of 19 and of 26 columns load into the same table, so cells beyond its fields
    // are passed over. For PIVATS 4 this stays off.
    s.ignoreExtraCells = layout_->loadsPivats5Data;
    std::uint32_t rows = 0;
    try {
        rows = stageCsvRows(reader, s);
    } catch (const ImportError &e) {
        throw ImportError("Unable to read data from PIVATS data export file '" + run.path + "' - process aborted" +
                          "\r\r" + e.what());
    }
    // Set before the blank rows are deleted below, so any that were staged are still included.
    run.counts.read = rows;
    if (layout_->loadsPivats5Data) {
        // The staging table starts empty: a new file of its layout.
        const core::TableDecl *staged = core::findTableByFile(layout_->stagingFile, core::DataModuleId::Import);
        core::newModuleFile(t.module(), *staged, t.filePath())->finish();
    }
    try {
        target.open();
        if (&target != &t) t.open();
    } catch (const dbf::DbfError &) {
        throw ImportError(kCannotOpen);
    }
    // Lines of nothing but commas load as blank rows.
    target.setOrder("");
    // Has to happen before the collation, where blank rows would form a group and add an empty
    // pupil.
    deleteRows(target, [&target] { return allBlank(target); });
}

// Gathers the rows of one pupil and assessment date into one staging row with a column per
// subject: three rows that differ just in ASPECT and JUDGEMENT become one row with three outcomes
// filled in.
void PivatsImporter::collatePivats5Data() {
    core::TableComponent &p5 = parts_.imports.taPivats5Data;
    core::TableComponent &t = staging();
    // Grouping compares each row with the one before it, so this order has to bring rows with the
    // same key together.
    p5.setOrder("UPNPUPLDAT");
    using Key = std::tuple<std::string, std::string, std::string, std::string, std::string, std::string>;
    std::optional<Key> group;
    const auto keyOf = [&p5] {
        return Key{text(p5, "UPN"), text(p5, "SURNAME"), text(p5, "FORENAMES"), text(p5, "GENDER"), text(p5, "DOB"),
                   text(p5, "ASSESSED")};
    };
    for (bool on = p5.first(); on; on = p5.next()) {
        const Key key = keyOf();
        if (!group || *group != key) {
            // A staging row stays open while its group lasts. It is posted when the key changes,
            // and the last one after the loop.
            if (group) t.post();
            group = key;
            t.append();
            t.setField("UPN", dbf::Value::text(std::get<0>(key)));
            t.setField("SURNAME", dbf::Value::text(std::get<1>(key)));
            t.setField("FORENAME", dbf::Value::text(std::get<2>(key)));
            t.setField("GENDER", dbf::Value::text(std::get<3>(key)));
            t.setField("DOB", dbf::Value::text(std::get<4>(key)));
            t.setField("ASSESSED", dbf::Value::text(std::get<5>(key)));
        }
        const std::string column = core::listValue(parts_.lookups.Pivats5SubjectMap, text(p5, "ASPECT"));
        // An aspect that has no entry in the map, or whose column the staging table lacks, is
        // passed over without an error.
        if (!column.empty() && t.fieldIndex(column) >= 0) {
            const std::string judgement = text(p5, "JUDGEMENT");
            const auto width = static_cast<std::size_t>(t.fields()[static_cast<std::size_t>(t.fieldIndex(column))].width);
            if (judgement.size() > width) {
                // The staging row is still being appended, so it is dropped before the import
                // stops. An outcome that is too long ends the import rather than being cut to
                // another outcome.
                t.cancel();
                throw ImportError("Unable to read data from PIVATS data export file - the outcome '" + judgement +
                                  "' is longer than " + std::to_string(width) + " characters - process aborted");
            }
            t.setField(column, dbf::Value::text(judgement));
        }
    }
    // An empty table opens no group, and then there is nothing to post.
    if (group) t.post();
}

void PivatsImporter::normaliseDates() {
    core::TableComponent &t = staging();
    t.setOrder("");
    for (bool on = t.first(); on; on = t.next()) {
        const std::string assessed = text(t, "ASSESSED"), dob = text(t, "DOB");
        const std::string a = normalisePivatsDate(assessed), d = normalisePivatsDate(dob);
        // Rows whose dates already have the wanted form are not written again.
        if (a == assessed && d == dob) continue;
        t.edit();
        core::EditGuard unfinished(t);
        t.setField("ASSESSED", dbf::Value::text(a));
        t.setField("DOB", dbf::Value::text(d));
        t.post();
    }
}

void PivatsImporter::filterYears(ImportRunState &run) {
    core::TableComponent &t = staging();
    t.setOrder("");
    // Drops rows without an assessment date and those whose academic year has no table available
    // for this import. If none remain, the import ends with the message below.
    const std::uint32_t left = deleteRows(t, [&] {
        const std::string assessed = text(t, "ASSESSED");
        return assessed.empty() || !core::IsYearTableAvailable(parts_.years, run.years, academicYearOf(assessed));
    });
    if (left == 0)
        throw ImportError("No assessment results were found in the file '" + run.path +
                          "' for the years selected for import - process aborted");
}

// Fills ICT with the average of ICT1 to ICT3, moved to a listed score because convert looks the
// result up by name in the same list. Staging files without an ICT field are left alone.
void PivatsImporter::averageIct() {
    core::TableComponent &t = staging();
    if (t.fieldIndex("ICT") < 0) return;
    t.setOrder("");
    ui::Progress &progress = ui_.progress();
    // At least 1, so the percentage never divides by zero.
    const std::uint32_t total = std::max<std::uint32_t>(1, t.recordCount());
    std::uint32_t n = 0;
    for (bool on = t.first(); on; on = t.next()) {
        progress.SetProgressPosition(static_cast<int>(++n * 100 / total));
        double sum = 0;
        int count = 0;
        for (const char *f : {"ICT1", "ICT2", "ICT3"}) {
            const double v = t.field(f).isBlank() ? 0 : t.field(f).asNumber();
            // Blank and zero parts are left out of the average: 5, 0 and 6 give 11 / 2 = 5.5, not
            // 11 / 3.
            if (v > 0) {
                sum += v;
                ++count;
            }
        }
        // With no positive part, ICT keeps the value it was loaded with.
        if (count == 0) continue;
        t.edit();
        core::EditGuard unfinished(t);
        t.setField("ICT", dbf::Value::number(NearestPivatsScore(sum / count, parts_.lookups.PivatsNcLevelMap)));
        t.post();
    }
}

void PivatsImporter::removeDuplicates() {
    // Of several assessments of one pupil in one academic year the latest stays (the first of
    // equal dates in file order).
    core::TableComponent &t = staging();
    t.setOrder("");
    using Key = std::tuple<std::string, std::string, std::string, std::string, std::string, int>;
    // For each pupil and academic year this holds the date and the record number of the row to
    // keep so far.
    std::map<Key, std::pair<std::string, std::uint32_t>> kept;
    std::vector<std::uint32_t> drop;
    for (bool on = t.first(); on; on = t.next()) {
        const std::string assessed = text(t, "ASSESSED");
        const Key key{text(t, "UPN"), text(t, "SURNAME"), text(t, "FORENAME"), text(t, "GENDER"), text(t, "DOB"),
                      academicYearOf(assessed)};
        // The year-first form lets the dates be compared as text. For 10/11/2010 and 12/05/2011,
        // both in 2010/2011, "20110512" is greater, so the May row replaces the November one.
        const std::string date = sortableDate(assessed);
        const auto it = kept.find(key);
        if (it == kept.end()) {
            kept.emplace(key, std::make_pair(date, t.recno()));
        } else if (date > it->second.first) {
            drop.push_back(it->second.second);
            it->second = {date, t.recno()};
        } else {
            drop.push_back(t.recno());
        }
    }
    // Deleting waits until the scan is over, because a deletion moves the cursor.
    for (std::uint32_t recno : drop) {
        t.goTo(recno);
        t.deleteRecord();
    }
}

// Overwrites the scores in place, so it must run once per load: a second run would look up codes
// as if they were scores.
void PivatsImporter::convert(ImportRunState &run) {
    core::TableComponent &t = staging();
    const core::LookupLists &lists = parts_.lookups;
    const std::vector<std::string> aspects = linkedAspects();
    t.setOrder("");
    ui::Progress &progress = ui_.progress();
    const std::uint32_t total = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(run.counts.staged));
    std::uint32_t n = 0;
    // An empty lookup result is stored as a blank number, not as 0. Other results must be numeric
    // text, or std::stod throws.
    const auto code = [](const std::string &value) {
        return value.empty() ? dbf::Value::blankOf(dbf::ValueType::Number) : dbf::Value::number(std::stod(value));
    };
    for (bool on = t.first(); on; on = t.next()) {
        progress.SetProgressPosition(static_cast<int>(n++ * 100 / total));
        t.edit();
        core::EditGuard unfinished(t);
        if (layout_->loadsPivats5Data) {
            for (const std::string &field : aspects) {
                if (t.fieldIndex(field) < 0) continue;
                // PIVATS 5 outcomes stay text and are replaced by the value the map gives for
                // them; PIVATS 4 scores become numbers.
                t.setField(field, dbf::Value::text(core::listValue(lists.Pivats5OutcomeMap, text(t, field.c_str()))));
            }
        } else {
            for (const std::string &field : aspects) {
                if (t.fieldIndex(field) < 0) continue;
                const std::string score = scoreText(t.field(field));
                t.setField(field, code(core::listValue(
                                      personalDevelopment(field) ? lists.PivatsPsdLevelMap : lists.PivatsNcLevelMap, score)));
            }
            // The three ICT parts are converted whether or not they are linked. The linked aspects
            // must therefore not name them, or they would be converted twice.
            for (const char *field : {"ICT1", "ICT2", "ICT3"})
                if (t.fieldIndex(field) >= 0)
                    t.setField(field, code(core::listValue(lists.PivatsNcLevelMap, scoreText(t.field(field)))));
        }
        t.post();
    }
}

}  // namespace tarlo::imports::assessment
