#pragma once
// Text in one form: Unicode's canonical composition (NFC), as the Unicode Character Database
// gives it. A name typed or imported as a letter followed by combining marks ("e" + U+0302 +
// U+0301, as some systems write "ế") becomes the one character a keyboard gives ("ế"), so that
// search, sorting, comparisons and index keys see every name in one form. Text enters the suite
// composed at every border (typed boxes, imports, returns), and older tables are composed once.
// Bytes that are not valid UTF-8 pass through unchanged.

#include <string>
#include <string_view>

namespace tarlo::core {

// The text composed (NFC). ASCII text comes back as it is, at no cost.
std::string composedText(std::string_view s);
// True when composedText would return the text unchanged.
bool isComposed(std::string_view s);

}  // namespace tarlo::core
