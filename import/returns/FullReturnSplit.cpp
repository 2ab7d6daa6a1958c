/*
 * Rebuilds an installation's pupil data from one wide table that holds a row per pupil with the
 * scores of several years side by side. SplitFullReturn first makes the checks that change
 * nothing, asks the user, takes exclusive use and makes a restore point. Only then does
 * emptyPupilData clear the tables and Split write each source row out as one register row plus one
 * row in each year table. A failure during the emptying or writing is carried out of the try block
 * as text, and the restore point is put back once the cursors are gone. The order matters: nothing
 * may be emptied before the restore point exists.
 */
#include "import/returns/FullReturnSplit.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/base/Dates.h"
#include "core/base/Text.h"
#include "core/conversions/LevelTable.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/lock/SystemLock.h"
#include "core/base/WriteFailure.h"
#include "core/maintenance/RestorePoint.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/TableComponent.h"
#include "core/modules/TableFile.h"
#include "core/modules/TdmPupilData.h"
#include "core/modules/TdmSchoolDataReturns.h"
#include "core/tables/TableUtilities.h"
#include "core/ui/Progress.h"
#include "core/ui/UserInterface.h"

namespace tarlo::imports::returns {

namespace {

namespace fs = std::filesystem;
using core::CursorRecord;
using ui::Button;
using ui::MessageKind;
namespace Pupils = tarlo::fields::Pupils;
namespace Year = tarlo::fields::Year;

constexpr const char *kBackupType = "BCK_FULL_SPLIT";
// Belongs only on messages sent before the emptying starts; after that point the text would be
// untrue.
constexpr const char *kUnchanged = "\r\rNothing has been changed.";

// What every row must give; the score fields may be missing (an aspect the return did not hold).
constexpr const char *kRequiredFields[] = {"SEX",        "DOB",        "ETHNICITY",  "FIRST_LANG", "YEAR",
                                           "LEA_NUM",    "SCHOOL_NUM", "SEN_STATUS", "FSM",        "IN_CARE",
                                           "PLASCNEED1", "PLASCNEED2", "PLASCNEED3", "LEARN_DIFF", "OTHERNEED1",
                                           "OTHERNEED2", "PROVISION"};

// Field names are compared without regard to ASCII letter case, so the case used in the source
// table does not matter.
bool hasField(const dbf::Cursor &c, std::string_view name) {
    return std::any_of(c.fields().begin(), c.fields().end(),
                       [name](const dbf::FieldDef &f) { return dbf::equalsAsciiNoCase(f.name, name); });
}

// Gives text for a value of whatever type the source field has. Whole numbers lose their decimals
// (3.0 becomes "3"), while others take the six decimals of std::to_string (2.5 becomes
// "2.500000"). Text loses only its trailing blanks, and a blank value gives an empty string.
std::string textOf(const dbf::Value &v) {
    if (v.isBlank()) return {};
    switch (v.type()) {
    case dbf::ValueType::Text: return core::trimmedRight(v.asText());
    case dbf::ValueType::Number: {
        const double d = v.asNumber();
        return d == std::floor(d) ? std::to_string(static_cast<long long>(d)) : std::to_string(d);
    }
    case dbf::ValueType::Logical: return v.asLogical() ? "T" : "F";
    case dbf::ValueType::Date: return v.asDate().toDtos();
    }
    return {};
}

// A date kept as a date, or written as the return's text has it (yyyymmdd, dd/mm/yyyy or ISO).
dbf::Date dateOf(const dbf::Value &v) {
    if (v.isBlank()) return {};
    if (v.type() == dbf::ValueType::Date) return v.asDate();
    const std::string text = textOf(v);
    // The compact yyyymmdd form is tried first, and only a blank outcome passes the text on to the
    // general parser.
    if (const dbf::Date d = dbf::Date::fromDtos(text); !d.isBlank()) return d;
    return core::parseDateTime(text).date;
}

// Text counts only when the whole of it is a number: " 12 " gives 12, but "12a" gives 0. Blank and
// unreadable values also give 0, so a caller cannot tell them from a real zero.
double numberOf(const dbf::Value &v) {
    if (v.isBlank()) return 0;
    if (v.type() == dbf::ValueType::Number) return v.asNumber();
    const std::string text = core::trimmed(textOf(v));
    char *end = nullptr;
    const double d = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && !text.empty() ? d : 0;
}

// Only a field of logical type can give true; a text field holding "T" gives false, as does a
// blank.
bool logicalOf(const dbf::Value &v) { return !v.isBlank() && v.type() == dbf::ValueType::Logical && v.asLogical(); }

// A file of a pupil data table opened to itself, its index kept with it.
void openExclusive(dbf::Cursor &c, const core::TableComponent &component, const std::string &path) {
    core::openTableFile(c, component, path,
                        {.mode = dbf::OpenMode::Exclusive, .tableName = fs::path(path).filename().string()});
    c.setOrder("");
}

// Opens the file exclusively, removes all its rows and closes it at once, because Split later
// opens the same files exclusively for itself.
void emptyTable(const core::TableComponent &component, const std::string &path) {
    dbf::Cursor c(fs::path(path).filename().string());
    openExclusive(c, component, path);
    c.zap();
    c.close();
}

// Every table of the pupil data that holds rows of pupils, as files that are there: the register,
// each year's table whatever the effective year binds, and the tables that hang off a pupil.
void emptyPupilData(const FullReturnParts &parts) {
    core::TdmPupilData &pd = parts.pupilData;
    const std::string folder = pd.databasePath();
    // A table whose file is absent is skipped, so an installation without, say, evidence still
    // gets through.
    const auto single = [](core::TableComponent &t) {
        if (fs::exists(t.filePath())) emptyTable(t, t.filePath());
    };
    single(pd.taPupils);
    // The component for the effective year serves as the pattern for all the years: its table
    // names each year's file and its structure is used to open it.
    const core::TableComponent &years = pd.taMinus(0);
    // The range runs one year past the effective year, so a table already made for the next year
    // is emptied too. With an effective year of 2013 the loop tries 1990 to 2014.
    for (int year = 1990; year <= parts.years.EffectiveYear + 1; ++year) {
        const std::string path = folder + years.table().fileNameFor(year);
        if (fs::exists(path)) emptyTable(years, path);
    }
    for (core::TableComponent *t : {&pd.taNotes, &pd.taEvidence, &pd.taAddQuals, &pd.taGcse}) single(*t);
}

// One year's table, held open for the whole run so that it is not reopened for each pupil.
struct YearTable {
    int year = 0;
    std::string path;
    dbf::Cursor cursor;
};

// Pairs the place a result is written to with the place its score is read from, worked out once
// per year before the rows are read.
struct AspectScore {
    std::string resultField;  // in the year table
    int scoreField = -1;      // in the full table, -1 when it has none for the year
};

// Carries out the writing for one run, after the tables have been emptied. It keeps references to
// the parts, the interface and the steps, so these must outlive it. Errors are not caught here:
// they leave run as exceptions, and the caller restores the data.
class Split {
public:
    Split(const FullReturnParts &parts, ui::UserInterface &ui, const core::BulkWriteSteps &steps)
        : parts_(parts), ui_(ui), steps_(steps) {}

    // Writes the full table's pupils into the emptied pupil data; the number of pupils written.
    int run(dbf::Cursor &full, int rows) {
        core::TdmPupilData &pd = parts_.pupilData;
        dbf::Cursor pupils(pd.taPupils.name());
        openExclusive(pupils, pd.taPupils, pd.taPupils.filePath());
        // One slot per year with both end years included, hence the added one. Slot 0 is the last
        // year and each later slot is a year earlier.
        std::vector<YearTable> years(kFullReturnLastYear - kFullReturnFirstYear + 1);
        for (int slot = 0; slot < static_cast<int>(years.size()); ++slot) {
            YearTable &y = years[static_cast<std::size_t>(slot)];
            // The year and taMinus(slot) agree only because the caller has checked that the
            // effective year is the last year of the return.
            y.year = kFullReturnLastYear - slot;
            y.path = pd.taMinus(slot).filePath();
            openExclusive(y.cursor, pd.taMinus(slot), y.path);
        }
        // Runs parallel to years: scores[i] belongs to years[i], and the row loop below relies on
        // that.
        const std::vector<std::vector<AspectScore>> scores = scoreFields(full, years);

        ui::Progress &progress = ui_.progress();
        int written = 0;
        double highest = 0;
        for (bool on = full.first(); on; on = full.next()) {
            // The number comes from the record's position in the source table, not from the count
            // written, so it is unique to each row and the same source table gives the same
            // numbers on every run.
            const double pupilId = kFullReturnFirstPupilId + full.recno();
            // An optional hook, called before anything of the pupil is written and given a count
            // that starts at 1.
            if (steps_.beforeRecord) steps_.beforeRecord(written + 1);
            progress.setStatus("Rebuilding pupil " + std::to_string(written + 1) + " of " + std::to_string(rows));
            // With 200 rows the fiftieth pupil gives 50 * 100 / 200 = 25. The test for zero rows
            // avoids a division by zero.
            progress.SetProgressPosition(rows ? (written + 1) * 100 / rows : 100);

            pupils.append();
            CursorRecord pupil(pupils, Pupils::Table{});
            pupil.set(Pupils::PUPIL_ID, pupilId);
            pupil.set(Pupils::SEX, textOf(full.field("SEX")));
            pupil.set(Pupils::DOB, dateOf(full.field("DOB")));
            pupil.set(Pupils::ETHNICITY, textOf(full.field("ETHNICITY")));
            pupil.set(Pupils::FIRST_LANG, textOf(full.field("FIRST_LANG")));
            pupils.post();

            // Every pupil gets a row in every year table, even for a year in which no score was
            // found.
            for (std::size_t i = 0; i < years.size(); ++i) writeYear(full, years[i], scores[i], pupilId);
            highest = std::max(highest, pupilId);
            ++written;
        }
        pupils.close();
        for (YearTable &y : years) y.cursor.close();
        // Done last, when the highest number in use is known and the other tables are closed.
        moveCounterPast(highest);
        return written;
    }

private:
    // Per year, the aspects' result fields and the full table's score field for each.
    std::vector<std::vector<AspectScore>> scoreFields(const dbf::Cursor &full, const std::vector<YearTable> &years) {
        const std::vector<std::string> &results = parts_.aspectFields;
        const std::vector<std::string> &exports = parts_.lookups.AspectExportFields;
        std::vector<std::vector<AspectScore>> out;
        for (const YearTable &y : years) {
            // The year is cut to two digits with a leading zero, so 2005 becomes "05" and the
            // score field's name ends in "_S05".
            std::string yy = std::to_string(y.year % 100);
            if (yy.size() < 2) yy.insert(0, "0");
            std::vector<AspectScore> year;
            // Result and export names are paired by position, so both lists must be in the same
            // aspect order. Where one list is longer, its extra entries are left out.
            for (std::size_t a = 0; a < results.size() && a < exports.size(); ++a) {
                const std::string name = core::trimmedRight(exports[a]) + "_S" + yy;
                // The field's index is looked up here once, which spares a search by name for each
                // pupil. A year without this aspect gets -1 and is not treated as an error.
                year.push_back({core::trimmedRight(results[a]), hasField(full, name) ? full.fieldIndex(name) : -1});
            }
            out.push_back(std::move(year));
        }
        return out;
    }

    // Adds one pupil's row to one year table. The pupil number is the link back to the register
    // row, and results are set only where a score gives a level code.
    void writeYear(const dbf::Cursor &full, YearTable &y, const std::vector<AspectScore> &scores, double pupilId) {
        dbf::Cursor &t = y.cursor;
        t.append();
        CursorRecord row(t, Year::Table{});
        row.set(Year::PUPIL_ID, pupilId);
        // The return's descriptive fields have no year in their names and are stored for its last
        // year only. Rows of earlier years hold just the pupil number and results.
        if (y.year == kFullReturnLastYear) {
            row.set(Year::ON_ROLL, true);
            row.set(Year::SELECTED, true);
            row.set(Year::YEAR_GRP, numberOf(full.field("YEAR")));
            row.set(Year::LEA_NUM, textOf(full.field("LEA_NUM")));
            row.set(Year::SCHOOL_NUM, textOf(full.field("SCHOOL_NUM")));
            row.set(Year::SEN_STATUS, textOf(full.field("SEN_STATUS")));
            row.set(Year::PLASCNEED1, textOf(full.field("PLASCNEED1")));
            row.set(Year::PLASCNEED2, textOf(full.field("PLASCNEED2")));
            row.set(Year::PLASCNEED3, textOf(full.field("PLASCNEED3")));
            row.set(Year::LEARN_DIFF, textOf(full.field("LEARN_DIFF")));
            row.set(Year::OTHERNEED1, textOf(full.field("OTHERNEED1")));
            row.set(Year::OTHERNEED2, textOf(full.field("OTHERNEED2")));
            row.set(Year::PROVISION, textOf(full.field("PROVISION")));
            row.set(Year::FSM, logicalOf(full.field("FSM")));
            row.set(Year::IN_CARE, logicalOf(full.field("IN_CARE")));
            // The assessment date is set to 1 June of the table's year; it is not read from the
            // return.
            row.set(Year::ASSESSED, dbf::Date::fromYmd(y.year, 6, 1));
        }
        const core::LevelTable &levels = parts_.lookups.Levels;
        for (const AspectScore &a : scores) {
            if (a.scoreField < 0) continue;
            const double score = numberOf(full.field(a.scoreField));
            // No score, no result: a blank stays blank rather than becoming the lowest level.
            if (score <= 0) continue;
            // The score is first moved to the nearest one in the "NC" level table, since it may
            // fall between two entries, and that table score is then turned into its code. A code
            // of zero or less stores nothing.
            const int code = core::CodeForScore(levels, "NC", core::NearestTableScore(levels, "NC", score));
            if (code > 0) row.setByName(a.resultField, dbf::Value::number(code));
        }
        t.post();
    }

    // Pupils added later are numbered after the rebuilt ones.
    void moveCounterPast(double highest) {
        core::TableComponent &counter = parts_.pupilData.taPupilCounter;
        // Highest is still zero when no row was written, and an installation without a counter
        // file is left without one.
        if (highest <= 0 || !fs::exists(counter.filePath())) return;
        dbf::Cursor c(counter.name());
        openExclusive(c, counter, counter.filePath());
        if (c.first()) {
            // The counter is only ever raised. With a highest number of 1500, a counter of 1600
            // stays as it is and one of 1400 becomes 1500.
            if (numberOf(c.field("NXTPUPILID")) >= highest) return;
            c.edit();
        } else {
            // An empty counter table gets its first row here.
            c.append();
        }
        CursorRecord(c, tarlo::fields::PupilCounter::Table{}).set(tarlo::fields::PupilCounter::NXTPUPILID, highest);
        c.post();
        c.close();
    }

    const FullReturnParts &parts_;
    ui::UserInterface &ui_;
    const core::BulkWriteSteps &steps_;
};

std::string yearsText() {
    return std::to_string(kFullReturnFirstYear) + " to " + std::to_string(kFullReturnLastYear);
}

}  // namespace

// Looks only at regular files directly in the folder, not in its subfolders, and takes the first
// whose name matches without regard to letter case. A folder that cannot be opened gives an empty
// path, just as one without the table does.
std::string findFullReturnTable(const std::string &folder) {
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file(ec) && dbf::equalsAsciiNoCase(e.path().filename().string(), kFullReturnFileName))
            return e.path().string();
    return {};
}

// Returns true only when the whole rebuild has succeeded. False covers a refusal by the user as
// well as a failure; a plain No gets no further message here.
bool SplitFullReturn(const FullReturnParts &parts, ui::UserInterface &ui, const std::string &folder,
                     const core::BulkWriteSteps &steps) {
    const std::string fullPath = findFullReturnTable(folder);
    if (fullPath.empty()) {
        ui.inform(MessageKind::Error, std::string("There is no full return table ") + kFullReturnFileName +
                                          " in the folder \"" + folder + "\"." + kUnchanged);
        return false;
    }
    // The year tables are reached by their distance from the effective year. With any other
    // effective year, each year's results would land in a neighbouring year's table.
    if (parts.years.EffectiveYear != kFullReturnLastYear) {
        ui.inform(MessageKind::Error,
                  "The full return holds the years " + yearsText() +
                      ", which line up with this installation's year tables only when the effective year is " +
                      std::to_string(kFullReturnLastYear) + "; it is " + parts.years.yearText() + "." + kUnchanged);
        return false;
    }

    // The table is read before anything is asked: one the rebuild cannot use changes nothing.
    dbf::Cursor full("FULL");
    // Declared outside the try block because the question, the progress display and the final run
    // all use the count.
    int rows = 0;
    try {
        // An anonymised return's table, under the table password as the returns module's are.
        core::openModuleFile(full, parts.returns, fullPath, {.readOnly = true, .naturalOrder = true});
        full.setOrder("");
        std::vector<std::string> missing;
        // All the missing fields are gathered before reporting, so the user sees the complete list
        // at once.
        for (const char *name : kRequiredFields)
            if (!hasField(full, name)) missing.push_back(name);
        if (!missing.empty()) {
            std::string list;
            for (const std::string &m : missing) list += (list.empty() ? "" : ", ") + m;
            ui.inform(MessageKind::Error,
                      "The full return table \"" + fullPath + "\" lacks the fields " + list + "." + kUnchanged);
            return false;
        }
        for (bool on = full.first(); on; on = full.next()) ++rows;
    } catch (const std::exception &e) {
        ui.inform(MessageKind::Error,
                  "The full return table \"" + fullPath + "\" cannot be read: " + e.what() + kUnchanged);
        return false;
    }
    if (rows == 0) {
        ui.inform(MessageKind::Error, "The full return table \"" + fullPath + "\" holds no pupils." + kUnchanged);
        return false;
    }
    // The row count and path are shown so that the user can recognise the source. Any answer but
    // Yes ends the run before the lock is requested.
    if (ui.ask(MessageKind::Confirmation,
               "Every pupil record of this installation will be replaced by the " + std::to_string(rows) +
                   " pupils of the full return table \"" + fullPath + "\".\r\r" +
                   "The pupil list, every year's pupil data, notes, evidence, additional qualifications and Key "
                   "Stage 4 results are emptied first; the pupils of the full return are then added with their "
                   "results for " +
                   yearsText() + ". A restore point of the pupil data is made before anything is changed." +
                   "\r\rDo you wish to continue?",
               Button::Yes | Button::No, Button::No) != Button::Yes)
        return false;
    // A missing callback counts as a refusal, unlike the beforeRecord hook, which may be left
    // unset.
    if (!steps.confirmExclusiveUse || !steps.confirmExclusiveUse()) return false;

    // The lock is let go, and every module closed, on every way out.
    core::ExclusiveUseRelease release(parts.exclusiveUse, ui);
    if (!core::LockForExclusiveUse(parts.exclusiveUse, ui, core::daAudit | core::daPupilData,
                                   "Rebuilding pupil data from a full return"))
        return false;
    const auto closeAllModules = [&parts] { core::CloseAllDataModules(parts.exclusiveUse.modules); };
    // The modules must let go of their tables before the emptying and writing can open the same
    // files exclusively.
    closeAllModules();
    core::TdmPupilData &pd = parts.pupilData;
    // Checks every table that Split opens without testing for it: the register and one table per
    // year of the return. It has to come before the emptying, which itself passes over absent
    // files and so would not reveal a gap.
    std::string absent;
    for (int slot = 0; slot <= kFullReturnLastYear - kFullReturnFirstYear; ++slot)
        if (!fs::exists(pd.taMinus(slot).filePath()))
            absent += "\r    " + std::to_string(kFullReturnLastYear - slot) + ": " + pd.taMinus(slot).fileName();
    if (!fs::exists(pd.taPupils.filePath())) absent += "\r    " + pd.taPupils.fileName();
    if (!absent.empty()) {
        ui.inform(MessageKind::Error, "These tables of the pupil data are missing:" + absent + kUnchanged);
        return false;
    }

    // Put back after every table of the run has let go of the live files.
    core::RestorePoint restorePoint(steps, closeAllModules);
    // Without a restore point the run stops here, while the pupil data is still as it was.
    if (!restorePoint.take(kBackupType)) return false;

    int written = 0;
    // An empty text means success. The catch block only notes the error, so that restoring waits
    // until Split and its cursors have been destroyed.
    std::string failure;
    core::WriteFailure cause = core::WriteFailure::Other;
    {
        // The inner block ends the progress display before any closing message is shown.
        ui::ProgressScope shown(ui.progress(), {.caption = "Rebuilding pupil data from a full return",
                                                .status = "Emptying the pupil data - please wait",
                                                .barVisible = true});
        try {
            // Emptying has to come first: Split only appends, so rows left behind would stay mixed
            // with the rebuilt ones.
            emptyPupilData(parts);
            written = Split(parts, ui, steps).run(full, rows);
        } catch (const std::exception &e) {
            failure = e.what();
            cause = core::writeFailureOf(e);
        }
    }
    try {
        // The source table is closed before any restoring, and an error in closing it does not
        // affect the outcome.
        full.close();
    } catch (const std::exception &) {  // read only: nothing of it is written
    }
    if (!failure.empty()) {
        const bool putBack = restorePoint.putBack();
        // The simple message promises restored data, so it is used only when putting back
        // succeeded and the cause was nothing more specific. All other cases get the fuller text,
        // which is given the cause, the outcome of the restoring and the archive.
        ui.inform(MessageKind::Error,
                  putBack && cause == core::WriteFailure::Other
                      ? "The pupil data could not be rebuilt from the full return: " + failure +
                            "\r\rThe pupil data has been restored to its state before the rebuild."
                      : core::bulkWriteFailedText(failure, cause, "The rebuild from the full return", putBack,
                                                  restorePoint.archive()));
        return false;
    }
    // Reached only after a complete run; the archive is still named in the message below, so the
    // user can find the earlier data.
    restorePoint.finished();
    ui.inform(MessageKind::Information, "The pupil data has been rebuilt from the full return: " +
                                            std::to_string(written) + " pupils, each with its data for " +
                                            yearsText() + ".\r\rThe restore point \"" + restorePoint.archive() +
                                            "\" holds the pupil data as it was before.");
    return true;
}

}  // namespace tarlo::imports::returns
