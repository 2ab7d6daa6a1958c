/*
 * Keeps the log of exported files: a row is appended when an export is made, marked later when it
 * is sent, and looked up by year and type or listed whole. The record number ties these steps
 * together, as AppendExport returns it, readRow keeps it and MarkExportSent goes back to the row
 * by it. The lookups share one scoped walk, whose visitor decides when to stop. The last functions
 * turn a row into text for display.
 */
#include "core/audit/ExportLog.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "core/AppContext.h"
#include "core/base/Dates.h"
#include "core/base/DayNumber.h"
#include "core/base/Format.h"
#include "core/base/Text.h"
#include "core/dbf/DbfError.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/TableAccess.h"

namespace tarlo::core {

namespace {

namespace L = fields::ExportLog;

constexpr auto kYearWidth = static_cast<std::size_t>(L::YEAR.width);
constexpr auto kTypeWidth = static_cast<std::size_t>(L::EXPORTTYPE.width);
constexpr auto kFileNameWidth = static_cast<std::size_t>(L::FILENAME.width);
constexpr int kStampDecimals = 8;

// YEAR and EXPORTTYPE padded to their widths, so that "LA" finds no longer type beginning so.
std::string yearTypeKey(std::string_view year, std::string_view type) {
    return padRight(year, kYearWidth) + padRight(type, kTypeWidth);
}

ExportLogRow readRow(const dbf::Cursor &log) {
    ExportLogRow r;
    r.recno = log.recno();
    r.year = trimmedText(log, L::YEAR.name);
    r.exportType = trimmedText(log, L::EXPORTTYPE.name);
    r.timeStamp = log.field(L::TIMESTAMP.name).asNumber();
    r.userId = integerField(log, L::USER_ID.name);
    r.compId = integerField(log, L::COMP_ID.name);
    r.fileName = trimmedText(log, L::FILENAME.name);
    r.sent = logicalField(log, L::SENT.name);
    r.sentUser = integerField(log, L::SENT_USER.name);
    r.sentComp = integerField(log, L::SENT_COMP.name);
    r.sentStamp = log.field(L::SENT_STAMP.name).asNumber();
    return r;
}

// The rows of one year and type, newest first, until `visit` says stop.
template <class Visit>
void forEachOfYearAndType(const TdmAudit &dmAudit, std::string_view year, std::string_view type, Visit visit) {
    OpenedTable log(dmAudit.taExportLog);
    // The order comes first because the scope's key is made of this order's leading fields, and
    // the newest-first walk rests on it too.
    log->setOrder("YRTYPSTAMP");
    const std::string key = yearTypeKey(year, type);
    // The same key at both ends leaves out the stamp, so rows of that year and type are in scope
    // whatever their time.
    log->setScope(key, key);
    for (bool on = log->first(); on && !log->eof(); on = log->next())
        if (!visit(*log)) break;
    // The loop is left by break, not return, so a visitor that stops early still gets here; a
    // scope left set would hide the other rows from the next reader.
    log->clearScope();
}

}  // namespace

std::optional<ExportLogRow> NewestExport(AuditLogParts parts, std::string_view year, std::string_view type) {
    std::optional<ExportLogRow> found;
    // The walk starts at the newest row, so the first visit already has the answer and stops.
    forEachOfYearAndType(parts.dmAudit, year, type, [&](const dbf::Cursor &log) {
        found = readRow(log);
        return false;
    });
    return found;
}

std::optional<ExportLogRow> ExportWithStamp(AuditLogParts parts, std::string_view year, std::string_view type,
                                            double stamp) {
    // Stamps are compared as stored, so a stamp read back equals the one it was written from.
    const std::string wanted = dbf::store::formatNumber(stamp, 18, kStampDecimals);
    std::optional<ExportLogRow> found;
    forEachOfYearAndType(parts.dmAudit, year, type, [&](const dbf::Cursor &log) {
        // Both sides become text with 8 decimals: 45000.123456781 and 45000.123456784 both give
        // 45000.12345678 and so match. Returning true moves on to the next older row.
        if (dbf::store::formatNumber(log.field(L::TIMESTAMP.name).asNumber(), 18, kStampDecimals) != wanted)
            return true;
        found = readRow(log);
        return false;
    });
    return found;
}

// Sets no order or scope of its own, so callers should not count on newest first.
std::vector<ExportLogRow> AllExports(AuditLogParts parts) {
    std::vector<ExportLogRow> rows;
    OpenedTable log(parts.dmAudit.taExportLog);
    forEachRow(*log, [&] { rows.push_back(readRow(*log)); });
    return rows;
}

// Counts bytes, not characters; a name exactly as long as the field still fits.
bool fitsExportLog(const std::string &fileName) { return fileName.size() <= kFileNameWidth; }

std::uint32_t AppendExport(AuditLogParts parts, std::string_view year, std::string_view type, double stamp,
                           const std::string &fileName) {
    // Checked before the table is opened, so a refused path leaves no half-filled row; a shortened
    // one would no longer lead to its file.
    if (!fitsExportLog(fileName))
        throw dbf::DbfError(dbf::ErrorCode::InvalidValue,
                            "The path " + fileName + " is too long for the export log of TARLO");
    TableComponent &log = parts.dmAudit.taExportLog;
    OpenedTable open(log);
    // In place before the append, so that it covers each step up to the post that may throw.
    EditGuard unfinished(log);
    log.append();
    CursorRecord row(log);
    row.set(L::YEAR, year);
    row.set(L::EXPORTTYPE, type);
    row.set(L::TIMESTAMP, stamp);
    row.set(L::USER_ID, parts.user.CurrentUserId);
    row.set(L::COMP_ID, parts.computer.ComputerId);
    row.set(L::FILENAME, fileName);
    // The sender's user, computer and stamp are not set here; MarkExportSent fills them in.
    row.set(L::SENT, false);
    log.post();
    return log.recno();
}

void MarkExportSent(AuditLogParts parts, std::uint32_t recno, double now) {
    TableComponent &log = parts.dmAudit.taExportLog;
    OpenedTable open(log);
    // The move must come before edit(), which works on the current record.
    log.goTo(recno);
    EditGuard unfinished(log);
    log.edit();
    CursorRecord row(log);
    row.set(L::SENT, true);
    row.set(L::SENT_USER, parts.user.CurrentUserId);
    row.set(L::SENT_COMP, parts.computer.ComputerId);
    row.set(L::SENT_STAMP, now);
    log.post();
}

std::string exportStampText(double stamp) { return dayNumberText(stamp); }

bool loggedFileExists(const ExportLogRow &row) {
    std::error_code ec;
    // With an error code, a path that cannot be reached gives false instead of an exception; a
    // folder gives false as well.
    return !row.fileName.empty() && std::filesystem::is_regular_file(row.fileName, ec);
}

std::string listedName(const std::vector<std::string> &list, int id) {
    // The equals sign belongs to the key, so id 1 looks for "1=" and does not stop at "12=ROOM4".
    // An id not in the list gives an empty name.
    const std::string key = std::to_string(id) + "=";
    for (const std::string &entry : list)
        if (entry.compare(0, key.size(), key) == 0) return entry.substr(key.size());
    return {};
}

std::string loggedExportLines(const AuditGlobals &audit, const ExportLogRow &row) {
    // Lines are parted by a bare carriage return with none at the end; an unlisted user or
    // computer leaves its label with nothing after it.
    return "    Filename: " + row.fileName + "\r    Created on: " + exportStampText(row.timeStamp) +
           "\r    Created by: " + listedName(audit.UserNameList, row.userId) +
           "\r    Computer: " + listedName(audit.ComputerNameList, row.compId);
}

}  // namespace tarlo::core
