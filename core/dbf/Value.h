#pragma once
// The one value type that flows between the engine's layers: field codecs produce it,
// expressions compute with it, index keys are encoded from it.

#include <cstdint>
#include <string>
#include <string_view>

namespace tarlo::dbf {

// Field types stored in a DBF file.
enum class FieldType : char {
    Character = 'C',
    Numeric = 'N',
    Float = 'F',
    Logical = 'L',
    Date = 'D',
};

// Types an xBase expression computes with (N and F fields both read as Number).
enum class ValueType : std::uint8_t { Text, Number, Date, Logical };

// A date as a Julian day number; 0 is the blank date (eight blanks in a file).
struct Date {
    std::int32_t julian = 0;

    bool isBlank() const { return julian == 0; }
    static Date fromYmd(int year, int month, int day);  // blank when invalid
    void toYmd(int &year, int &month, int &day) const;  // 0,0,0 when blank
    std::string toDtos() const;                         // "YYYYMMDD" or 8 blanks
    static Date fromDtos(std::string_view s);           // blank on 8 blanks, empty or invalid
    auto operator<=>(const Date &) const = default;
};

class Value {
public:
    Value() : type_(ValueType::Logical), blank_(true) {}

    static Value text(std::string s) {
        Value v(ValueType::Text);
        v.text_ = std::move(s);
        v.blank_ = false;
        return v;
    }
    static Value number(double d) {
        Value v(ValueType::Number);
        v.number_ = d;
        v.blank_ = false;
        return v;
    }
    static Value date(Date d) {
        Value v(ValueType::Date);
        v.date_ = d;
        v.blank_ = d.isBlank();
        return v;
    }
    static Value logical(bool b) {
        Value v(ValueType::Logical);
        v.logical_ = b;
        v.blank_ = false;
        return v;
    }
    // A field that holds nothing: blank numeric (all spaces), unset logical ('?' or blank).
    // It computes as 0 / .F. but remembers that it was blank.
    static Value blankOf(ValueType t) {
        Value v(t);
        v.blank_ = true;
        return v;
    }

    ValueType type() const { return type_; }
    bool isBlank() const { return blank_; }

    const std::string &asText() const { return text_; }
    double asNumber() const { return number_; }
    Date asDate() const { return date_; }
    bool asLogical() const { return logical_; }

    bool operator==(const Value &o) const;

private:
    explicit Value(ValueType t) : type_(t) {}
    ValueType type_;
    bool blank_ = false;
    bool logical_ = false;
    double number_ = 0.0;
    Date date_{};
    std::string text_;
};

}  // namespace tarlo::dbf
