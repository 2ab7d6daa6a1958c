#pragma once
// Finding the first record, in a cursor's current order and view, whose text field begins with
// some text. When the field leads the active tag's key, or follows fixed-width parts of it
// (SCHOOL_NUM+UPPER(SURNAME+...)), the index answers in a few seeks; otherwise the view is
// scanned. Both give the same record: the first match in the current order.

#include <string>
#include <string_view>

#include "core/dbf/cursor/Cursor.h"

namespace tarlo::components {

enum class PrefixPlan {
    Seek,      // the field leads the key
    SkipSeek,  // the field follows fixed-width key parts: one seek per distinct leading part
    Scan,      // the order cannot help
};

struct PrefixSearch {
    PrefixPlan plan = PrefixPlan::Scan;
    int leadingBytes = 0;  // SkipSeek: the width of the key parts before the field
};

// How a search of `field` would run in the cursor's current order.
PrefixSearch planPrefixSearch(const dbf::Cursor &cursor, std::string_view field, bool caseInsensitive);

// Moves to the record and returns true (the cursor's scroll handlers run once); when none
// matches, returns false and leaves the cursor where it was, without running them.
bool locatePrefix(dbf::Cursor &cursor, std::string_view field, std::string_view text, bool caseInsensitive);

// The first field an index expression names ("UPPER(SURNAME+FORENAME)" gives "SURNAME"); empty
// when it names none of the cursor's fields.
std::string firstFieldOfExpression(const dbf::Cursor &cursor, std::string_view expression);

}  // namespace tarlo::components
