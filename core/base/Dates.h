#pragma once
// Dates and date-times as the program reads and shows them, whatever the process's locale: the
// UK form people type and read (dd/mm/yyyy, dd/mm/yyyy hh:nn:ss) and the ISO form files write
// (yyyy-mm-dd, yyyy-mm-ddThh:mm:ss). Every reader of a date in a file or a typed text uses these.

#include <string>
#include <string_view>

#include "core/dbf/Value.h"

namespace tarlo::core {

// A local date and time of day, without a time zone (file stamps, the import log).
struct DateTime {
    dbf::Date date;  // blank: no date
    int hour = 0, minute = 0, second = 0;
    bool hasTime = false;  // read with a time of day

    bool isBlank() const { return date.isBlank(); }
    // Seconds since 01/01/1970 00:00:00, for ordering and comparing.
    long long seconds() const;
    static DateTime fromSeconds(long long seconds);
};

// ---- reading. Each gives a blank date (or DateTime) when the text is not a valid date.

// Exactly dd/mm/yyyy.
dbf::Date parseUkDate(std::string_view text);
// d/m/yyyy as typed: day and month of one or two digits, a year of four.
dbf::Date parseDayMonthYear(std::string_view text);
// Exactly yyyy-mm-dd.
dbf::Date parseIsoDate(std::string_view text);
// Year, month and day from characters 1-4, 6-7 and 9-10, whatever separates them; what follows
// the tenth character (a time a spreadsheet added, a zone) is not read.
dbf::Date dateByPosition(std::string_view text);
// Either form, blanks around it ignored, with or without a time of day: "yyyy-mm-dd",
// "yyyy-mm-ddThh:mm[:ss[.fff]]" (or a blank for the T), "d/m/yyyy", "d/m/yyyy hh:mm[:ss]".
DateTime parseDateTime(std::string_view text);

// ---- showing

// dd/mm/yyyy; empty for a blank date.
std::string ukDateText(dbf::Date date);
// dd/mm/yyyy hh:nn:ss; only the date when it was read without a time; empty when blank.
std::string ukDateTimeText(const DateTime &when);
// A stored date-time in either form as the program shows it; an unreadable one as it stands.
std::string dateTimeShown(std::string_view stored);
// A day number (the TIMESTAMP fields: days since 30/12/1899, the time as the fraction) as
// dd/mm/yyyy hh:nn:ss; empty for 0.
std::string dayNumberText(double dayNumber);

}  // namespace tarlo::core
