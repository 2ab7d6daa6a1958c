#pragma once
// A data module: the table components of one folder of the data tree, made from the catalogue's
// declarations, with the behaviour every module gives its tables.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/GlobalVariables.h"
#include "core/catalogue/TableCatalogue.h"
#include "core/modules/TableComponent.h"

namespace tarlo::core {

struct LookupLists;

// What a module reads of the program that owns it, handed over when the owner makes it: the
// installation (a full name shows the school's own form), the years and lookup lists (a pupil's NC
// years), the table password its tables open with, and the list of modules in the order they were
// made, which the module adds itself to.
struct ModuleEnvironment {
    const InstallationFlags &installation;
    const YearGlobals &years;
    const LookupLists &lookups;
    const std::string &tablePassword;
    std::vector<std::string_view> &creationOrder;
};

class DataModule {
public:
    DataModule(const ModuleEnvironment &environment, DataModuleId id);
    virtual ~DataModule();
    DataModule(const DataModule &) = delete;
    DataModule &operator=(const DataModule &) = delete;

    DataModuleId id() const { return id_; }
    std::string_view className() const { return moduleClassName(id_); }  // "TdmPupilData"
    const std::string &databaseName() const { return databaseName_; }    // "dbPupilData"
    // The folder of the module's tables, ending in "/"; empty until the data paths are set.
    const std::string &databasePath() const { return databasePath_; }
    void setDatabasePath(std::string path);

    const std::vector<std::unique_ptr<TableComponent>> &tables() const { return tables_; }
    // Throws DbfError(InvalidArgument) for a name the module does not have.
    TableComponent &component(std::string_view name) const;
    TableComponent *findComponent(std::string_view name) const;

    void setTablePassword(const std::string &password);

    // The engine stores no calculated fields; the module computes them for the current record
    // (or the edit buffer). Throws DbfError(InvalidArgument) unless the component declares it.
    std::string calcField(const TableComponent &table, std::string_view field) const;
    // A lookup field of the current record (or the edit buffer): the source table's value for
    // it, or a blank. Throws DbfError(InvalidArgument) unless the component declares it.
    dbf::Value lookupField(const TableComponent &table, std::string_view field) const;

    // Every table's before-close handler, so that a table always reopens unfiltered.
    virtual void DatasetBeforeClose(TableComponent &table);

protected:
    const ModuleEnvironment &environment() const { return environment_; }
    virtual std::string calculate(const TableComponent &table, const DerivedFieldDecl &field) const;
    virtual dbf::Value lookUp(const TableComponent &table, const DerivedFieldDecl &field) const;
    // The members of a per-year family by slot ("taMinus" gives taMinus0 ... taMinus16).
    PerSlot<TableComponent *> family(std::string_view name) const;

private:
    void DataModuleCreate();

    ModuleEnvironment environment_;
    DataModuleId id_;
    std::string databaseName_;
    std::string databasePath_;
    std::vector<std::unique_ptr<TableComponent>> tables_;
};

}  // namespace tarlo::core
