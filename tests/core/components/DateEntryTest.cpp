// What a date box takes from what is typed: whole dd/mm/yyyy dates, nothing of anything else.
#include <gtest/gtest.h>

#include "core/base/Text.h"
#include "core/components/logic/DateEntry.h"

namespace tarlo::components {
namespace {

using Outcome = DateEntry::Outcome;

TEST(DateEntry, TakesAWholeDateAndRefusesAnythingElseKeepingItsDate) {
    // The date each box holds before the row's text is committed. A refused row must end with it,
    // and the row that types this same date must report Unchanged, not Taken.
    const dbf::Date before = dbf::Date::fromYmd(2003, 5, 1);
    const struct {
        const char *typed;
        Outcome outcome;
        dbf::Date date;  // afterwards
    } cases[] = {
        {"15/03/2004", Outcome::Taken, dbf::Date::fromYmd(2004, 3, 15)},
        {"1/3/2004", Outcome::Taken, dbf::Date::fromYmd(2004, 3, 1)},
        {" 29/02/2004 ", Outcome::Taken, dbf::Date::fromYmd(2004, 2, 29)},  // a leap day
        {"01/05/2003", Outcome::Unchanged, before},
        {"", Outcome::Taken, dbf::Date{}},  // an emptied box: a blank date
        {"31/02/2005", Outcome::Refused, before},
        {"29/02/2005", Outcome::Refused, before},
        {"00/03/2004", Outcome::Refused, before},
        {"15/13/2004", Outcome::Refused, before},
        {"15/03", Outcome::Refused, before},       // half a date
        {"15/03/04", Outcome::Refused, before},    // a year of two digits
        {"15032004", Outcome::Refused, before},
        {"152004", Outcome::Refused, before},      // "15 Mar 2004" as the box lets it in
        {"15//2004", Outcome::Refused, before},
        {"15/03/2004/", Outcome::Refused, before},
        {"115/03/2004", Outcome::Refused, before},
    };
    for (const auto &c : cases) {
        // A new box for each row keeps a date taken in one row from becoming the starting date of
        // the next.
        DateEntry e;
        e.setDate(before);
        const DateEntry::Commit r = e.commit(c.typed);
        EXPECT_EQ(r.outcome, c.outcome) << c.typed;
        // The result and the box must agree afterwards, also on refusal, when both give the
        // earlier date and not a blank one.
        EXPECT_EQ(r.date, c.date) << c.typed;
        EXPECT_EQ(e.date(), c.date) << c.typed;
        // The message quotes the text with its outer blanks removed, so "15/03" is reported as
        // '15/03' is not a date; taken and unchanged rows expect an empty message.
        const std::string message = c.outcome == Outcome::Refused
                                        ? "'" + core::trimmed(c.typed) +
                                              "' is not a date. Type the date as dd/mm/yyyy, for example 15/03/2004."
                                        : "";
        EXPECT_EQ(r.message, message) << c.typed;
    }
}

// accepted returns the character to put in the box, or 0 to drop the key. A full stop or hyphen
// becomes a slash, so typing 15.03.2004 puts 15/03/2004 in the box.
TEST(DateEntry, LetsInDigitsAndTheSeparatorOnly) {
    const struct {
        char32_t key, put;
    } cases[] = {{U'0', U'0'}, {U'9', U'9'}, {U'/', U'/'}, {U'.', U'/'}, {U'-', U'/'},
                 {U' ', 0},    {U'M', 0},    {U'a', 0},    {U'٣', 0}};  // an Arabic-Indic three
    // The cast prints the key as its code number when a check fails, 1635 for the Arabic-Indic
    // three.
    for (const auto &c : cases) EXPECT_EQ(DateEntry::accepted(c.key), c.put) << static_cast<unsigned>(c.key);
}

TEST(DateEntry, ShowsItsDateAsDayMonthYear) {
    DateEntry e;
    EXPECT_EQ(e.text(), "");
    e.setDate(dbf::Date::fromYmd(2004, 3, 5));
    EXPECT_EQ(e.text(), "05/03/2004");
    EXPECT_TRUE(e.shows("05/03/2004"));
    // shows compares the text as written, with its leading zeros, so 5/3/2004 doesn't count as
    // shown although commit takes dates typed in that short form.
    EXPECT_FALSE(e.shows("5/3/2004"));
}

}  // namespace
}  // namespace tarlo::components
