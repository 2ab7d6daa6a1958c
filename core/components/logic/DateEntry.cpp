#include "core/components/logic/DateEntry.h"

#include <optional>

#include "core/base/Format.h"
#include "core/base/Text.h"

namespace tarlo::components {

namespace {

// "d/m/yyyy" written as "dd/mm/yyyy", so that a day or month typed without its 0 reads as the
// date it is; nothing for a text of any other shape.
std::optional<std::string> withTwoDigitParts(std::string_view text) {
    std::string out;
    std::size_t at = 0;
    for (int part = 0; part < 3; ++part) {
        const std::size_t slash = part < 2 ? text.find('/', at) : text.size();
        if (slash == std::string_view::npos) return std::nullopt;
        const std::string_view digits = text.substr(at, slash - at);
        const bool fits = part < 2 ? !digits.empty() && digits.size() <= 2 : digits.size() == 4;
        if (!fits || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
        if (part < 2 && digits.size() == 1) out += '0';
        out += digits;
        if (part < 2) out += '/';
        at = slash + 1;
    }
    return out;
}

}  // namespace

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
        const std::optional<std::string> whole = withTwoDigitParts(text);
        if (whole) date = core::parseUkDate(*whole);
        if (date.isBlank())
            return {Outcome::Refused, date_, "'" + text + "' is not a date. " + keyHint()};
    }
    if (date == date_) return {Outcome::Unchanged, date_, {}};
    date_ = date;
    return {Outcome::Taken, date_, {}};
}

}  // namespace tarlo::components
