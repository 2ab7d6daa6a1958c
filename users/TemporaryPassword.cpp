/*
 * Supplies the two fixed texts of the temporary password window: the note above the account rows
 * and the security notice below them.
 */
#include "users/TemporaryPassword.h"

namespace tarlo::users {

std::string TemporaryPassword::noteText() {
    return "Please provide this information to the user in a secure manner to allow them to access TARLO and "
           "complete setup of their TARLO user account.";
}

std::string TemporaryPassword::securityText() {
    return "When the user first logs in with this User Name and temporary Password they will, for security, be "
           "required to enter and confirm a new permanent password.";
}

}  // namespace tarlo::users
