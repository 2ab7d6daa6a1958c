#pragma once
// Stored passwords and use-once passwords. A password is kept only as a salted PBKDF2 hash;
// a use-once password is random, kept hashed in the user's row with an expiry (ONCE_HASH,
// ONCE_EXPIR), and cleared when it is used or found expired.

#include <string>
#include <string_view>

#include "core/security/PasswordHash.h"

namespace tarlo::dbf {
class Cursor;
}

namespace tarlo::users {

inline constexpr int kUseOncePasswordDigits = 8;
inline constexpr double kUseOncePasswordDays = 1.0;  // valid for a day

// Makes a use-once password for the USERS.DBF row the cursor stands on, stores its record and
// expiry (`now` + one day, a day number) in the row and posts it; returns the password, which is
// shown once and kept nowhere.
std::string MakeUseOncePassword(dbf::Cursor &users, double now);

// True when `typed` is the row's unexpired use-once password; the password is then cleared, so
// it works once. An expired one is cleared and gives false.
bool ConsumeUseOncePassword(dbf::Cursor &users, std::string_view typed, double now);

}  // namespace tarlo::users
