#pragma once
// A calendar year held as a number, with the texts the program prints of it. An academic year is
// named by the calendar year in which it ends: Year(2011) is the academic year 2010/2011, whose
// results are the "Summer 2011" results. A year nobody has set yet (the settings not read) is
// the empty year: it prints as nothing and stays empty under arithmetic, so that a heading built
// before the settings are known says nothing rather than "Summer 1".

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace tarlo::core {

class Year {
public:
    constexpr Year() = default;
    constexpr explicit Year(int number) : number_(number) {}

    // The four-digit year a text holds, spaces around it allowed ("2011", " 2011 "); none for
    // anything else, so that a stored text that is not a year is never read as year 0 or 20.
    static std::optional<Year> fromText(std::string_view text) {
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
        if (text.size() != 4) return std::nullopt;
        int n = 0;
        for (char c : text) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + (c - '0');
        }
        if (n < 1000) return std::nullopt;
        return Year(n);
    }
    // The academic year an "2010/11" or "2010/2011" text names (the year it ends in); none when
    // the two halves are not consecutive years.
    static std::optional<Year> fromAcademicText(std::string_view text) {
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
        const std::size_t slash = text.find('/');
        if (slash == std::string_view::npos) return std::nullopt;
        const std::optional<Year> start = fromText(text.substr(0, slash));
        if (!start) return std::nullopt;
        const std::string_view end = text.substr(slash + 1);
        const Year next = *start + 1;
        if (end.size() == 4) return fromText(end) == next ? std::optional<Year>(next) : std::nullopt;
        if (end.size() == 2 && end == next.text().substr(2)) return next;
        return std::nullopt;
    }

    constexpr int number() const { return number_; }
    constexpr bool known() const { return number_ != 0; }

    constexpr Year operator+(int years) const { return known() ? Year(number_ + years) : Year(); }
    constexpr Year operator-(int years) const { return known() ? Year(number_ - years) : Year(); }
    // How many years lie between two years (2011 - 2009 is 2).
    constexpr int operator-(Year earlier) const { return number_ - earlier.number_; }
    Year &operator+=(int years) { return *this = *this + years; }
    Year &operator-=(int years) { return *this = *this - years; }
    friend constexpr bool operator==(Year, Year) = default;
    friend constexpr auto operator<=>(Year, Year) = default;

    // "2011"; nothing for the empty year.
    std::string text() const { return known() ? std::to_string(number_) : std::string(); }
    // The academic year ending in this year as the reports title it: "2010/2011".
    std::string academicText() const { return known() ? (*this - 1).text() + "/" + text() : std::string(); }
    // The same as the pupil files and returns write it: "2010/11".
    std::string academicShortText() const { return known() ? (*this - 1).text() + "/" + twoDigits() : std::string(); }
    // The same as the year lists show it: "10/11".
    std::string academicLabel() const { return known() ? (*this - 1).twoDigits() + "/" + twoDigits() : std::string(); }

private:
    std::string twoDigits() const {
        const int yy = ((number_ % 100) + 100) % 100;
        return std::string(yy < 10 ? "0" : "") + std::to_string(yy);
    }

    int number_ = 0;
};

}  // namespace tarlo::core
