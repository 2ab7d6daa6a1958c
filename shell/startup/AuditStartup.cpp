#include "shell/startup/AuditStartup.h"

#include "core/DataPaths.h"
#include "core/base/Text.h"
#include "core/catalogue/TableFields.h"

#include <cctype>
#include <fstream>
#include <stdexcept>

#include "core/AppContext.h"
#include "core/modules/CursorRecord.h"
#include "core/ui/UserInterface.h"
#include "shell/startup/StartupRefused.h"
#include "core/modules/TableAccess.h"

namespace tarlo::shell {

namespace {

namespace Methods = fields::Methods;
namespace Computers = fields::Computers;
namespace Users = fields::Users;
namespace Y = fields::Year;

using ui::MessageKind;

void buildMethodList(core::AppContext &ctx) {
    ctx.audit.AuditMethodList.clear();
    ctx.audit.MethodDescriptions.clear();
    std::vector<bool> needs, results, targets1, targets2, baseline, logImport;
    core::OpenedTable t(ctx.dmLookup.taMethods);
    core::forEachRow(*t, [&] {
        // A method's identifier is its position in the list: the table must keep them in step.
        const int position = static_cast<int>(ctx.audit.AuditMethodList.size());
        const int id = core::integerField(*t, Methods::METHOD_ID.name);
        if (id != position)
            throw std::runtime_error("The audit method table " + std::string(t->table().fileName) +
                                     " holds METHOD_ID " + std::to_string(id) + " at position " +
                                     std::to_string(position) +
                                     "; its rows must be in METHOD_ID order from 0 without gaps.");
        ctx.audit.AuditMethodList.push_back(core::fieldText(*t, Methods::AUDIT_TYPE.name));
        ctx.audit.MethodDescriptions.push_back(core::fieldText(*t, Methods::METHOD.name));
        needs.push_back(core::logicalField(*t, Methods::TARLONEEDS.name));
        results.push_back(core::logicalField(*t, Methods::RESULTS.name));
        targets1.push_back(core::logicalField(*t, Methods::TARGETS1.name));
        targets2.push_back(core::logicalField(*t, Methods::TARGETS2.name));
        baseline.push_back(core::logicalField(*t, Methods::BASELINE.name));
        logImport.push_back(core::logicalField(*t, Methods::LOG_IMPORT.name));
    });
    ctx.audit.MethodNeedsFlags = std::move(needs);
    ctx.audit.MethodResultsFlags = std::move(results);
    ctx.audit.MethodTargets1Flags = std::move(targets1);
    ctx.audit.MethodTargets2Flags = std::move(targets2);
    ctx.audit.MethodBaselineFlags = std::move(baseline);
    ctx.audit.MethodLogImportFlags = std::move(logImport);
}

void buildComputerNameList(core::AppContext &ctx) {
    ctx.audit.ComputerNameList.clear();
    core::OpenedTable t(ctx.dmAudit.taComputers);
    t->setOrder("COMPUTER");
    for (t->first(); !t->eof(); t->next())
        ctx.audit.ComputerNameList.push_back(core::fieldText(*t, Computers::COMP_ID.name) + "=" +
                                             core::fieldText(*t, Computers::COMPUTER.name));
    t->setOrder("");
}

void buildUserNameList(core::AppContext &ctx) {
    ctx.audit.UserNameList.clear();
    core::OpenedTable t(ctx.dmSettings.taUsers);
    core::forEachRow(*t, [&] {
        ctx.audit.UserNameList.push_back(core::trimmedText(*t, Users::USER_ID.name) + "=" +
                                         core::fieldText(*t, Users::SURNAME.name) + ", " +
                                         core::fieldText(*t, Users::FORENAME.name));
    });
}

}  // namespace

std::string readMachineId(const std::string &path) {
    std::ifstream in(path);
    std::string id;
    if (!(in >> id) || id.size() != 32) return {};
    for (char &c : id) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
        c = core::lowerAscii(c);
    }
    return id;
}

ComputerIdentity thisComputer() {
    ComputerIdentity c;
    for (const char *path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        c.machineId = readMachineId(path);
        if (!c.machineId.empty()) break;
    }
    if (c.machineId.empty())
        throw std::runtime_error("This computer has no machine id (/etc/machine-id), by which TARLO recognises it.");
    c.hostName = core::GetWorkstationName();
    return c;
}

void RegisterComputer(core::AppContext &ctx, ui::UserInterface &ui, const ComputerIdentity &computer) {
    ctx.computer.ComputerName = computer.hostName;
    core::TableComponent &computers = ctx.dmAudit.taComputers;
    core::OpenedTable open(computers);
    computers.setOrder("MACHINE_ID");
    if (computers.seek(dbf::Value::text(computer.machineId))) {
        ctx.computer.ComputerId = core::integerField(computers, Computers::COMP_ID.name);
        computers.setOrder("");
        return;
    }

    // The new identifier is taken under the counter's record lock, so that two computers
    // registering at once never share one.
    core::TableComponent &counter = ctx.dmSettings.taCounter;
    core::OpenedTable openCounter(counter);
    counter.first();
    if (counter.isEmpty() || !counter.lockRecord(0, 0)) {
        const std::string text =
            "Cannot lock table for generation of new computer ID value - please try again in a few seconds.";
        ui.inform(MessageKind::Error, text);
        throw StartupRefused(text);
    }
    try {
        counter.edit();
        const int id = core::integerField(counter, fields::Counter::NEXT_COMP.name) + 1;
        core::CursorRecord(counter).set(fields::Counter::NEXT_COMP, id);
        counter.post();
        namespace C = fields::Computers;
        computers.append();
        core::CursorRecord row(computers);
        row.set(C::COMP_ID, id);
        row.set(C::COMPUTER, computer.hostName);
        row.set(C::MACHINE_ID, computer.machineId);
        computers.post();
        ctx.computer.ComputerId = id;
    } catch (...) {
        if (counter.state() != dbf::CursorState::Browse) counter.cancel();
        counter.unlockRecord(0);
        throw;
    }
    counter.unlockRecord(0);
    computers.setOrder("");
}

void FormCreateAuditCode(core::AppContext &ctx, ui::UserInterface &ui, const ComputerSource &computer) {
    ctx.audit.NeedFieldNames = {std::string(Y::LEARN_DIFF.name), std::string(Y::OTHERNEED1.name),
                                std::string(Y::OTHERNEED2.name)};
    buildMethodList(ctx);
    RegisterComputer(ctx, ui, computer());
    buildComputerNameList(ctx);
    buildUserNameList(ctx);
}

}  // namespace tarlo::shell
