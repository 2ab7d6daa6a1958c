#pragma once
// The one key of every lookup by pupil: STR(PUPIL_ID,8,0), as every PUPIL_ID tag of the table
// catalogue begins.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "core/dbf/store/Schema.h"

namespace tarlo::core {

inline constexpr const char *kPupilKeyExpression = "STR(PUPIL_ID,8,0)";

inline std::string pupilKey(double pupilId) {
    std::string s = dbf::store::formatNumber(pupilId, 8, 0);
    return s.empty() ? std::string(8, '*') : s;
}

// A key of up to eight bytes held in a number, for lookups of many pupils that should not make a
// text per key (its bytes in order, zeros after a shorter key: never 0 for a key of text).
inline std::uint64_t packedKey(std::string_view key) {
    char bytes[8] = {};
    std::memcpy(bytes, key.data(), key.size() < sizeof bytes ? key.size() : sizeof bytes);
    std::uint64_t packed = 0;
    std::memcpy(&packed, bytes, sizeof packed);
    return packed;
}

// packedKey(pupilKey(id)) of a whole identifier from 0 to 99,999,999, written straight from its
// digits; nothing for any other value (pack pupilKey's text then).
inline std::optional<std::uint64_t> packedPupilKey(double pupilId) {
    if (!(pupilId >= 0 && pupilId <= 99999999) || pupilId != static_cast<double>(static_cast<std::uint32_t>(pupilId)))
        return std::nullopt;
    char digits[8];
    std::memset(digits, ' ', sizeof digits);
    auto n = static_cast<std::uint32_t>(pupilId);
    int at = 8;
    do {
        digits[--at] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    return packedKey(std::string_view(digits, sizeof digits));
}

}  // namespace tarlo::core
