/*
 * Finds year-table records whose targets still await verification, by two routes. One walks the
 * year table under a filter on the verified flag, passes the records without an automatic target
 * to a callback and counts what the filter still lets through. The other counts pupils with an
 * automatic target of an active kind. Both decide per pupil by the same History lookup, which
 * moves the History cursor and needs it in PUPSUBDATM order.
 */
#include "core/pupildata/TargetChecks.h"

#include <cstdint>

#include "core/base/Text.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/modules/PupilKey.h"

namespace tarlo::core {

namespace {

// Every kind but the current-year one gets the year-ahead flag; the caller builds the condition
// only after active() has accepted the kind, so an unknown kind does not reach it.
std::string unverifiedCondition(int kind) {
    return kind == kCurrentYearTargets ? ".not.TGT1_VERFD" : ".not.TGT2_VERFD";
}

}  // namespace

bool TargetSettings::active(int kind) const {
    if (kind == kCurrentYearTargets) return currentTargetsOn && !autoTargets1Stamp.empty();
    if (kind == kYearAheadTargets) return yearAheadTargetsOn && !autoTargets2Stamp.empty();
    return false;
}

bool hasAutomaticTarget(const TargetCheckContext &context, const dbf::Cursor &yearTable, dbf::Cursor &history,
                        int kind) {
    // History keys hold the field name padded to SUBJECT's width, then the time stamp: a
    // partial seek finds the field's latest row.
    const auto subjectWidth =
        static_cast<std::size_t>(history.fields()[static_cast<std::size_t>(history.fieldIndex("SUBJECT"))].width);
    const std::string pupil = core::pupilKey(yearTable.field("PUPIL_ID").asNumber());
    const std::string suffix = "_T" + std::to_string(kind);
    for (const std::string &prefix : context.aspectTargetPrefixes) {
        const std::string field = prefix + suffix;
        // A code of 0 or below means no target is held, so History is not searched for that field.
        if (yearTable.field(field).asNumber() <= 0) continue;
        // With prefix "READ" and kind 1 the key is the pupil key plus "READ_T1" padded to
        // SUBJECT's width; unpadded, a partial seek could stop at a longer field name with the
        // same beginning.
        if (history.seek(pupil + padRight(field, subjectWidth), dbf::SeekMode::Partial) &&
            static_cast<int>(history.field("METHOD_ID").asNumber()) == context.autoTargetsMethodId)
            return true;
    }
    return false;
}

int CheckUnverifiedTargets(const TargetCheckContext &context, TableComponentRef yearTable, TableComponentRef history,
                           int kind, std::string_view mode, const MarkTargetsVerified &markVerified,
                           const ShowError &showError) {
    dbf::Cursor &year = yearTable.cursor;
    dbf::Cursor &hist = history.cursor;
    const bool yearWasOpen = year.isOpen();
    const bool historyWasOpen = hist.isOpen();
    int result = -1;
    try {
        if (!yearWasOpen) yearTable.open(year);
        if (!historyWasOpen) history.open(hist);
        hist.setOrder("PUPSUBDATM");
        if (!context.settings.active(kind)) {
            result = 0;
        } else {
            year.setFilter(unverifiedCondition(kind));
            // Collected first: marking a record verified takes it out of the filter being walked.
            std::vector<std::uint32_t> withoutAutoTargets;
            year.first();
            while (!year.eof()) {
                if (!hasAutomaticTarget(context, year, hist, kind)) withoutAutoTargets.push_back(year.recno());
                year.next();
            }
            if (markVerified) {
                // All collected records are marked, in "ExportLea" mode too; the narrower
                // condition applies only to the count below.
                for (std::uint32_t recno : withoutAutoTargets) {
                    year.goTo(recno);
                    markVerified(year, kind);
                }
            }
            std::string condition = unverifiedCondition(kind);
            if (mode == "ExportLea") condition += ".and.(ON_ROLL.and.SELECTED)";
            year.setFilter(condition);
            result = static_cast<int>(year.count());
        }
    } catch (const dbf::DbfError &) {
        result = -1;
        if (showError) showError(std::string(kTargetCheckFailedMessage), kTargetCheckFailedHelpContext);
    }
    // Clean-up must not hide the outcome above.
    try {
        // The open itself may have failed, so the filter is cleared only on an open table.
        if (year.isOpen()) year.clearFilter();
    } catch (const dbf::DbfError &) {}
    // Only tables found closed on entry are closed; a History table the caller had open stays in
    // PUPSUBDATM order.
    if (!yearWasOpen) year.close();
    if (!historyWasOpen) hist.close();
    return result;
}

int CountUnverifiedAutoTargets(const TargetCheckContext &context, dbf::Cursor &yearTable, dbf::Cursor &history) {
    const bool current = context.settings.active(kCurrentYearTargets);
    const bool yearAhead = context.settings.active(kYearAheadTargets);
    if (!current && !yearAhead) return 0;
    int count = 0;
    yearTable.first();
    while (!yearTable.eof()) {
        // The "or" counts a pupil with automatic targets of both kinds once, and the year-ahead
        // lookup runs only when the current-year one found nothing.
        if ((current && hasAutomaticTarget(context, yearTable, history, kCurrentYearTargets)) ||
            (yearAhead && hasAutomaticTarget(context, yearTable, history, kYearAheadTargets)))
            ++count;
        yearTable.next();
    }
    return count;
}

}  // namespace tarlo::core
