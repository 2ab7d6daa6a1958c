// The behaviour that sets the modules apart: their calculated fields and, for the pupil data and
// the returns, a before-close that also returns a table to natural order.

#include "core/LookupLists.h"
#include "core/conversions/NcYears.h"
#include "core/modules/CalculatedFields.h"
#include "core/modules/TdmImport.h"
#include "core/modules/TdmPupilData.h"
#include "core/modules/TdmSchoolDataReturns.h"
#include "core/modules/TdmSettings.h"

namespace tarlo::core {

namespace {

// Gives 0 when an empty table is only being browsed, as there is no record to read. During an
// append to an empty table the edit buffer is read instead. RegisterLookup::value() seeks only for
// ids above 0, so 0 leads to a blank.
double pupilIdOf(const TableComponent &table) {
    return table.isEmpty() && table.state() == dbf::CursorState::Browse ? 0.0 : table.field("PUPIL_ID").asNumber();
}

// YEAR_GRP as the NC year table's YEAR texts give it; empty when the record has none.
std::string yearGroupOf(const TableComponent &table) {
    if (table.isEmpty() && table.state() == dbf::CursorState::Browse) return {};
    const dbf::Value v = table.field("YEAR_GRP");
    // The cast drops the decimals, so that 7.0 becomes "7" and not "7.000000". A blank stays empty
    // instead of turning into "0", which would read as a year group.
    return v.isBlank() ? std::string() : std::to_string(static_cast<int>(v.asNumber()));
}

// The NC year of the pupil's date of birth in the effective year.
std::string chronologicalYear(const YearGlobals &years, RegisterLookup &pupils, const TableComponent &year) {
    // A pupil without a register row passes on the blank date that value() returns for a date
    // field.
    return DobToNcYear(pupils.value(pupilIdOf(year), "DOB").asDate(), years.EffectiveYear);
}

}  // namespace

TdmSettings::TdmSettings(const ModuleEnvironment &environment) : DataModule(environment, DataModuleId::Settings) {}

std::string TdmSettings::calculate(const TableComponent &table, const DerivedFieldDecl &field) const {
    if (field.name == "FULLNAME") return userFullName(table);
    // Any other name ends in the base version's error, which names the module, the field and the
    // table.
    return DataModule::calculate(table, field);
}

TdmImport::TdmImport(const ModuleEnvironment &environment) : DataModule(environment, DataModuleId::Import) {}

std::string TdmImport::calculate(const TableComponent &table, const DerivedFieldDecl &field) const {
    if (field.name == "FULLNAME") return pupilFullName(table, environment().installation.VornModule);
    return DataModule::calculate(table, field);
}

TdmPupilData::TdmPupilData(const ModuleEnvironment &environment) : DataModule(environment, DataModuleId::PupilData) {}

std::string TdmPupilData::calculate(const TableComponent &table, const DerivedFieldDecl &field) const {
    if (field.name == "FULLNAME") return pupilFullName(table, environment().installation.VornModule);
    if (field.name == "DATES") return noteDates(table);
    if (field.name == "CHRON_YEAR") return chronologicalYear(environment().years, register_, table);
    // NC_YEAR is answered here and in lookUp(), from the same cached list. The kind in the
    // component's declaration decides which of the two is called.
    if (field.name == "NC_YEAR") return YearGroupToNcYear(environment().lookups.NcYears, yearGroupOf(table));
    return DataModule::calculate(table, field);
}

dbf::Value TdmPupilData::lookUp(const TableComponent &table, const DerivedFieldDecl &field) const {
    // The source is tested before the names, so a field declared on taPupils comes from the
    // register whatever it is called. The declared name must also be the register's own field
    // name, as value() finds the column by it.
    if (field.source == "taPupils") return register_.value(pupilIdOf(table), field.name);
    // taNcYears by YEAR = YEAR_GRP, from the cache the start-up made of it.
    if (field.name == "NC_YEAR")
        return dbf::Value::text(YearGroupToNcYear(environment().lookups.NcYears, yearGroupOf(table)));
    if (field.name == "KEY_STAGE")
        return dbf::Value::text(YearGroupToKeyStage(environment().lookups.NcYears, yearGroupOf(table)));
    return DataModule::lookUp(table, field);
}

void TdmPupilData::DatasetBeforeClose(TableComponent &table) {
    // The base handler goes first: it cancels an unposted edit and clears the filter, so the order
    // is changed on a table that is no longer editing.
    DataModule::DatasetBeforeClose(table);
    // The before-close hook saves the table's order after this handler returns, so the tag used
    // last is not carried over to the next open.
    table.setOrder({});
    // Compares addresses, so it acts only for these two components. Closing either one also closes
    // the register's separate cursor, which would otherwise keep Pupils.dbf open; the next lookup
    // opens it again.
    if (&table == &taMinus0 || &table == &taPupils) register_.close();
}

TdmSchoolDataReturns::TdmSchoolDataReturns(const ModuleEnvironment &environment)
    : DataModule(environment, DataModuleId::SchoolDataReturns) {}

std::string TdmSchoolDataReturns::calculate(const TableComponent &table, const DerivedFieldDecl &field) const {
    if (field.name == "FULLNAME") return pupilFullName(table, environment().installation.VornModule);
    // The date of birth comes from the register, not from the return's own record, and is measured
    // against the effective year.
    if (field.name == "CHRON_YEAR") return chronologicalYear(environment().years, register_, table);
    return DataModule::calculate(table, field);
}

void TdmSchoolDataReturns::DatasetBeforeClose(TableComponent &table) {
    DataModule::DatasetBeforeClose(table);
    // As with the pupil data, this must precede the hook's saving of the order, so that the table
    // reopens in natural order.
    table.setOrder({});
    if (&table == &taMinus0 || &table == &taPupils) register_.close();
}

}  // namespace tarlo::core
