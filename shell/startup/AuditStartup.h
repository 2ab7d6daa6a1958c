#pragma once
// The end of the load: the audit method list with its flags, this computer's registration in
// Computers.dbf, and the name lists of computers and users that the audit history shows.

#include <functional>
#include <string>

namespace tarlo::core {
class AppContext;
}

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::shell {

// A computer is known by its machine id; the host name is kept for people to read.
struct ComputerIdentity {
    std::string machineId;  // 32 hexadecimal digits
    std::string hostName;
};

// /etc/machine-id (or the D-Bus copy of it) and the host name. Throws std::runtime_error when
// the computer has no machine id.
ComputerIdentity thisComputer();
// The machine id in a file of that form; empty when the file holds none.
std::string readMachineId(const std::string &path);

using ComputerSource = std::function<ComputerIdentity()>;

// NeedFieldNames; AuditMethodList, MethodDescriptions and the method flags from Methods.dbf,
// whose rows must stand in METHOD_ID order from 0 (anything else is an error of the load);
// ComputerId and ComputerName; ComputerNameList and UserNameList. A counter record locked by
// another computer is reported and throws StartupRefused, leaving Computers.dbf unchanged.
void FormCreateAuditCode(core::AppContext &ctx, ui::UserInterface &ui, const ComputerSource &computer = thisComputer);

// Looks the computer up by its machine id and registers it under a new COMP_ID from
// Counter.dbf when it is not there yet; sets ComputerId and ComputerName.
void RegisterComputer(core::AppContext &ctx, ui::UserInterface &ui, const ComputerIdentity &computer);

}  // namespace tarlo::shell
