#pragma once
// A field's value as a control shows it, and a control's text as a value of the field's type.

#include <optional>
#include <string>
#include <string_view>

#include "core/dbf/Value.h"
#include "core/dbf/store/Schema.h"

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::components {

// Character: without its trailing blanks; numbers with the field's decimals; dates dd/MM/yyyy;
// logicals "T" or "F"; a blank value of any type is empty text.
std::string fieldDisplayText(const dbf::Value &value, const dbf::store::FieldDef &field);

// The most characters a text field of the cursor's table holds, as the table's declaration gives
// it: a name holds its width in characters of any script in four times as many bytes, so the
// file's width in bytes is no limit to show a user. The field's width for a table not declared.
int fieldCharacterLimit(const dbf::Cursor &cursor, const dbf::store::FieldDef &field);

// Why the text cannot go into the character field, in words for the user ("SURNAME holds at
// most 35 characters; 'ŻÓŁKIEWSKA-...' has 36."); empty when it fits: at most `characters`
// characters (the field's width when 0) and at most the field's width in bytes.
std::string fieldTextRefusal(std::string_view text, const dbf::store::FieldDef &field, int characters = 0);

// Nothing when the text is no value of the field's type. Empty text is the blank value.
// Character text longer than the field (fieldTextRefusal) is refused rather than cut.
std::optional<dbf::Value> fieldValueFromText(std::string_view text, const dbf::store::FieldDef &field,
                                             int characters = 0);

}  // namespace tarlo::components
