#pragma once
// What a date box does with what is typed. A data manager types dd/mm/yyyy: only digits and the
// separator go in ("." and "-" stand for "/"), the date is taken as a whole when the box is left
// or Return is pressed, and a text that is no date (31/02/2005, 15/03) is refused with a message
// while the box's date stays as it was: half a typed date is never taken. An empty box is a
// blank date.

#include <string>
#include <string_view>

#include "core/dbf/Value.h"

namespace tarlo::components {

class DateEntry {
public:
    enum class Outcome { Unchanged, Taken, Refused };
    struct Commit {
        Outcome outcome = Outcome::Unchanged;
        dbf::Date date;       // the box's date afterwards
        std::string message;  // why a text was refused
    };

    // The character a key puts into the box, or 0 when the box refuses it.
    static char32_t accepted(char32_t key);
    // What the box tells the user about a key it refused.
    static std::string keyHint();

    dbf::Date date() const { return date_; }
    // The date as a program sets it (nothing is taken).
    void setDate(dbf::Date date) { date_ = date; }
    // The box's text for its date: dd/mm/yyyy, empty for a blank date.
    std::string text() const;
    // The box's text when it is left: its date is taken, or the text is refused and the date
    // stays as it was.
    Commit commit(std::string_view typed);
    // True when `typed` is what the box shows for its date (no edit waits to be taken).
    bool shows(std::string_view typed) const;

private:
    dbf::Date date_;
};

}  // namespace tarlo::components
