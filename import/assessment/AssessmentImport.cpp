/*
 * Runs an assessment import from the choice of file to the log and writes staged results into the
 * pupils' year tables. ImportAssessmentData fills an ImportSteps with functions over the importer,
 * the parts and the services, and ImportRunner drives them. The steps share the ImportRunState,
 * one progress form, and the record marks that the matching fills and the write stores.
 * writeStagedResults picks the year table for a row by its assessment date. The tables are opened
 * for the write, after the matching has closed two of them, and released at the end of the run.
 */
#include "import/assessment/AssessmentImport.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/audit/EditCapture.h"
#include "core/base/Dates.h"
#include "core/catalogue/TableFields.h"
#include "core/dbf/DbfError.h"
#include "core/modules/PupilKey.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TdmImport.h"
#include "core/modules/TdmPupilData.h"
#include "core/pupildata/AuditMethods.h"
#include "core/pupildata/YearTables.h"
#include "core/tables/TableUtilities.h"
#include "core/ui/UserInterface.h"
#include "validation/UpnMatching.h"

namespace tarlo::imports::assessment {

using ui::Button;
using ui::MessageKind;

namespace {

// For a string of blanks find_last_not_of returns npos, and npos + 1 wraps to 0, so the first
// erase empties it. The min then turns the second npos into 0, which keeps erase within the
// string. Tabs are not removed.
std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    s.erase(0, std::min(s.size(), s.find_first_not_of(' ')));
    return s;
}

bool digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The staging tables of the sources that write through writeStagedResults name these fields
// alike (B Squared, BAREonline, PIVATS).
namespace St = fields::InterimBSquared;
// writeStagedResults uses the InterimBSquared names on all three tables. A field renamed in one of
// them stops the build here instead of failing at a lookup during an import.
static_assert(St::ASSESSED.name == fields::InterimBareOnline::ASSESSED.name &&
              St::ASSESSED.name == fields::InterimPivats::ASSESSED.name &&
              St::STATUS.name == fields::InterimBareOnline::STATUS.name &&
              St::STATUS.name == fields::InterimPivats::STATUS.name &&
              St::UPN.name == fields::InterimBareOnline::UPN.name && St::UPN.name == fields::InterimPivats::UPN.name);

// The position found here is also the index of the aspect's flag in ImportedResultAspects; -1
// means the field is not a known aspect.
int aspectIndex(const std::vector<std::string> &fields, const std::string &field) {
    const auto it = std::find(fields.begin(), fields.end(), field);
    return it == fields.end() ? -1 : static_cast<int>(it - fields.begin());
}

}  // namespace

// Takes dd/mm/yyyy and names the academic year by the year it ends in: 15/09/2010 gives 2011,
// 31/08/2010 gives 2010. Another layout, a month outside 1 to 12 or year 0 gives 0. The day need
// only be two digits, so it does not affect the answer.
int academicYearOf(std::string_view d) {
    if (d.size() != 10 || d[2] != '/' || d[5] != '/') return 0;
    const std::string_view day = d.substr(0, 2), month = d.substr(3, 2), year = d.substr(6, 4);
    if (!digits(day) || !digits(month) || !digits(year)) return 0;
    const int m = std::stoi(std::string(month));
    const int y = std::stoi(std::string(year));
    if (m < 1 || m > 12 || y == 0) return 0;
    return m > 8 ? y + 1 : y;
}

// Staging fields may hold the assessment date as a date or as text. Text goes through
// academicYearOf after trimming; both ways turn the year over in September, and a blank gives 0.
int stagedAcademicYear(const dbf::Value &value) {
    if (value.isBlank()) return 0;
    if (value.type() != dbf::ValueType::Date) return academicYearOf(trimmed(value.asText()));
    int y = 0, m = 0, d = 0;
    value.asDate().toYmd(y, m, d);
    return m > 8 ? y + 1 : y;
}

// Numbers are cut towards zero, so 3.9 gives 3. Text is read up to its first non-digit after an
// optional sign: "12a" gives 12 and "abc" gives 0. Blank values and other types give 0 as well.
int stagedInteger(const dbf::Value &value) {
    if (value.isBlank()) return 0;
    if (value.type() == dbf::ValueType::Number) return static_cast<int>(std::trunc(value.asNumber()));
    if (value.type() != dbf::ValueType::Text) return 0;
    const std::string s = trimmed(value.asText());
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    long n = 0;
    // The bound stops before n can outgrow an int: it is below 100000000 when the last digit is
    // added, so the result has at most nine digits. "12345678901" gives 123456789.
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9' && n < 100000000; ++i) n = n * 10 + (s[i] - '0');
    return static_cast<int>(negative ? -n : n);
}

// Tries five times before troubling the user, and Retry buys another five. Any answer but Retry
// returns false, so a closed dialog counts as giving up.
bool openWithRetry(ui::UserInterface &ui, const TableOpener &open, const std::string &prompt, int helpContext) {
    for (;;) {
        for (int attempt = 0; attempt < 5; ++attempt)
            if (open()) return true;
        if (ui.ask(MessageKind::Confirmation, prompt, Button::Abort | Button::Retry, Button::None, helpContext) !=
            Button::Retry)
            return false;
    }
}

// Returns false on an engine error and leaves open what it had opened, so it can be called again
// by openWithRetry: the year tables are closed and reopened, and the isOpen tests skip tables that
// are already there.
bool openImportTables(const AssessmentParts &parts, core::TableComponent &staging,
                      const std::vector<core::TableComponent *> &extra) {
    const core::YearTableSet &yearTables = parts.tables.yearTables;
    core::TdmPupilData &pd = yearTables.pupilData;
    try {
        for (core::TableComponent *t : {&pd.taMinus0, &pd.taPupils}) {
            // A table open in shared mode is closed so that the open further down takes it
            // exclusively; one that is already exclusive is left alone.
            if (t->isOpen() && !t->isExclusive()) t->close();
            t->setExclusive(true);
        }
        // The earlier years the installation holds (up to the first missing file).
        core::CloseYearTables(yearTables);
        core::SetYearTablesExclusive(yearTables, true);
        // Slot 0 is taMinus0, which is opened separately below, so the loop starts at 1 and the
        // cap keeps n a valid slot whatever the count says.
        const int slots = std::min(core::yearTableCount(yearTables), core::kSlotCount - 1);
        for (int n = 1; n <= slots; ++n) {
            core::TableComponent &t = pd.taMinus(n);
            // With an error code exists does not throw; a failed check reads as a missing file and
            // ends the loop. A filesystem exception would slip past the DbfError handler below.
            std::error_code ec;
            if (!std::filesystem::exists(t.filePath(), ec)) break;
            t.open();
        }
        core::UnlinkYearTables(yearTables);
        for (core::TableComponent *t : {&pd.taMinus0, &pd.taPupils})
            if (!t->isOpen()) t->open();
        if (!staging.isOpen()) staging.open();
        for (core::TableComponent *t : extra)
            if (!t->isOpen()) t->open();
        return true;
    } catch (const dbf::DbfError &) {
        return false;
    }
}

void releaseImportTables(const AssessmentParts &parts, core::TableComponent &staging) {
    const core::YearTableSet &yearTables = parts.tables.yearTables;
    core::TdmPupilData &pd = yearTables.pupilData;
    try {
        core::CloseYearTables(yearTables);
        core::SetYearTablesExclusive(yearTables, false);
        // Serves all sources, so the PIVATS 5 table is closed along with whatever staging table
        // was used. Each table is closed before its exclusive flag is cleared, ready for shared
        // use at its next open.
        for (core::TableComponent *t : {&pd.taMinus0, &pd.taPupils, &staging, &parts.imports.taPivats5Data}) {
            t->close();
            t->setExclusive(false);
        }
    } catch (const dbf::DbfError &) {
        // The action closes every data module after the import in any case.
    }
}

// Needs the matching done, since it relies on the row's STATUS and UPN, and the pupil and year
// tables open. A row is found by UPN in taPupils, which yields the PUPIL_ID that keys the year
// tables.
void writeStagedResults(const AssessmentTables &tables, core::TableComponent &staging,
                        const std::vector<std::string> &aspects, ImportRunState &run, core::EditCapture *capture,
                        const std::function<void(int)> &beforeRecord, ui::UserInterface &ui) {
    core::TdmPupilData &pd = tables.pupilData;
    staging.clearFilter();
    staging.setOrder("ASSESSED");
    // The rows to write, in assessment-date order, so that a later assessment of a year wins.
    std::vector<std::uint32_t> rows;
    for (bool on = staging.first(); on; on = staging.next())
        if (core::integerField(staging, St::STATUS.name) != validation::kUnmatchedStatus)
            rows.push_back(staging.recno());
    pd.taMinus0.clearFilter();
    pd.taMinus0.setOrder("PUPIL_ID");
    pd.taPupils.clearFilter();
    pd.taPupils.setOrder("UPN");
    if (capture) {
        capture->ImportedTarget1Aspects = {};
        capture->ImportedTarget2Aspects = {};
    }
    // Fields that are no known aspect or that this staging table lacks are dropped here, so the
    // loop over the rows can read and flag without further tests.
    std::vector<std::pair<int, std::string>> linked;  // aspect index, field
    for (const std::string &field : aspects)
        if (const int i = aspectIndex(tables.aspectFields, field); i >= 0 && staging.fieldIndex(field) >= 0)
            linked.emplace_back(i, field);

    ui::Progress &progress = ui.progress();
    int done = 0;
    for (std::uint32_t recno : rows) {
        if (beforeRecord) beforeRecord(done + 1);
        // Shows the share finished before this row: 50 of 200 gives 25. The product is formed as
        // long long so that many rows cannot overflow it, and with no rows the loop, and so the
        // division, is not reached.
        progress.SetProgressPosition(static_cast<int>(static_cast<long long>(done) * 100 / static_cast<long long>(rows.size())));
        ++done;
        staging.goTo(recno);
        const std::string upn = trimmed(staging.field(St::UPN.name).asText());
        if (upn.empty() || !pd.taPupils.seek(upn)) {
            ++run.counts.skipped;
            continue;
        }
        const double pupilId = pd.taPupils.field(fields::Pupils::PUPIL_ID.name).asNumber();
        // The pupil must be on the current year's register: the year tables follow it.
        if (!pd.taMinus0.seek(core::pupilKey(pupilId))) {
            ++run.counts.skipped;
            continue;
        }
        const int year = stagedAcademicYear(staging.field(St::ASSESSED.name));
        core::TableComponent *table = core::YearTableFor(tables.yearTables, run.years, year);
        // Without a table for that year in this run the row is passed over, and neither count
        // changes.
        if (!table) continue;
        // taMinus0 already stands on the pupil from the seek above. An earlier year's table needs
        // its own order and seek, and a pupil without a record there is counted as skipped.
        if (table != &pd.taMinus0) {
            if (table->order() != "PUPIL_ID") table->setOrder("PUPIL_ID");
            if (!table->seek(core::pupilKey(pupilId))) {
                ++run.counts.skipped;
                continue;
            }
        }
        // The flags describe one record's edit, so they are cleared before it and set again for
        // the aspects this row really changes.
        if (capture) capture->ImportedResultAspects = {};
        table->edit();
        core::EditGuard unfinished(*table);
        for (const auto &[index, field] : linked) {
            const int code = stagedInteger(staging.field(field));
            // A blank, zero or negative code leaves the stored result as it is. A row with codes 0
            // and 5 changes only the second field, so an empty cell cannot wipe an earlier
            // assessment.
            if (code <= 0) continue;
            table->setField(field, dbf::Value::number(code));
            if (capture) capture->ImportedResultAspects[static_cast<std::size_t>(index)] = true;
        }
        table->post();
        ++run.counts.written;
    }
    if (capture) capture->ImportedResultAspects = {};
    progress.SetProgressPosition(100);
    staging.clearFilter();
    staging.setOrder("");
}

void AssessmentImporter::write(const AssessmentTables &tables, ImportRunState &run, core::EditCapture *capture,
                               const std::function<void(int)> &beforeRecord, ui::UserInterface &ui) {
    writeStagedResults(tables, staging(), linkedAspects(), run, capture, beforeRecord, ui);
}

namespace {

// The run's progress form, hidden on every way out.
class ShownProgress {
public:
    ShownProgress(ui::Progress &progress, const std::string &caption) : progress_(progress) {
        handle_ = progress_.ShowProgress({.caption = caption, .status = "", .barVisible = true});
    }
    ~ShownProgress() { hide(); }
    // Clearing the handle makes a second call harmless, which the destructor counts on after a
    // step has hidden the form itself.
    void hide() {
        if (handle_) progress_.HideProgress(handle_);
        handle_ = {};
    }
    void show(const std::string &caption, const std::string &status) {
        // Brings the form back if a step had hidden it. If it is still up, only the status changes
        // and the caption given here is ignored.
        if (!progress_.isShown()) handle_ = progress_.ShowProgress({.caption = caption, .status = status, .barVisible = true});
        else progress_.setStatus(status);
    }
    ShownProgress(const ShownProgress &) = delete;
    ShownProgress &operator=(const ShownProgress &) = delete;

private:
    ui::Progress &progress_;
    ui::ProgressHandle handle_;
};

bool yes(ui::UserInterface &ui, MessageKind kind, const std::string &text, int help) {
    return ui.ask(kind, text, Button::Yes | Button::No, Button::None, help) == Button::Yes;
}

}  // namespace

// The step functions capture locals of this call by reference, which holds because the runner is
// made and finished inside it. Services left empty are tested before use; a missing validate or
// match lets the run go on.
AssessmentResult ImportAssessmentData(const AssessmentParts &parts, ui::UserInterface &ui, AssessmentImporter &importer,
                                      const core::ImportRun &chosen, const AssessmentServices &s) {
    const ImportFormat &format = importer.format();
    const int help = format.helpContext;
    ShownProgress shown(ui.progress(), importer.texts().progressCaption);
    shown.hide();  // shown from the read on
    AssessmentResult result;
    // The pupils the matching took, marked by the write.
    validation::RecordMarks marks;

    ImportSteps steps;
    steps.chooseFile = [&ui, &parts](const ImportFormat &f) { return chooseFormatFile(ui, f, parts.importFolder); };
    steps.checkEarlierImports = [&](ImportRunState &run) {
        // The years must be in the run before inspect and the check for earlier imports, which
        // both work on it.
        run.years = chosen;
        importer.inspect(run);
        run.log.DataType = "RES";
        run.log.MethodId = parts.audit.CurrentAuditMethod;
        core::TLogImportRecord latest;
        if (!core::ConfirmYearsAlreadyImported(parts.importLog, run.years, run.log, latest, s.confirmOverwrite))
            return false;
        const AssessmentTexts t = importer.texts();
        shown.show(t.progressCaption, "");
        return true;
    };
    steps.validate = [&](ImportRunState &run) {
        core::TableComponent &staging = importer.staging();
        // The form is hidden before the message so that it does not stand over it, and false ends
        // the run before validation sees an empty table.
        if (!staging.isOpen() || staging.isEmpty() || run.counts.staged == 0) {
            shown.hide();
            ui.inform(MessageKind::Information, importer.texts().noResults, help);
            return false;
        }
        staging.clearFilter();
        staging.setOrder("NAME_DATE");
        return !s.validate || s.validate(staging, format.validationMode, run.years);
    };
    steps.match = [&](ImportRunState &run) {
        const AssessmentTexts t = importer.texts();
        auto convert = [&] {
            ui.progress().setStatus(t.convertingText);
            ui.progress().SetProgressPosition(0);
            importer.convert(run);
        };
        // Conversion happens once, before or after the matching as the importer asks. A matching
        // that returns false leaves before the later conversion.
        if (importer.convertsBeforeMatching()) convert();
        core::TableComponent &staging = importer.staging();
        staging.setOrder("NAME_DATE");
        // The matching opens these exclusively itself.
        parts.tables.pupilData.taPupils.close();
        parts.tables.pupilData.taMinus0.close();
        if (s.match && !s.match(staging, format.sourceWords, format.fileWords, marks)) return false;
        if (!importer.convertsBeforeMatching()) convert();
        return true;
    };
    steps.preview = [&](ImportRunState &) {
        shown.hide();
        ui.inform(MessageKind::Information, importer.texts().previewNotice, help);
        core::TableComponent &staging = importer.staging();
        staging.clearFilter();
        staging.setOrder("NAME");
        if (s.preview) s.preview(format.reportName, importer.previewKind());
    };
    steps.confirm = [&](ImportRunState &) {
        const AssessmentTexts t = importer.texts();
        // The overwrite warning appears only after Yes to the first question, and both need a Yes.
        return yes(ui, MessageKind::Confirmation, t.proceedQuestion, help) &&
               yes(ui, MessageKind::Warning, t.overwriteWarning, help);
    };
    // The steps are copied first and two of them then replaced by wrappers that call the originals
    // in s.bulk. Without an original, creating or putting back a restore point reports false.
    steps.bulk = s.bulk;
    steps.bulk.createRestorePoint = [&](std::string_view kind, std::string &archive) {
        shown.show(importer.texts().progressCaption, importer.texts().backupText);
        return s.bulk.createRestorePoint && s.bulk.createRestorePoint(kind, archive);
    };
    // The restore point replaces the live tables: nothing of the import may hold them open.
    steps.bulk.putBackRestorePoint = [&parts, put = s.bulk.putBackRestorePoint](const std::string &archive) {
        core::ReleaseAllDataModules(parts.modules);
        return put && put(archive);
    };
    steps.write = [&](ImportRunState &run) {
        const AssessmentTexts t = importer.texts();
        core::TableComponent &staging = importer.staging();
        const TableOpener open =
            s.openTables ? s.openTables : [&parts, &staging] { return openImportTables(parts, staging); };
        // The write has no result to return, so giving up on the tables is passed to the runner as
        // ImportCancelled.
        if (!openWithRetry(ui, open, t.retryPrompt, 0)) {
            shown.hide();
            throw ImportCancelled();
        }
        shown.show(t.progressCaption, t.importingText);
        validation::writePupilMarks(parts.tables.pupilData.taPupils, marks);
        importer.write(parts.tables, run, s.editCapture ? s.editCapture() : nullptr, s.bulk.beforeRecord, ui);
    };
    steps.log = [&](ImportRunState &run) {
        core::LogImportForAvailableYears(parts.importLog, run.years, run.log);
        result.written = run.counts.written;
        result.skipped = run.counts.skipped;
        shown.hide();
        ui.inform(MessageKind::Information,
                  importer.texts().successText + "\r\rAssessments written: " + std::to_string(run.counts.written) +
                      "\rAssessments skipped (no record in the current year): " + std::to_string(run.counts.skipped),
                  help);
    };
    ImportRunner runner(ui, std::move(steps), parts.tempFolder, s.importLimitMb);
    result.outcome = runner.run(importer);
    // The log step sets the counts of a finished import. For any other outcome they are taken from
    // the runner, so the caller still learns how far the write got.
    if (result.outcome != ImportOutcome::Imported) {
        result.written = runner.counts().written;
        result.skipped = runner.counts().skipped;
    }
    // A write that was broken off can leave flags of its last record behind; cleared here, they
    // cannot colour a later edit in the audit trail.
    if (s.editCapture)
        if (core::EditCapture *c = s.editCapture()) c->ImportedResultAspects = {};
    releaseImportTables(parts, importer.staging());
    return result;
}

}  // namespace tarlo::imports::assessment
