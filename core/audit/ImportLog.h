#pragma once
// The import log (ImportLog.dbf): one row per academic year for every import that writes pupil or
// assessment data, and the search that warns the user before a year is imported again or from
// a file older than the one imported before.
//
// File stamps are stored as the program shows them, dd/mm/yyyy hh:nn:ss ("01/03/2011 10:00:00"),
// whatever the desktop's locale; stamps in the ISO 8601 form ("2011-03-01T10:00:00") that earlier
// versions wrote are read too, and shown in the stored form. The folder of the file is stored as it is; only ShortenPathForDisplay escapes it.

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/base/DayNumber.h"
#include "core/audit/AuditLogParts.h"

namespace tarlo::core {

struct AuditGlobals;
struct ImportRun;
struct YearGlobals;

struct TLogImportRecord {
    std::string DataType;   // "RES", "T1", "T2", or a pupil-data kind of the importer
    std::string Year;       // four digits: the year in which the academic year ends
    double TimeStamp = 0;   // day number; filled when read back from the log
    std::string FileName;   // full path (read back: the name without its folder)
    std::string FileStamp;  // the file's date and time: dd/mm/yyyy hh:nn:ss (ISO read too)
    int UserId = 0;         // filled when read back
    int MethodId = 0;       // the import's audit method; a search key
    int CompId = 0;         // filled when read back
};

// A FILE_STAMP that cannot be read as a date and time; the importer abandons the import.
class UnreadableFileStamp : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Seconds since 1 January 1970 of a stamp's local date and time (no time zone is stored).
// Throws UnreadableFileStamp.
long long fileStampSeconds(std::string_view stamp);
// "dd/mm/yyyy hh:nn:ss" of a file's modification time, local time.
std::string fileStampOf(const std::string &path);

// Appends one row: the name part of FileName, its folder, the stamp and the data type, with
// now, CurrentUserId, CurrentAuditMethod and ComputerId. A text longer than its field is cut
// at a character boundary.
void LogImport(AuditLogParts parts, const TLogImportRecord &record, const DayClock &clock = localDayNumberNow);
// One row for each year from EffectiveYear down to LowestYear that the run selected.
void LogImportForAvailableYears(AuditLogParts parts, const ImportRun &run, TLogImportRecord record,
                                const DayClock &clock = localDayNumberNow);

struct PreviousImport {
    bool found = false;
    TLogImportRecord previous;  // the latest earlier import (FileName without folder, FileStamp as shown)
    bool sameFileAndStamp = false;
    bool sameStamp = false;
    bool olderFile = false;  // the record's file is older than the one imported before
};
// The latest earlier import of the record's Year, DataType and MethodId. File names are
// compared as the log keeps them (cut to FILENAME's width).
PreviousImport FindPreviousImport(AuditLogParts parts, const TLogImportRecord &record);

// The overwrite confirmation (TfmModifySelectYears, caption "Confirm the overwritting of
// academic year(s) already imported"): it reads the run's YearsImported* marks and may untick
// years of YearsSelectedForImport; true when the user answers OK.
using ConfirmOverwrite =
    std::function<bool(ImportRun &run, const TLogImportRecord &record, const TLogImportRecord &latest)>;

// Marks, for every year selected for import, whether it was imported before from the same file,
// with the same stamp or from a newer file, keeps the latest earlier import in `latest`, and asks
// `confirm` when any year was; false when the user declines.
bool ConfirmYearsAlreadyImported(AuditLogParts parts, ImportRun &run, TLogImportRecord record, TLogImportRecord &latest,
                                 const ConfirmOverwrite &confirm);

// Selects exactly that year for the run.
void SelectImportYear(const YearGlobals &years, ImportRun &run, std::string_view year);

// A path fitted into a label of `maximum` characters: leading folders kept, the rest replaced by
// "..", the name kept whole; every "&" doubled so that the label shows it.
std::string ShortenPathForDisplay(std::string_view path, std::size_t maximum);

}  // namespace tarlo::core
