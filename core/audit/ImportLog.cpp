/*
 * Writes and searches the log of pupil-data imports. SelectImportYear marks the wanted year in the
 * run, ConfirmYearsAlreadyImported looks each marked year up through FindPreviousImport and may
 * ask the user, and LogImportForAvailableYears adds the rows through LogImport. The question has
 * to come before the logging, or the search would find the rows just written. The run's arrays are
 * indexed by EffectiveYear minus the year, so slot 0 is the effective year itself. Writing and
 * searching cut texts with the same asStored, which keeps long file names comparable.
 */
#include "core/audit/ImportLog.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>

#include "core/AppContext.h"
#include "core/modules/TableAccess.h"
#include "core/ImportRun.h"
#include "core/base/Dates.h"
#include "core/base/Text.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/expr/Expression.h"
#include "core/modules/CursorRecord.h"
#include "core/pupildata/PupilChecks.h"
#include "core/pupildata/YearTables.h"

namespace tarlo::core {

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Paths from Windows installations use backslashes.
std::size_t lastSeparator(std::string_view path) { return path.find_last_of("/\\"); }

std::string_view namePart(std::string_view path) {
    const auto at = lastSeparator(path);
    return at == std::string_view::npos ? path : path.substr(at + 1);
}

// Keeps the final separator, so folderPart and namePart joined give the path again:
// "C:\Data\a.csv" splits into "C:\Data\" and "a.csv".
std::string_view folderPart(std::string_view path) {
    const auto at = lastSeparator(path);
    return at == std::string_view::npos ? std::string_view() : path.substr(0, at + 1);
}

// The whole text must be a number: "2011" gives 2011, while "2011x", " 2011" and an empty text
// give 0, which SelectImportYear takes as no year.
int yearOf(std::string_view text) {
    int year = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), year);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() ? year : 0;
}

std::string stored(const dbf::Cursor &table, std::string_view field) {
    std::string s = fieldText(table.field(field));
    const auto first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first);
}

int fieldWidth(const dbf::Cursor &table, std::string_view field) {
    return table.fields()[static_cast<std::size_t>(table.fieldIndex(field))].width;
}

// A text as a field of `width` bytes keeps it: cut at a character boundary, without the blanks
// the cut may leave at its end.
std::string asStored(std::string_view text, int width) {
    std::string s = cutUtf8(text, static_cast<std::size_t>(width));
    // For a text of blanks only, find_last_not_of returns npos, which plus 1 wraps to 0, so
    // everything is erased.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// Leading folders kept while they fit, the rest replaced by ".." and the separator, the name
// whole; `measure` counts what must stay under `maximum`.
template <class Measure>
std::string shortenPath(std::string_view path, std::size_t maximum, Measure measure) {
    // The limit is exclusive: a path that measures exactly `maximum` is shortened.
    if (path.empty() || measure(path) < maximum) return std::string(path);
    std::string_view folder = folderPart(path);
    std::string name(namePart(path));
    if (folder.empty()) return std::string(path);
    const char separator = folder.back();
    if (name.empty()) {
        // A folder path: its last folder is the name.
        const std::string_view inner = path.substr(0, path.size() - 1);
        folder = folderPart(inner);
        name = std::string(namePart(inner)) + separator;
    }
    const std::string ellipsis = std::string("..") + separator;
    // The name and the ellipsis are reserved first. If they alone reach `maximum`, no leading
    // folder is kept and the result can still be too long, which is why LogImport cuts it again.
    const std::size_t fixed = measure(name) + measure(ellipsis);
    std::string prefix, taken;
    for (std::size_t i = 0; i < folder.size();) {
        // Steps over a whole UTF-8 character, since bytes of the form 10xxxxxx continue the one
        // before.
        std::size_t len = 1;
        while (i + len < folder.size() && (static_cast<unsigned char>(folder[i + len]) & 0xC0) == 0x80) ++len;
        const std::string_view next = folder.substr(i, len);
        if (measure(prefix) + measure(taken) + measure(next) + fixed >= maximum) break;
        taken += next;
        // A folder joins the prefix only once its separator has been reached, so a half-taken name
        // is dropped. With bytes and a maximum of 16, "C:\Data\Sims\Year\" has 8 reserved for
        // "..\" and "Year\"; "C:\" fits, but "C:\Data\" would make 16, so the result is
        // "C:\..\Year\".
        if (isSeparator(next[0])) {
            prefix += taken;
            taken.clear();
        }
        i += len;
    }
    return prefix + ellipsis + name;
}

std::size_t bytes(std::string_view s) { return s.size(); }

}  // namespace

long long fileStampSeconds(std::string_view stamp) {
    const DateTime t = parseDateTime(stamp);
    if (t.isBlank())
        throw UnreadableFileStamp("The file date \"" + std::string(stamp) + "\" cannot be read as a date and time");
    return t.seconds();
}

std::string fileStampOf(const std::string &path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw UnreadableFileStamp("The file " + path + " cannot be read");
    std::tm local{};
    ::localtime_r(&st.st_mtime, &local);
    DateTime t;
    // struct tm counts years from 1900 and months from 0, so 111 and 2 mean March 2011.
    t.date = dbf::Date::fromYmd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    // tm_sec may be 60 in a leap second, which is held at 59.
    t.second = std::min(local.tm_sec, 59);
    t.hasTime = true;
    return ukDateTimeText(t);
}

void LogImport(AuditLogParts parts, const TLogImportRecord &record, const DayClock &clock) {
    // The stamp is stored in one form, whichever form the importer was given.
    const std::string fileStamp = ukDateTimeText(DateTime::fromSeconds(fileStampSeconds(record.FileStamp)));
    TableComponent &log = parts.dmAudit.taImportLog;
    OpenedTable open(log);
    {
        EditGuard unfinished(log);
        namespace L = fields::ImportLog;
        const int pathWidth = fieldWidth(log, L::FILE_PATH.name);
        log.append();
        CursorRecord row(log);
        row.set(L::YEAR, asStored(record.Year, fieldWidth(log, L::YEAR.name)));
        row.set(L::DATATYPE, asStored(record.DataType, fieldWidth(log, L::DATATYPE.name)));
        row.set(L::FILENAME, asStored(namePart(record.FileName), fieldWidth(log, L::FILENAME.name)));
        // The extra 1 offsets shortenPath's exclusive limit, so a folder that exactly fills the
        // field is stored whole.
        row.set(L::FILE_PATH,
                asStored(shortenPath(folderPart(record.FileName), static_cast<std::size_t>(pathWidth) + 1, bytes),
                         pathWidth));
        row.set(L::FILE_STAMP, fileStamp);
        // An empty clock falls back to the local time, because calling an empty std::function
        // throws.
        row.set(L::TIMESTAMP, (clock ? clock : DayClock(localDayNumberNow))());
        row.set(L::USER_ID, parts.user.CurrentUserId);
        // FindPreviousImport filters on the record's MethodId, but the value written here is
        // CurrentAuditMethod; a row is found again only when the two agree.
        row.set(L::METHOD_ID, parts.audit.CurrentAuditMethod);
        row.set(L::COMP_ID, parts.computer.ComputerId);
        log.post();
    }
}

void LogImportForAvailableYears(AuditLogParts parts, const ImportRun &run, TLogImportRecord record,
                                const DayClock &clock) {
    const int effective = parts.years.EffectiveYear;
    // `year > 0` ends the loop when LowestYear is zero or negative, and an EffectiveYear of 0 logs
    // nothing. `record` is a copy, so changing its Year leaves the caller's untouched.
    for (int year = effective; year >= parts.years.LowestYear && year > 0; --year) {
        if (!IsYearTableAvailable(parts.years, run, year)) continue;
        record.Year = std::to_string(year);
        LogImport(parts, record, clock);
    }
}

PreviousImport FindPreviousImport(AuditLogParts parts, const TLogImportRecord &record) {
    PreviousImport out;
    TableComponent &log = parts.dmAudit.taImportLog;
    const bool wasOpen = log.isOpen();
    if (!wasOpen) log.open();
    // Runs on success and on failure: it removes the filter and closes the table only if this
    // function opened it, so a caller's open log stays open.
    auto finish = [&] {
        if (!log.isOpen()) return;
        if (!log.filter().empty()) log.clearFilter();
        if (!wasOpen) log.close();
    };
    try {
        log.setOrder("YRTYPTIME");
        // The keys are padded to 4 and 3 characters to match the blank-filled fields, so "T1" is
        // sought as "T1 ".
        log.setFilter("YEAR==" + dbf::expr::quoteLiteral(padRight(record.Year, 4)) +
                      ".and.DATATYPE==" + dbf::expr::quoteLiteral(padRight(record.DataType, 3)) +
                      ".and.METHOD_ID=" + std::to_string(record.MethodId));
        if (log.first()) {
            TLogImportRecord &p = out.previous;
            p.Year = stored(log, "YEAR");
            p.DataType = stored(log, "DATATYPE");
            p.FileName = stored(log, "FILENAME");
            p.FileStamp = dateTimeShown(stored(log, "FILE_STAMP"));
            p.TimeStamp = log.field("TIMESTAMP").asNumber();
            p.UserId = static_cast<int>(log.field("USER_ID").asNumber());
            p.MethodId = static_cast<int>(log.field("METHOD_ID").asNumber());
            p.CompId = static_cast<int>(log.field("COMP_ID").asNumber());
            // Stamps are compared as seconds, not as text, because dd/mm/yyyy does not sort by
            // date. Either stamp being unreadable throws, and the catch below tidies the table
            // first.
            const long long mine = fileStampSeconds(record.FileStamp);
            const long long theirs = fileStampSeconds(p.FileStamp);
            out.found = true;
            out.olderFile = mine < theirs;
            out.sameStamp = mine == theirs;
            out.sameFileAndStamp =
                out.sameStamp && asStored(namePart(record.FileName), fieldWidth(log, "FILENAME")) == p.FileName;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return out;
}

bool ConfirmYearsAlreadyImported(AuditLogParts parts, ImportRun &run, TLogImportRecord record, TLogImportRecord &latest,
                                 const ConfirmOverwrite &confirm) {
    const int effective = parts.years.EffectiveYear;
    bool alreadyImported = false;
    bool newerImported = false;
    // The second condition keeps the slot index below kSlotCount, however far back LowestYear
    // lies.
    for (int year = effective; year >= parts.years.LowestYear && effective - year < kSlotCount; --year) {
        const auto i = static_cast<std::size_t>(effective - year);
        if (!run.YearsSelectedForImport[i]) continue;
        record.Year = std::to_string(year);
        // Marks left by an earlier check are cleared before the search, since a year without a
        // previous import leaves the loop body early.
        run.YearsImportedSameFile[i] = run.YearsImportedSameStamp[i] = run.YearsImportedOlderFile[i] = false;
        const PreviousImport found = FindPreviousImport(parts, record);
        if (!found.found) continue;
        // A TimeStamp of 0 means that nothing is held yet. On equal times the first one found
        // stays, which is the one for the more recent year.
        if (!(latest.TimeStamp > 0) || latest.TimeStamp < found.previous.TimeStamp) latest = found.previous;
        run.YearsImportedSameStamp[i] = found.sameStamp;
        run.YearsImportedSameFile[i] = found.sameFileAndStamp;
        alreadyImported = alreadyImported || found.sameStamp || found.sameFileAndStamp;
        run.YearsImportedOlderFile[i] = found.olderFile;
        newerImported = newerImported || found.olderFile;
    }
    // An earlier import from an older file raises no question: with 10:00:00 logged, a file of
    // 10:00:01 passes, while 10:00:00 or 09:59:59 asks.
    if (!alreadyImported && !newerImported) return true;
    // Without a callback the answer is no. The record passed carries the Year of the last selected
    // year searched, not the one the caller gave.
    return confirm && confirm(run, record, latest);
}

void SelectImportYear(const YearGlobals &years, ImportRun &run, std::string_view year) {
    const int effective = years.EffectiveYear;
    const int wanted = yearOf(year);
    run.AnyYearSelectedForImport = false;
    for (int i = 0; i < kSlotCount; ++i) {
        // With EffectiveYear 2011, "2010" selects slot 1 alone. A year that is unreadable, below
        // LowestYear or beyond the slots clears the whole selection.
        const bool selected =
            effective > 0 && wanted > 0 && effective - i >= years.LowestYear && effective - i == wanted;
        run.YearsSelectedForImport[static_cast<std::size_t>(i)] = selected;
        run.AnyYearSelectedForImport = run.AnyYearSelectedForImport || selected;
    }
}

std::string ShortenPathForDisplay(std::string_view path, std::size_t maximum) {
    // Length is counted in characters before the doubling, so "R&D" counts as 3 although the
    // returned text holds "R&&D".
    const std::string shortened = shortenPath(path, maximum, [](std::string_view s) { return characterCount(s); });
    std::string out;
    for (char c : shortened) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

}  // namespace tarlo::core
