/*
 * Builds a module's table components from the catalogue and gives each the password and a
 * before-close hook. Derived fields are computed on request: calcField() and lookupField() find
 * the field's declaration, pass it to the virtual calculate() or lookUp(), and cut text to the
 * declared width. A derived module overrides those two for the names it knows and hands the rest
 * to the versions here, which throw. Closing a table runs the virtual DatasetBeforeClose() before
 * the table's order is remembered.
 */
#include "core/modules/DataModule.h"

#include "core/base/Text.h"
#include "core/dbf/DbfError.h"

namespace tarlo::core {

namespace {

// A calculated field keeps its declared width in characters (a name in any script has them all).
std::string fitWidth(std::string text, int width) {
    // A width of 0 or less means no limit.
    return width <= 0 ? text : cutCharacters(text, static_cast<std::size_t>(width));
}

}  // namespace

// The database name swaps the first three characters of the class name for "db": "TdmPupilData"
// gives "dbPupilData". The environment is copied, but its members are references, so what they
// refer to must outlive the module.
DataModule::DataModule(const ModuleEnvironment &environment, DataModuleId id)
    : environment_(environment), id_(id), databaseName_("db" + std::string(moduleClassName(id).substr(3))) {
    // Each component is given this module by reference, so the module has to stay at one address;
    // copying is deleted for that reason too.
    for (const ComponentDecl &c : allComponents())
        if (c.table->module == id) tables_.push_back(std::make_unique<TableComponent>(*this, c));
    DataModuleCreate();
    // Reaches the owner's own list through the reference. It comes last, so a module whose
    // construction throws earlier is not listed.
    environment_.creationOrder.push_back(className());
}

DataModule::~DataModule() = default;

void DataModule::DataModuleCreate() {
    for (const auto &t : tables_) {
        t->setPassword(environment_.tablePassword);
        // The order a table was closed in is the one it reopens in, as a component's index
        // name outlives its open; the handler may return it to natural order first.
        t->events().beforeClose = [this, table = t.get()](dbf::Cursor &) {
            // A virtual call made at closing time, not during construction, so a derived module's
            // override takes part.
            DatasetBeforeClose(*table);
            table->indexName_ = table->order();
        };
    }
}

void DataModule::setDatabasePath(std::string path) {
    // filePath() joins folder and file name without a separator, so "data/pupils" becomes
    // "data/pupils/". An empty path stays empty, which filePath() reports as a folder not set.
    if (!path.empty() && path.back() != '/') path += '/';
    databasePath_ = std::move(path);
}

TableComponent *DataModule::findComponent(std::string_view name) const {
    for (const auto &t : tables_)
        if (t->name() == name) return t.get();
    return nullptr;
}

TableComponent &DataModule::component(std::string_view name) const {
    if (TableComponent *t = findComponent(name)) return *t;
    throw dbf::DbfError(dbf::ErrorCode::InvalidArgument,
                        std::string(className()) + " has no table component " + std::string(name));
}

PerSlot<TableComponent *> DataModule::family(std::string_view name) const {
    PerSlot<TableComponent *> out{};
    // For "taMinus", slot 3 takes taMinus3. component() throws for a missing member, so no entry
    // of the result is null.
    for (int slot = 0; slot < kSlotCount; ++slot)
        out[static_cast<std::size_t>(slot)] = &component(std::string(name) + std::to_string(slot));
    return out;
}

void DataModule::setTablePassword(const std::string &password) {
    for (const auto &t : tables_) t->setPassword(password);
}

std::string DataModule::calcField(const TableComponent &table, std::string_view field) const {
    // Name and kind must both match: a lookup field of the same name is passed over here, as a
    // calculated one is in lookupField().
    for (const DerivedFieldDecl &d : table.decl().derived)
        if (d.name == field && d.kind == DerivedKind::Calculated) return fitWidth(calculate(table, d), d.width);
    throw dbf::DbfError(dbf::ErrorCode::InvalidArgument,
                        "Table " + table.name() + " has no calculated field " + std::string(field));
}

dbf::Value DataModule::lookupField(const TableComponent &table, std::string_view field) const {
    for (const DerivedFieldDecl &d : table.decl().derived) {
        if (d.name != field || d.kind != DerivedKind::Lookup) continue;
        dbf::Value v = lookUp(table, d);
        // Only text is cut to the width; numbers, dates and blanks of other types go back as they
        // came.
        if (v.type() == dbf::ValueType::Text) return dbf::Value::text(fitWidth(v.asText(), d.width));
        return v;
    }
    throw dbf::DbfError(dbf::ErrorCode::InvalidArgument,
                        "Table " + table.name() + " has no lookup field " + std::string(field));
}

dbf::Value DataModule::lookUp(const TableComponent &table, const DerivedFieldDecl &field) const {
    // Reached when a field is declared in the catalogue but the module's override does not handle
    // its name, or there is no override.
    throw dbf::DbfError(dbf::ErrorCode::InvalidArgument, std::string(className()) + " does not look up " +
                                                             std::string(field.name) + " of " + table.name());
}

std::string DataModule::calculate(const TableComponent &table, const DerivedFieldDecl &field) const {
    throw dbf::DbfError(dbf::ErrorCode::InvalidArgument, std::string(className()) + " does not calculate " +
                                                             std::string(field.name) + " of " + table.name());
}

void DataModule::DatasetBeforeClose(TableComponent &table) {
    // Closing drops an unposted edit; clearing the filter while editing would post it instead.
    if (table.state() == dbf::CursorState::Edit || table.state() == dbf::CursorState::Insert) table.cancel();
    if (!table.filter().empty()) table.clearFilter();
}

}  // namespace tarlo::core
