/*
 * Recodes the stored level codes of the earlier years from the old scoring scheme to the new.
 * Control runs from refusals that write nothing, through the lock, the integrity check and the
 * restore point, to one pass per year. In that pass each record's codes are translated through the
 * old and new level lists and posted, and then a History row is added for each code. The scheme
 * number is stored last, within the same protected stretch, so a failure at any point of the
 * writing leads to the restore point being put back. The History rows also serve as the sign that
 * a conversion has already run.
 */
#include "core/maintenance/ScoreConversion.h"

#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "core/AppContext.h"
#include "core/base/CursorReading.h"
#include "core/base/DayNumber.h"
#include "core/conversions/LevelTable.h"
#include "core/lock/SystemLock.h"
#include "core/base/WriteFailure.h"
#include "core/maintenance/RestorePoint.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/TableAccess.h"
#include "core/modules/TableComponent.h"
#include "core/pupildata/AuditMethods.h"
#include "core/tables/TableUtilities.h"
#include "core/ui/Progress.h"
#include "core/ui/UserInterface.h"

namespace tarlo::core {

using ui::Button;
using ui::MessageKind;

namespace {

// Looked up in the method list to get the id that tags the conversion's History rows, and that an
// earlier conversion is recognised by.
constexpr const char *kMethod = "AUD_ScoreConversion";

std::string supportText() {
    return std::string("Please contact your ") + "TARLO" + " support provider for assistance.";
}

// The table of a component's file exists (a year before the data began has
// none).
bool tableExists(const TableComponent &table) {
    // This form of exists reports trouble through ec instead of throwing, so a path that cannot be
    // examined counts as no table.
    std::error_code ec;
    return std::filesystem::exists(table.filePath(), ec);
}

// Whether the table holds any record that is not deleted.
bool hasRecords(TableComponent &table) {
    OpenedTable t(table);
    t->setOrder("");
    return t->first();
}

// Reads row by row and stops at the first match, so a History without the method is read to its
// end.
bool historyHasMethod(TableComponent &history, int methodId) {
    OpenedTable t(history);
    t->setOrder("");
    for (bool on = t->first(); on; on = t->next())
        if (integerField(*t, "METHOD_ID") == methodId) return true;
    return false;
}

// One code of one record, held from the reading until its History row is written; field is both
// the column to set and the row's SUBJECT.
struct Change {
    std::string field;
    int oldCode = 0;
    int newCode = 0;
};

// What a year's conversion reads: the aspects' fields, the old and new levels, and who converts.
struct ConversionParts {
    // References, not copies: the objects must outlive the conversion that uses them.
    const AspectVocabulary &aspects;
    const LookupLists &lookups;
    const CurrentUser &user;
    const ComputerGlobals &computer;
};

// One year: each record's codes above 0 in one post, then their History rows.
void convertYear(const ConversionParts &parts, TableComponent &year, TableComponent &history, int methodId,
                 const BulkWriteSteps &steps, int &recordNumber) {
    // The two lists run in parallel: position a gives an aspect's result field, its target stem
    // and the aspect number that chooses its scale. The loop is bounded by results, so stems must
    // be at least as long.
    const auto &results = parts.aspects.AspectResultFields;
    const auto &stems = parts.aspects.AspectTargetPrefixes;
    OpenedTable table(year);
    OpenedTable audit(history);
    table->setOrder("");
    for (bool on = table->first(); on; on = table->next()) {
        // The number is the caller's and counts on through the years: after 200 records in one
        // year, the next year starts at 201. Records without codes are counted too.
        if (steps.beforeRecord) steps.beforeRecord(++recordNumber);
        std::vector<Change> changes;
        for (std::size_t a = 0; a < results.size() && a < static_cast<std::size_t>(kAspectCount); ++a) {
            const std::string fields[] = {results[a], stems[a] + "_T1", stems[a] + "_T2"};
            for (const std::string &field : fields) {
                const int code = integerField(*table, field);
                // Zero or less is no level, so it is neither converted nor audited.
                if (code <= 0) continue;
                const int converted = convertedLevelCode(parts.lookups, static_cast<int>(a), code);
                // Every code is stored and audited, changed or not: the History shows that each
                // value was read under the new scheme.
                changes.push_back({field, code, converted});
            }
        }
        // A record without codes is not opened for editing and gets no History rows.
        if (changes.empty()) continue;
        table->edit();
        {
            // The inner block ends this guard straight after the post, before the audit rows are
            // begun.
            EditGuard unfinished(*table);
            for (const Change &c : changes) table->setField(c.field, dbf::Value::number(c.newCode));
            table->post();
        }
        // Pupil and time are read once per record, so the rows of one post share a single stamp. A
        // record with a result of 12, a first target of 0 and a second of 15 gives two rows.
        const double pupilId = table->field("PUPIL_ID").asNumber();
        const double stamp = localDayNumberNow();
        for (const Change &c : changes) {
            audit->append();
            EditGuard unfinished(*audit);
            namespace H = fields::History;
            CursorRecord row(*audit);
            row.set(H::PUPIL_ID, pupilId);
            row.set(H::SUBJECT, c.field);
            row.set(H::OLD_VALUE, c.oldCode);
            row.set(H::NEW_VALUE, c.newCode);
            row.set(H::TIMESTAMP, stamp);
            row.set(H::USER_ID, parts.user.CurrentUserId);
            row.set(H::METHOD_ID, methodId);
            row.set(H::COMP_ID, parts.computer.ComputerId);
            audit->post();
        }
    }
}

// The table is posted before the setting in memory changes, so the program does not take the new
// scheme as recorded when the write failed. An empty table, or a scheme number that does not begin
// as a number, throws, and the caller then puts the restore point back.
void recordSchemeConverted(const TdmSettings &dmSettings, const InstallationFlags &installation,
                           SettingsGlobals &settings) {
    OpenedTable local(dmSettings.taLocalSettings);
    if (!local->first()) throw std::runtime_error("LocalSettings.dbf holds no record");
    local->edit();
    EditGuard unfinished(*local);
    CursorRecord(*local).set(fields::LocalSettings::OLD_SCHNUM, std::stoi(installation.SchemeNumber));
    local->post();
    settings.OldSchemeNumber = installation.SchemeNumber;
}

}  // namespace

// Goes from old code to old score, to the nearest point on the new scale, to that point's code.
// With an old score of 20 and new points at 19 and 22, the code for 19 is taken.
int convertedLevelCode(const LookupLists &lookups, int aspect, int oldCode) {
    const auto &types = lookups.AspectLevelTypes;
    // An aspect number outside the list falls to the NC scale; the bounds are tested first so that
    // the list is not read beyond its end.
    const bool psd = aspect >= 0 && aspect < static_cast<int>(types.size()) &&
                     types[static_cast<std::size_t>(aspect)] == static_cast<std::uint8_t>(LevelType::Psd);
    const char *kind = psd ? "PS" : "NC";
    const double oldScore = OldScoreOfCode(lookups.OldLevels, oldCode);
    const int code = CodeForScore(lookups.Levels, kind, NearestTableScore(lookups.Levels, kind, oldScore));
    return code > 0 ? code : oldCode;
}

// False covers refusal, Cancel and a failed conversion alike; a missing audit method throws
// instead. The checks run before the first write, and their order matters from the lock onwards.
bool ConvertToNewScoringScheme(AppContext &ctx, ui::UserInterface &ui, const BulkWriteSteps &steps) {
    const std::string year = ctx.years.yearText();
    const std::string text =
        std::string("As part of your upgrade to TARLO ") + year + ", your " + "TARLO" +
        " scoring scheme has been changed to bring it into line with " + "other users of " + "TARLO" + "." + "\r\r" +
        "Conversion of existing " + "TARLO" + " results and targets to the new scoring scheme " +
        "must be completed before any other tasks can be carried out in " + "TARLO" + " " + year + ".";
    if (!ctx.user.IsSystemManager && ctx.user.CurrentUserRole != "Administrator") {
        ui.inform(MessageKind::Error, text + "\r\r" +
                                          "This action must be carried out by a user with System "
                                          "Manager or Administrator " +
                                          "privileges for " + "TARLO" + ", which you do not have." + "\r\r" +
                                          "Please ask a " + "TARLO" +
                                          " user with System Manager or Administrator privileges to " + "log in to " +
                                          "TARLO" + " so that the score conversion can be run.");
        return false;
    }
    if (ui.ask(MessageKind::Confirmation,
               text + "\r\r" + "TARLO" +
                   " will validate your existing data and create a backup as "
                   "part of the process." +
                   "\r\r" + "If you wish to exit " + "TARLO" +
                   " without converting your scores, click Cancel, otherwise " + "click OK to proceed.",
               Button::Ok | Button::Cancel) != Button::Ok)
        return false;
    // A step that was not supplied counts as a refusal.
    if (!steps.confirmExclusiveUse || !steps.confirmExclusiveUse()) return false;

    // Made before the lock is asked for, so that it is in scope at each return below, a refused
    // lock included.
    ExclusiveUseRelease release(exclusiveUseParts(ctx), ui);

    TdmPupilData &pd = ctx.dmPupilData;
    // The conversion starts at last year, so codes already entered in the current year would stay
    // in the old scheme.
    if (hasRecords(pd.taMinus0)) {
        ui.inform(MessageKind::Error, "Records found in table " + pd.taMinus0.fileName() +
                                          " prior to score conversion." + "\r\r" + supportText());
        return false;
    }
    // Looked up outside the try block: the exception leaves this function with nothing yet written
    // and no restore point to put back.
    const int methodId = auditMethodId(ctx.audit, kMethod);
    if (methodId < 0) throw std::runtime_error("The audit method AUD_ScoreConversion is not in the method list");
    const int years = ctx.years.YearsSince2000;
    // The current year's History is searched as well. A second run would misread new codes as old
    // ones: a 7 that became 9 would be looked up again as an old 9.
    for (int n = 0; n <= years; ++n) {
        TableComponent &history = ctx.dmAudit.taHistoryMinus(n);
        if (tableExists(history) && historyHasMethod(history, methodId)) {
            ui.inform(MessageKind::Error, "Audit records with MethodId " + std::to_string(methodId) +
                                              " found prior to score conversion." + "\r\r" + supportText());
            return false;
        }
    }
    if (!LockForExclusiveUse(exclusiveUseParts(ctx), ui, daAudit | daPupilData, "Score conversion")) return false;
    std::string report;
    // Checked before the restore point is taken, so the copy to fall back on holds data that
    // passed.
    if (!CheckDataIntegrity(tableMaintenanceParts(ctx), ui, daAudit | daPupilData, "Pre score conversion", report)) {
        ui.inform(MessageKind::Error, report);
        return false;
    }
    RestorePoint restorePoint(steps);
    if (!restorePoint.take("BCK_SCORECONV")) return false;

    ui::Progress &progress = ui.progress();
    try {
        ui::ProgressScope shown(progress, {.caption = "Converting data to new scoring scheme",
                                           .status = "Converting data - please wait",
                                           .barVisible = true});
        AuditMethodScope method(ctx.audit, methodId);
        const ConversionParts conversion{ctx.aspects, ctx.lookups, ctx.user, ctx.computer};
        int recordNumber = 0;
        // n counts years back from the effective year; year 0 was found empty above.
        for (int n = 1; n <= years; ++n) {
            progress.setStatus("Converting data for " + std::to_string(ctx.years.EffectiveYear - n));
            // Whole-number division: n = 1 gives 6, n = 4 gives 25 and n = 16 gives 100.
            progress.SetProgressPosition(n * 100 / 16);
            TableComponent &table = pd.taMinus(n);
            if (!tableExists(table)) continue;
            convertYear(conversion, table, ctx.dmAudit.taHistoryMinus(n), methodId, steps, recordNumber);
        }
        // Kept inside the try block so that a failure here also undoes the converted codes;
        // otherwise new codes would stand beside the old scheme number.
        recordSchemeConverted(ctx.dmSettings, ctx.installation, ctx.settings);
    } catch (const std::exception &e) {
        // The tables are let go of before their files are replaced by the restore point's.
        ReleaseAllDataModules(dataModuleSet(ctx));
        const bool putBack = restorePoint.putBack();
        const WriteFailure cause = writeFailureOf(e);
        // The short message needs both a successful put back and a cause of no special kind; in
        // other cases the longer text also names the archive.
        ui.inform(MessageKind::Error,
                  putBack && cause == WriteFailure::Other
                      ? std::string(e.what()) +
                            "\r\rThe pupil data have been put back as they were before the conversion."
                      : bulkWriteFailedText(e.what(), cause, "The conversion to the new scoring scheme", putBack,
                                            restorePoint.archive()));
        return false;
    }
    // Reached only after the years and the scheme number are written, since the failure path has
    // returned.
    restorePoint.finished();
    ui.inform(MessageKind::Information,
              std::string("All existing TARLO data has been converted to your new "
                          "scoring scheme and audit records "
                          "have been written for each item to show the values before "
                          "and after conversion.") +
                  "\r\r" + "Please follow all further on-screen prompts to fully enable TARLO " + year + ".");
    return true;
}

}  // namespace tarlo::core
