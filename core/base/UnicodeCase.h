#pragma once
// Letter case of stored and compared text in every script, as the Unicode Character Database
// gives it (full mappings: "Yılmaz" to "YILMAZ", "straße" to "STRASSE"). Index keys do not use
// these: their upper case keeps the byte length (core/dbf/expr/Expression.h, caseFoldedKeyText).
// Bytes that are not valid UTF-8 pass through unchanged.

#include <cstddef>
#include <string>
#include <string_view>

namespace tarlo::core {

// The text in upper case, every character by its full mapping: a letter may become several
// ("ß" to "SS", "ﬁ" to "FI") and change its byte length ("ı" to "I").
std::string upperText(std::string_view s);
// The same for a field of `maxCharacters` characters: when the full mapping would not fit but the
// text does, every character maps to one ("ß" to "ẞ"), so that upper-casing never makes a name
// too long for the field that held it.
std::string upperText(std::string_view s, std::size_t maxCharacters);

// The text as comparisons that ignore case see it: upper-cased, then case-folded, so that
// "MÜLLER", "Müller" and "müller", "YILMAZ" and "Yılmaz", "STRASSE" and "Straße" are one.
std::string caseFoldedText(std::string_view s);
// Equal when case is ignored, in every script.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace tarlo::core
