#pragma once
// A field's value as a control shows it, and a control's text as a value of the field's type.

#include <optional>
#include <string>
#include <string_view>

#include "core/dbf/Value.h"
#include "core/dbf/store/Schema.h"

namespace tarlo::components {

// Character: without its trailing blanks; numbers with the field's decimals; dates dd/MM/yyyy;
// logicals "T" or "F"; a blank value of any type is empty text.
std::string fieldDisplayText(const dbf::Value &value, const dbf::store::FieldDef &field);

// Nothing when the text is no value of the field's type. Empty text is the blank value.
// Character text longer than the field is refused rather than cut.
std::optional<dbf::Value> fieldValueFromText(std::string_view text, const dbf::store::FieldDef &field);

}  // namespace tarlo::components
