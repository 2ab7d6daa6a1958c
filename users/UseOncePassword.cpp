/*
 * Issues and redeems use-once passwords in the row the cursor stands on, so callers must locate
 * the account first. Making one writes hash and expiry in a single post; redeeming one checks both
 * and wipes them through clearUseOnce().
 */
#include "users/UseOncePassword.h"

#include "core/catalogue/TableFields.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/modules/CursorRecord.h"
#include "core/modules/TableAccess.h"

namespace tarlo::users {

namespace Users = fields::Users;

namespace {

void clearUseOnce(dbf::Cursor &users) {
    namespace U = fields::Users;
    users.edit();
    core::CursorRecord row(users, U::Table{});
    row.set(U::ONCE_HASH, "");
    row.set(U::ONCE_EXPIR, 0);
    users.post();
}

}  // namespace

std::string MakeUseOncePassword(dbf::Cursor &users, double now) {
    // Digits only, to be read out over the telephone; rejection sampling keeps them uniform.
    std::string password;
    while (static_cast<int>(password.size()) < kUseOncePasswordDigits) {
        unsigned char byte = 0;
        security::randomBytes(&byte, 1);
        // Of the 256 byte values the first 250 give each digit 25 times. 137 becomes '7', while
        // 252 is dropped and drawn again.
        if (byte < 250) password += static_cast<char>('0' + byte % 10);
    }
    namespace U = fields::Users;
    users.edit();
    core::CursorRecord row(users, U::Table{});
    row.set(U::ONCE_HASH, security::passwordRecord(password));
    row.set(U::ONCE_EXPIR, now + kUseOncePasswordDays);
    users.post();
    return password;
}

bool ConsumeUseOncePassword(dbf::Cursor &users, std::string_view typed, double now) {
    const std::string record = core::trimmedText(users, Users::ONCE_HASH.name);
    if (record.empty()) return false;
    // The limit itself still counts as valid: a password made at day 100.5 works up to and
    // including 101.5.
    if (now > users.field(Users::ONCE_EXPIR.name).asNumber()) {
        clearUseOnce(users);
        return false;
    }
    // A wrong entry leaves the record in place, so the user can try again.
    if (!security::passwordMatches(typed, record)) return false;
    clearUseOnce(users);
    return true;
}

}  // namespace tarlo::users
