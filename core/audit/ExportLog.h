#pragma once
// The export log (ExportLog.dbf): one row for each LA archive ("LA") and anonymised return
// ("ANON") a school makes, read again to offer an unsent return, to show where the last archive
// went and to remind the school in the collection window.
//
// Rows are found through the tag YRTYPSTAMP (YEAR + EXPORTTYPE + the stamp descending), so the
// first row of a year and type is its newest. The two rows one run writes carry the same stamp;
// that is how the LA export finds the anonymised return made with it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/audit/AuditLogParts.h"

namespace tarlo::core {

struct AuditGlobals;

inline constexpr std::string_view kLaExportType = "LA";
inline constexpr std::string_view kAnonExportType = "ANON";

struct ExportLogRow {
    std::uint32_t recno = 0;  // 0 for a row not yet in the log
    std::string year;         // EffectiveYear of the export
    std::string exportType;   // "LA" or "ANON"
    double timeStamp = 0;     // day number; also the archive's file date
    int userId = 0;
    int compId = 0;
    std::string fileName;  // the archive's full path
    bool sent = false;     // the anonymised return went by e-mail
    int sentUser = 0;
    int sentComp = 0;
    double sentStamp = 0;
};

// The newest row of a year and type; nothing when the log holds none.
std::optional<ExportLogRow> NewestExport(AuditLogParts parts, std::string_view year, std::string_view type);
// The row of a year and type whose stamp equals `stamp` as the log stores it (8 decimals).
std::optional<ExportLogRow> ExportWithStamp(AuditLogParts parts, std::string_view year, std::string_view type,
                                            double stamp);
// Every row in table order.
std::vector<ExportLogRow> AllExports(AuditLogParts parts);
// Appends a row of the year, type, stamp and file, by the current user on this computer; not
// sent; returns its record number. A path longer than FILENAME is refused (DbfError) before
// anything is written.
std::uint32_t AppendExport(AuditLogParts parts, std::string_view year, std::string_view type, double stamp,
                           const std::string &fileName);
// The row is marked sent in one edit: SENT, the current user, this computer and `now`.
void MarkExportSent(AuditLogParts parts, std::uint32_t recno, double now);
// Whether a path fits the log's FILENAME field.
bool fitsExportLog(const std::string &fileName);

// "dd/mm/yyyy hh:nn:ss" of a day number (core::dayNumberText).
std::string exportStampText(double stamp);
// The file named in the row exists now.
bool loggedFileExists(const ExportLogRow &row);
// The lines the boxes about a logged export show:
// "    Filename: F\r    Created on: S\r    Created by: U\r    Computer: C"
std::string loggedExportLines(const AuditGlobals &audit, const ExportLogRow &row);
// The name of a user or computer id in a list of "id=name" entries; empty when not listed.
std::string listedName(const std::vector<std::string> &list, int id);

}  // namespace tarlo::core
