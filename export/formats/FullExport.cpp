/*
 * Runs the export of pupil data and yearly scores to a workbook, from the user's choices to the
 * closing message. ExportClick confirms the file, the years and any unverified targets, then opens
 * the tables and calls ExportToWorkbook. That writes one sheet of pupils and one for each
 * available year, driven throughout by the rows of the current-year table. The ticked years reach
 * it through run_, which confirmYears fills. The headings from yearSheetColumns and the cells from
 * addAspectCells and addAverageCells are built separately, so both must follow the same order and
 * the same options.
 */
#include "export/formats/FullExport.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/modules/TdmAudit.h"
#include "core/modules/TdmPupilData.h"
#include "core/base/CursorReading.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"
#include "core/conversions/Calculate.h"
#include "core/conversions/NumberText.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/os/File.h"
#include "core/modules/PupilKey.h"
#include "core/pupildata/AuditMethods.h"
#include "core/pupildata/YearTables.h"
#include "core/tables/TableUtilities.h"
#include "core/ui/UserInterface.h"
#include "export/common/ExportPreparation.h"
#include "export/returns/ReturnExport.h"
#include "export/returns/ReturnTables.h"
#include "reports/render/Workbook.h"

namespace tarlo::exports {

namespace {

namespace fs = std::filesystem;
using core::AspectValueKind;
using ui::Button;
using ui::MessageKind;

const char *const kPLevelsCaption = "Include scores as P levels";
const char *const kScoresCaption = "Include scores as TARLO scores";

// The messages after the export: the completion box, or the problem box naming the file and its
// folder.
void ShowExcelExportOutcome(ui::UserInterface &ui, bool written, const std::string &file) {
    const fs::path p(file);
    const std::string name = p.filename().string();
    const std::string folder = p.parent_path().string();
    if (written)
        ui.inform(ui::MessageKind::Information, "The export has completed successfully.  \r\rThe Excel file: \"" +
                                                    name + "\" should be found in the \"" + folder + "\" directory.");
    else
        ui.inform(ui::MessageKind::Error, "A problem has occurred during export. \r\rThe Excel file: \"" + name +
                                              "\" may not have been created correctly in the \"" + folder +
                                              "\" directory.  Please try again.");
}

// A value of the current-year record: its own field, or the register's value it looks up, or
// a calculated one. The workbook writes it by its type: texts without trailing blanks, dates as
// dates, logical values as TRUE or FALSE.
dbf::Value pupilValue(const core::TableComponent &t, std::string_view field) {
    // The table's own field wins over a derived one of the same name. A calculated field arrives
    // as text even if it looks like a number, and a name found nowhere gives empty text, not an
    // error.
    if (const int i = t.schema().indexOf(field); i >= 0) return t.field(i);
    for (const core::DerivedFieldDecl &d : t.decl().derived) {
        if (!core::equalsAsciiNoCase(d.name, field)) continue;
        if (d.kind == core::DerivedKind::Lookup) return t.lookupField(d.name);
        return dbf::Value::text(core::trimmedRight(t.calcField(d.name)));
    }
    return dbf::Value::text({});
}

table::Cell textCell(const core::TableComponent &t, std::string_view field) {
    return table::Cell::fromValue(pupilValue(t, field));
}

// A score as its _Score column holds it: a number with two places (the places kept, not only
// shown, so that a sum in the spreadsheet adds what the sheet shows).
table::Cell scoreCell(double score) {
    // 7.3333 becomes 733.33, is rounded to 733 and is stored as 7.33.
    return table::Cell::decimal(static_cast<double>(core::RoundHalfAway(score * 100)) / 100, 2);
}

// An absent field and a blank one both give 0, which the callers treat as no level. That lets a
// past-year table without some aspect field be read like the others.
int codeIn(const dbf::Cursor &t, std::string_view field) {
    const int i = t.schema().indexOf(field);
    if (i < 0) return 0;
    const dbf::Value v = t.field(i);
    return v.isBlank() ? 0 : static_cast<int>(v.asNumber());
}

// True only if the table has a file name and that file is found on disk. openTables uses it to
// pass over years that have no table.
bool fileOf(const core::TableComponent &t) {
    return !t.fileName().empty() && dbf::os::resolveExisting(t.filePath()).has_value();
}

// One pupil's year record as the year sheet reads it.
struct YearRecord {
    const dbf::Cursor &table;
    // Target fields whose value is left out (unverified generated targets).
    std::function<bool(std::string_view field, int code)> leftOut;

    // Every level code for a year sheet is read through here, so a target that leftOut rejects is
    // missing from its own cells and from the averages alike. The filter is asked only about codes
    // above 0, and an empty one leaves nothing out.
    int code(std::string_view field) const {
        const int c = codeIn(table, field);
        return c > 0 && leftOut && leftOut(field, c) ? 0 : c;
    }
};

// Compares names without regard to case and gives null when the subject table has no such aspect.
const core::AspectRow *aspectByField(const core::SubjectTable &subjects, std::string_view field) {
    for (const core::AspectRow &a : subjects.aspects)
        if (core::equalsAsciiNoCase(a.resultField, field)) return &a;
    return nullptr;
}

// Hands r.code to the averaging as its reader, so blank and left-out codes come to it as 0. The
// result carries the sum and the count besides the average, which combinedAverage needs to join
// groups.
core::AspectScoreSum groupSum(const core::LookupLists &lookups, const YearRecord &r, AspectValueKind kind,
                              std::string_view groupCode) {
    return core::AverageAspectScore(
        lookups.Levels, lookups.Subjects, [&r](std::string_view f) { return r.code(f); }, kind, groupCode);
}

// The core average (LL, MA, SCI) or the overall one (those, FND and PS, PSHE and RE).
double combinedAverage(const core::LookupLists &lookups, const YearRecord &r, AspectValueKind kind, bool overall) {
    // Sums and counts are added up across the groups and divided once, so each counted score
    // weighs the same whatever the size of its group. If LL has three scores totalling 30, MA one
    // of 6 and SCI one of 9, the result is 45 / 5 = 9, not the 8.33 that averaging the three group
    // averages would give.
    std::vector<std::string_view> groups = {"LL", "MA", "SCI"};
    if (overall) groups.insert(groups.end(), {"FND", "PS"});
    int count = 0;
    double sum = 0;
    for (std::string_view g : groups) {
        const core::AspectScoreSum s = groupSum(lookups, r, kind, g);
        count += s.count;
        sum += s.sum;
    }
    if (overall)
        for (std::string_view field : {"PSHE", "RE"}) {
            // These two are added as single aspects rather than through groupSum. One that is
            // missing from the subject table or has no code is skipped and does not enter the
            // count, so it cannot pull the average down.
            const core::AspectRow *a = aspectByField(lookups.Subjects, field);
            if (!a) continue;
            const int c = r.code(core::aspectFieldName(*a, kind));
            if (c <= 0) continue;
            sum += core::ScoreOfCode(lookups.Levels, c);
            ++count;
        }
    // With nothing counted the result is 0, which addAverageCells writes as blank cells.
    return count ? sum / count : 0;
}

// The first group has a fixed heading and the others use their abbreviation, so the order of the
// groups in the subject table decides which one is named this way.
std::string groupStem(const core::SubjectTable &subjects, std::size_t i) {
    return i == 0 ? std::string("Lang_and_lit") : subjects.groups[i].abbreviation;
}

void addAspectCells(const core::LookupLists &lookups, const YearRecord &r, AspectValueKind kind, bool pLevels,
                    bool scores, std::vector<table::Cell> &row) {
    // A missing code still adds a blank cell for each form that is switched on. Without it the
    // later scores of the row would move left under the wrong headings. The P level comes before
    // the score, as in yearSheetColumns.
    for (const core::AspectRow &a : lookups.Subjects.aspects) {
        const int c = r.code(core::aspectFieldName(a, kind));
        if (pLevels)
            row.push_back(c > 0 ? table::Cell::level(c, core::LevelNameOfCode(lookups.Levels, c)) : table::Cell());
        if (scores) row.push_back(c > 0 ? scoreCell(core::ScoreOfCode(lookups.Levels, c)) : table::Cell());
    }
}

void addAverageCells(const core::LookupLists &lookups, const YearRecord &r, AspectValueKind kind,
                     std::vector<table::Cell> &row) {
    const core::SubjectTable &subjects = lookups.Subjects;
    // Adds exactly two cells for each group, the level text and the score, whatever the P level
    // and score options say; the averages headings are likewise written in pairs.
    for (const core::SubjectGroupRow &g : subjects.groups) {
        double average = 0;
        // The scale selects how the average is turned into a level text. It follows the type of
        // the group, except that Core and Overall are set to NC whatever their type, since their
        // averages join several groups.
        std::string scale = g.type == core::LevelType::Psd ? "PS" : "NC";
        if (core::equalsAsciiNoCase(g.abbreviation, "Core")) {
            average = combinedAverage(lookups, r, kind, false);
            scale = "NC";
        } else if (core::equalsAsciiNoCase(g.abbreviation, "Overall")) {
            average = combinedAverage(lookups, r, kind, true);
            scale = "NC";
        } else {
            average = groupSum(lookups, r, kind, g.code).average;
        }
        // An average of 0 stands for no scores and leaves both cells blank.
        row.push_back(average > 0 ? table::Cell::text(core::ScoreToLevelText(lookups.Levels, scale, average))
                                  : table::Cell());
        row.push_back(average > 0 ? scoreCell(average) : table::Cell());
    }
}

// These are both the headings and the field names that pupilValue looks up. DfE_NUM is the one
// exception: ExportToWorkbook reads it from SCHOOL_NUM. Renaming an entry therefore also changes
// where its values come from.
const std::vector<std::string> kPupilColumns = {
    "DfE_NUM",    "UPN",        "CLASS",      "NC_YEAR",    "KEY_STAGE",  "ADNO",       "SURNAME",   "FORENAME",
    "SEX",        "DOB",        "CHRON_YEAR", "SEN_STATUS", "FSM",        "IN_CARE",    "ETHNICITY", "FIRST_LANG",
    "PLASCNEED1", "PLASCNEED2", "PLASCNEED3", "LEARN_DIFF", "OTHERNEED1", "OTHERNEED2", "PROVISION", "ASSESSED"};

}  // namespace

const std::vector<std::string> &pupilSheetColumns() { return kPupilColumns; }

// The order here is the contract for the rows in ExportToWorkbook: six fixed columns, the results,
// their averages, then a block for each kind of target. SPACER, AVERAGES and the TGTS headings
// stand over cells that the rows leave empty. With 10 aspects, P levels only, the first targets
// and no averages there are 6 + 10 + 1 + 20 = 37 columns.
std::vector<std::string> yearSheetColumns(const core::LookupLists &lookups, const FullExport::Options &o) {
    const core::SubjectTable &subjects = lookups.Subjects;
    std::vector<std::string> cols = {"DfE_NUM", "UPN", "ADNO", "SURNAME", "FORENAME", "SPACER"};
    auto aspects = [&](const std::string &prefix, bool pLevels, bool scores) {
        for (const core::AspectRow &a : subjects.aspects) {
            if (pLevels) cols.push_back(prefix + a.resultField + "_PLevel");
            if (scores) cols.push_back(prefix + a.resultField + "_Score");
        }
    };
    auto averages = [&](const std::string &prefix) {
        for (std::size_t i = 0; i < subjects.groups.size(); ++i) {
            cols.push_back(prefix + groupStem(subjects, i) + "_Average_PLevel");
            cols.push_back(prefix + groupStem(subjects, i) + "_Average_Score");
        }
    };
    aspects("", o.pLevels, o.scores);
    if (o.averages) {
        cols.push_back("AVERAGES");
        averages("");
    }
    for (int kind : {1, 2}) {
        if (!(kind == 1 ? o.targets1 : o.targets2)) continue;
        const std::string prefix = "T" + std::to_string(kind) + "_";
        cols.push_back("TGTS" + std::to_string(kind));
        // Target blocks carry both forms whatever the P level and score options are; the matching
        // addAspectCells call also passes true for both.
        aspects(prefix, true, true);
        if (o.averages) {
            cols.push_back("TGTS" + std::to_string(kind) + "_AVERAGES");
            averages(prefix);
        }
    }
    return cols;
}

FullExport::FullExport(FullExportParts parts, ui::UserInterface &ui, FullExportServices services)
    : parts_(std::move(parts)), ui_(ui), services_(std::move(services)) {
    // The default delete judges by whether the file is still there afterwards, so a path that held
    // nothing also counts as deleted.
    if (!services_.deleteFile)
        services_.deleteFile = [](const std::string &path) {
            std::error_code ec;
            fs::remove(path, ec);
            return !fs::exists(path, ec);
        };
}

// The two enabled flags are kept apart from the options because ExportToWorkbook combines them
// again: a target block is written only if its option is set and that kind of target was on when
// the form was created.
void FullExport::FormCreate() {
    targets1Enabled_ = parts_.targets.CurrentTargetsOn;
    targets2Enabled_ = parts_.targets.YearAheadTargetsOn;
    options = Options{};
    options.targets1 = targets1Enabled_;
    options.targets2 = targets2Enabled_;
}

void FullExport::FormShow() {
    yearLines_.clear();
    const int effective = parts_.years.EffectiveYear;
    for (int year = effective; year >= parts_.years.LowestYear && effective - year < core::kSlotCount; --year)
        yearLines_.push_back(std::to_string(year - 1) + "/" + std::to_string(year));
    ticked_.assign(yearLines_.size(), false);
    run_.AnyYearSelectedForImport = false;
}

void FullExport::btnSelectAllClick() { std::fill(ticked_.begin(), ticked_.end(), true); }

void FullExport::btnDeselectallClick() { std::fill(ticked_.begin(), ticked_.end(), false); }

void FullExport::btnFilenameClick() {
    ui::FileChoice choice;
    choice.mode = ui::FileChoice::Mode::Save;
    choice.title = "Select a name for Excel output file";
    choice.folder = parts_.savedReportsFolder;
    choice.filter = "Excel Files (*.xlsx)|*.xlsx|";
    choice.defaultExtension = "xlsx";
    choice.confirmOverwrite = false;  // the export asks before it replaces a file
    const std::optional<ui::FileAnswer> answer = ui_.chooseFile(choice);
    if (!answer) {
        // A cancelled choice leaves any name chosen earlier in place.
        ui_.inform(MessageKind::Information, "Excel output file name selection was cancelled");
        return;
    }
    fileName_ = answer->path;
}

// Returns true only with a name given and no file in its place, either because there was none or
// because the user agreed and the delete worked.
bool FullExport::confirmFile() {
    if (fileName_.empty()) {
        ui_.inform(MessageKind::Warning, "Please specify a file name for the export.\r\rExport will not continue.");
        return false;
    }
    std::error_code ec;
    if (!fs::exists(fileName_, ec)) return true;
    if (ui_.ask(MessageKind::Confirmation,
                "An output file with the same name already exists.  \r\rClick \"OK\" to overwrite the file and "
                "continue or \"Abort\" to abort.",
                Button::Ok | Button::Abort) != Button::Ok)
        return false;
    if (services_.deleteFile(fileName_)) return true;
    ui_.inform(MessageKind::Error, "Failed to delete file: " + fileName_ +
                                       "\r\rPlease close any applications that may be viewing the file and try again.");
    return false;
}

bool FullExport::confirmYears() {
    run_.AnyYearSelectedForImport = false;
    // Every slot is written, including those beyond the listed years, so no selection from an
    // earlier run survives.
    for (std::size_t slot = 0; slot < run_.YearsSelectedForImport.size(); ++slot) {
        const bool on = slot < ticked_.size() && ticked_[slot];
        run_.YearsSelectedForImport[slot] = on;
        run_.AnyYearSelectedForImport = run_.AnyYearSelectedForImport || on;
    }
    if (run_.AnyYearSelectedForImport) {
        // The form of the scores matters only when a year is ticked, because the pupil sheet has
        // no score columns. With no year ticked the user is asked instead whether pupil data alone
        // is wanted.
        if (options.pLevels || options.scores) return true;
        ui_.inform(MessageKind::Warning,
                   std::string("You have selected to export results, so you MUST select either \"") + kPLevelsCaption +
                       "\" or \"" + kScoresCaption + "\" or both. \r\rExport cannot continue.");
        return false;
    }
    return ui_.ask(MessageKind::Confirmation,
                   "You have not selected any years, therefore only pupil data will be exported.  \r\rClick \"OK\" "
                   "to continue or \"Abort\" to abort.",
                   Button::Ok | Button::Abort) == Button::Ok;
}

FullExport::TargetCheck FullExport::checkUnverifiedTargets() {
    // Only the current year's sheet filters its targets, so the check is passed over when slot 0
    // is not ticked. It is also passed over when no checking service was supplied.
    if (!run_.YearsSelectedForImport[0] || !services_.checkUnverifiedTargets) return TargetCheck::GoOn;
    int first = 0, second = 0;
    // A kind of target is checked only if it is to be exported and its stamp is not blank.
    // Otherwise its answer stays 0, which counts as nothing found.
    if (options.targets1 && !core::trimmedRight(parts_.targets.AutoTargets1Stamp).empty())
        first = services_.checkUnverifiedTargets(1);
    if (options.targets2 && !core::trimmedRight(parts_.targets.AutoTargets2Stamp).empty())
        second = services_.checkUnverifiedTargets(2);
    if (first <= 0 && second <= 0) {
        if (first == -1 || second == -1) {
            ui_.inform(MessageKind::Error,
                       "A problem occurred while checking target verification. \r\rPlease contact your support "
                       "provider.",
                       kUnverifiedTargetsHelpContext);
            return TargetCheck::Stop;
        }
        return TargetCheck::GoOn;
    }
    const core::Year current(parts_.years.EffectiveYear);
    const core::Year next = current + 1;
    const bool both = first > 0 && second > 0;
    // The first kind belongs to the effective year and the second to the year after. The messages
    // put "Summer " before this text, so the joined form repeats the word only in front of the
    // second year.
    const std::string y = both ? current.text() + " and Summer " + next.text() : (first > 0 ? current : next).text();
    std::string warning = "Unverified targets for Summer " + y +
                          " have been found for one or more of the pupils who will be included in this export of "
                          "data.\r\rTo avoid the risk of mis-interpretation of unverified targets, any unverified "
                          "targets based on TARLO-generated expected outcome levels will be excluded from the data "
                          "exported by TARLO.\r\r";
    if (both)
        warning += "Reports will now be displayed to identify the pupils with one or more unverified targets for "
                   "Summer " +
                   y +
                   ".  If you wish to review the unverified targets for any of these pupils before exporting your "
                   "data, please cancel the export from the dialog that will be displayed once both the reports "
                   "have been displayed; otherwise, ";
    else
        warning += "A report will now be displayed to identify the pupils with one or more unverified targets for "
                   "Summer " +
                   y +
                   ".  If you wish to review the unverified targets for any of these pupils before exporting your "
                   "data, please cancel the export once the report has been displayed; otherwise, ";
    warning += "your export can proceed, albeit with any unverified targets for Summer " + y +
               " excluded from the export.\r\rFor further information on the generation and verification of "
               "expected outcome levels, press F1 for Help.";
    ui_.inform(MessageKind::Warning, warning, kUnverifiedTargetsHelpContext);
    if (services_.previewUnverifiedTargets) {
        if (first > 0) services_.previewUnverifiedTargets(1, current);
        if (second > 0) services_.previewUnverifiedTargets(2, next);
    }
    const bool goOn =
        ui_.ask(MessageKind::Confirmation,
                "Unverified targets for Summer " + y +
                    " that will be excluded from your export have been found and reported\r\r\t- if you wish to "
                    "proceed with this export of data, excluding any unverified targets for Summer " +
                    y + ", please press 'OK'.\r\r\t- if you wish to review unverified targets for Summer " + y +
                    " prior to exporting your data, please press 'Cancel'.",
                Button::Ok | Button::Cancel, Button::None, kUnverifiedTargetsHelpContext) == Button::Ok;
    // Cancelling here gives Close rather than Stop, and ExportClick returns true for it, unlike
    // for the refusals before.
    return goOn ? TargetCheck::GoOn : TargetCheck::Close;
}

void FullExport::openTables() {
    core::TdmPupilData &pd = parts_.pupilData;
    // The clamp keeps the last slot within the table array, and slot 0 is visited even if the year
    // count is negative.
    const int last = std::clamp(parts_.years.YearsSince2000, 0, core::kSlotCount - 1);
    for (int slot = 0; slot <= last; ++slot) {
        core::TableComponent &t = pd.taMinus(slot);
        // The year sheets find each pupil in a past-year table by their own seek, so the table
        // must not follow a master. For the same reason it is put in PUPIL_ID order below, the
        // order in which that key is sought.
        if (slot > 0) t.clearMaster();
        if (!t.isOpen()) {
            // A year without a file is passed over and its table stays closed. ExportToWorkbook
            // tests isOpen() before it seeks, so such a year adds no scores.
            if (!fileOf(t)) continue;
            t.setExclusive(true);
            t.open();
        }
        if (slot > 0 && t.order() != "PUPIL_ID") t.setOrder("PUPIL_ID");
    }
    // The register stays shared: the current-year table's lookup fields read it through their own cursor.
    if (!pd.taPupils.isOpen()) pd.taPupils.open();
    core::TableComponent &history = parts_.auditTables.taHistoryMinus(0);
    if (!history.isOpen() && fileOf(history)) history.open();
    if (history.isOpen() && history.order() != "PUPSUBDATM") history.setOrder("PUPSUBDATM");
    RepairHandlingData(parts_.preparation, 0);
    // Done last, so that no filter hides pupils and every sheet lists them in the same order,
    // whatever was set on the table before.
    pd.taMinus0.clearFilter();
    pd.taMinus0.setOrder("SCHNAMEPUP");
}

// Returns false when the file or year choices are refused or the target check fails. It returns
// true for every later ending, including a cancel at the target question, tables that cannot be
// opened and a workbook that could not be written.
bool FullExport::ExportClick() {
    if (!confirmFile()) return false;
    if (!confirmYears()) return false;
    switch (checkUnverifiedTargets()) {
    case TargetCheck::GoOn: break;
    case TargetCheck::Stop: return false;
    case TargetCheck::Close: return true;
    }

    // Declared before the tables are opened, so its destructor runs on each way out from here on,
    // even when opening stops halfway.
    struct Cleanup {
        FullExport &e;
        ~Cleanup() {
            e.run_.AnyYearSelectedForImport = false;
            // An exception leaving a destructor would end the program, so it is swallowed here,
            // and the exclusive flags below are still reset.
            try {
                core::CloseAllDataModules(e.parts_.modules);
            } catch (...) {}
            // Reset after the tables are closed, so that the next opening of them is shared again.
            for (int slot = 0; slot < core::kSlotCount; ++slot) e.parts_.pupilData.taMinus(slot).setExclusive(false);
        }
    } cleanup{*this};
    try {
        openTables();
    } catch (const dbf::DbfError &) {
        ui_.inform(MessageKind::Error, kTablesNotExclusive);
        return true;
    }
    ui::ProgressScope shown(
        ui_.progress(),
        {.caption = "Export of TARLO data to Excel", .status = "Preparing to export", .barVisible = true});
    // A refusal by the validation service ends the export with no message from here, before a
    // workbook is begun.
    if (services_.validate && !services_.validate("ExportFull")) return true;
    ShowExcelExportOutcome(ui_, ExportToWorkbook(fileName_, run_.AnyYearSelectedForImport), fileName_);
    return true;
}

bool FullExport::ExportToWorkbook(const std::string &file, bool includeYears) {
    core::TdmPupilData &pd = parts_.pupilData;
    core::TableComponent &current = pd.taMinus0;
    ui::Progress &progress = ui_.progress();
    try {
        reports::Workbook book(file);
        // At least 1, so the percentage does not divide by zero. With 200 pupils, the 50th gives
        // 50 * 100 / 200 = 25.
        const std::uint32_t total = std::max<std::uint32_t>(current.count(), 1);

        // "Pupil_Data"
        if (services_.beforeSheet) services_.beforeSheet("Pupil_Data");
        progress.setStatus("Extracting pupil data");
        progress.SetProgressPosition(0);
        book.addSheet("Pupil_Data");
        book.addTextRow(kPupilColumns);
        std::uint32_t done = 0;
        for (bool on = current.first(); on && !current.eof(); on = current.next()) {
            for (std::size_t c = 0; c < kPupilColumns.size(); ++c)
                book.writeValue(unsigned(c),
                                pupilValue(current, kPupilColumns[c] == "DfE_NUM" ? "SCHOOL_NUM" : kPupilColumns[c]));
            book.endRow();
            progress.SetProgressPosition(static_cast<int>(++done * 100 / total));
        }

        if (includeYears) {
            // Works on a copy, so switching off target kinds that are not enabled leaves the
            // user's options as they were. The headings and the rows below must both use this
            // copy, or their columns would no longer agree.
            Options o = options;
            o.targets1 = o.targets1 && targets1Enabled_;
            o.targets2 = o.targets2 && targets2Enabled_;
            const std::vector<std::string> columns = yearSheetColumns(parts_.lookups, o);
            core::TableComponent &history = parts_.auditTables.taHistoryMinus(0);
            const int autoTargets = core::auditMethodId(parts_.audit, "AUD_AutoTargets");
            const int effective = parts_.years.EffectiveYear;
            // Starts from the system year, or from the effective year when the system year is 0,
            // and goes down to the lowest year. Years that are not available get no sheet.
            for (int year = parts_.years.SystemYear == 0 ? effective : parts_.years.SystemYear;
                 year >= parts_.years.LowestYear; --year) {
                if (!core::IsYearTableAvailable(parts_.years, run_, year)) continue;
                // Slot 0 is the effective year, the same numbering as the ticks in confirmYears.
                const int slot = effective - year;
                const std::string sheet = std::to_string(year);
                if (services_.beforeSheet) services_.beforeSheet(sheet);
                progress.setStatus("Extracting pupil scores for academic year: " + std::to_string(year - 1) + "/" +
                                   sheet);
                progress.SetProgressPosition(0);
                book.addSheet(sheet);
                book.addTextRow(columns);
                core::TableComponent &table = pd.taMinus(slot);
                done = 0;
                // The current-year table drives the past sheets too, so they list today's pupils
                // in the same order as the first sheet. A pupil found only in a past-year table
                // has no row.
                for (bool on = current.first(); on && !current.eof(); on = current.next()) {
                    std::vector<table::Cell> row = {
                        textCell(current, fields::Year::SCHOOL_NUM.name), textCell(current, fields::Pupils::UPN.name),
                        textCell(current, fields::Pupils::ADNO.name),     textCell(current, fields::Year::SURNAME.name),
                        textCell(current, fields::Year::FORENAME.name),   table::Cell()};
                    const double pupilId = current.field(fields::Year::PUPIL_ID.name).asNumber();
                    // Stays null when the pupil has no record in that year. The row then holds
                    // only the six leading cells, so the pupil is still listed.
                    const dbf::Cursor *record = nullptr;
                    // Slot 0 reads the row the loop stands on. For other years the seek moves only
                    // the past-year table, so the loop keeps its place.
                    if (slot == 0)
                        record = &current;
                    else if (table.isOpen() && table.seek(core::pupilKey(pupilId)))
                        record = &table;
                    if (record) {
                        YearRecord r{*record, {}};
                        // Only the current year's records get the filter. It captures the pupil's
                        // id by value and the history table by reference; it is used up within
                        // this pass of the loop.
                        if (slot == 0 && history.isOpen())
                            r.leftOut = [&history, pupilId, autoTargets](std::string_view field, int code) {
                                return isUnconfirmedAutoTarget(history, pupilId, field, code, autoTargets);
                            };
                        addAspectCells(parts_.lookups, r, AspectValueKind::Result, o.pLevels, o.scores, row);
                        if (o.averages) {
                            // The empty cell stands under the AVERAGES heading; the ones added in
                            // the target loop stand under the TGTS headings. Leaving one out would
                            // shift the rest of the row.
                            row.emplace_back();
                            addAverageCells(parts_.lookups, r, AspectValueKind::Result, row);
                        }
                        for (int kind : {1, 2}) {
                            if (!(kind == 1 ? o.targets1 : o.targets2)) continue;
                            const auto k =
                                kind == 1 ? AspectValueKind::CurrentTarget : AspectValueKind::YearAheadTarget;
                            row.emplace_back();
                            addAspectCells(parts_.lookups, r, k, true, true, row);
                            if (o.averages) {
                                row.emplace_back();
                                addAverageCells(parts_.lookups, r, k, row);
                            }
                        }
                    }
                    book.addRow(row);
                    progress.SetProgressPosition(static_cast<int>(++done * 100 / total));
                }
            }
        }
        book.commit();
        progress.SetProgressPosition(100);
        return true;
    } catch (const std::exception &) {
        // A failure at any point, from creating the workbook to its commit, ends here as false.
        // The caller then shows the problem message, which names the file but not the cause.
        return false;
    }
}

}  // namespace tarlo::exports
