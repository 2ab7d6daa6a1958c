#pragma once
// One record held in memory: its field values by name. Field names are ASCII and found without
// regard to case, as the engine finds them. A report's rows given by the caller and the records
// an import's reader holds for validation are both of this type.

#include <map>
#include <string>
#include <string_view>

#include "core/base/Text.h"
#include "core/dbf/Value.h"

namespace tarlo::core {

// Orders names as their ASCII upper case would; lookups take any string type.
struct AsciiNoCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const {
        const std::size_t n = std::min(a.size(), b.size());
        for (std::size_t i = 0; i < n; ++i) {
            const char x = upperAscii(a[i]), y = upperAscii(b[i]);
            if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        }
        return a.size() < b.size();
    }
};

using FieldRecord = std::map<std::string, dbf::Value, AsciiNoCaseLess>;

// The value of a field; null when the record has no such field.
inline const dbf::Value *findField(const FieldRecord &record, std::string_view field) {
    const auto it = record.find(field);
    return it == record.end() ? nullptr : &it->second;
}

}  // namespace tarlo::core
