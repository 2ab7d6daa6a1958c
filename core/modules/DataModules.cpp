// The behaviour that sets the modules apart: their calculated fields and, for the pupil data and
// the returns, a before-close that also returns a table to natural order.

#include "core/AppContext.h"
#include "core/modules/CalculatedFields.h"

namespace tarlo::core {

namespace {

// CHRON_YEAR (the NC year of the date of birth) and NC_YEAR (of the year group) await the
// level, score and year conversions; until then they are empty.
bool awaitsYearConversion(std::string_view field) { return field == "CHRON_YEAR" || field == "NC_YEAR"; }

}  // namespace

TdmSettings::TdmSettings(AppContext &context) : DataModule(context, DataModuleId::Settings) {}

std::string TdmSettings::calculate(const TableComponent &table, const DerivedFieldDecl &field) const
{
    if (field.name == "FULLNAME")
        return userFullName(table);
    return DataModule::calculate(table, field);
}

TdmImport::TdmImport(AppContext &context) : DataModule(context, DataModuleId::Import) {}

std::string TdmImport::calculate(const TableComponent &table, const DerivedFieldDecl &field) const
{
    if (field.name == "FULLNAME")
        return pupilFullName(table, context().installation.VornModule);
    return DataModule::calculate(table, field);
}

TdmPupilData::TdmPupilData(AppContext &context) : DataModule(context, DataModuleId::PupilData) {}

std::string TdmPupilData::calculate(const TableComponent &table, const DerivedFieldDecl &field) const
{
    if (field.name == "FULLNAME")
        return pupilFullName(table, context().installation.VornModule);
    if (field.name == "DATES")
        return noteDates(table);
    if (awaitsYearConversion(field.name))
        return {};
    return DataModule::calculate(table, field);
}

void TdmPupilData::DatasetBeforeClose(TableComponent &table)
{
    DataModule::DatasetBeforeClose(table);
    table.setOrder({});
}

TdmSchoolDataReturns::TdmSchoolDataReturns(AppContext &context)
    : DataModule(context, DataModuleId::SchoolDataReturns)
{
}

std::string TdmSchoolDataReturns::calculate(const TableComponent &table, const DerivedFieldDecl &field) const
{
    if (field.name == "FULLNAME")
        return pupilFullName(table, context().installation.VornModule);
    if (awaitsYearConversion(field.name))
        return {};
    return DataModule::calculate(table, field);
}

void TdmSchoolDataReturns::DatasetBeforeClose(TableComponent &table)
{
    DataModule::DatasetBeforeClose(table);
    table.setOrder({});
}

}  // namespace tarlo::core
