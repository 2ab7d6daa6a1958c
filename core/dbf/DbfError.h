#pragma once
// Every failure the engine reports. The message is complete and names the table (or the
// expression) and the fault, so callers can show it to the user as it stands.

#include <stdexcept>
#include <string>

namespace tarlo::dbf {

enum class ErrorCode {
    NotFound,         // file or table does not exist
    Io,               // read, write or sync failed
    Damaged,          // header, descriptor, record area or index is not sound
    Locked,           // a lock is held by another user or process
    WrongPassword,    // encrypted table, missing or wrong password
    InvalidValue,     // a value does not fit its field
    InvalidArgument,  // unknown field, bad field list, misuse of the API
    Expression,       // syntax, unknown name or type mismatch in an xBase expression
    State,            // operation not allowed in the cursor's current state
};

class DbfError : public std::runtime_error {
public:
    DbfError(ErrorCode code, const std::string &message) : std::runtime_error(message), code_(code) {}
    ErrorCode code() const { return code_; }

private:
    ErrorCode code_;
};

}  // namespace tarlo::dbf
