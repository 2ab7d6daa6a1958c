/*
 * Screens a date box's keys and turns its finished text into a date: commit() parses the trimmed
 * text as a whole into date_, which text() and shows() then format back.
 */
#include "core/components/logic/DateEntry.h"

#include "core/base/Dates.h"
#include "core/base/Text.h"

namespace tarlo::components {

char32_t DateEntry::accepted(char32_t key) {
    if (key >= U'0' && key <= U'9') return key;
    if (key == U'/' || key == U'.' || key == U'-') return U'/';
    return 0;
}

std::string DateEntry::keyHint() { return "Type the date as dd/mm/yyyy, for example 15/03/2004."; }

std::string DateEntry::text() const { return core::ukDateText(date_); }

bool DateEntry::shows(std::string_view typed) const { return core::trimmed(typed) == text(); }

DateEntry::Commit DateEntry::commit(std::string_view typed) {
    const std::string text = core::trimmed(typed);
    dbf::Date date;
    if (!text.empty()) {
        date = core::parseDayMonthYear(text);
        // Empty text never gets here, so a blank date from the parser can only mean failure;
        // returning now leaves date_ untouched.
        if (date.isBlank())
            return {Outcome::Refused, date_, "'" + text + "' is not a date. " + keyHint()};
    }
    if (date == date_) return {Outcome::Unchanged, date_, {}};
    date_ = date;
    return {Outcome::Taken, date_, {}};
}

}  // namespace tarlo::components
