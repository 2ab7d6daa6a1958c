#pragma once
// What the group report window and its Report button read and set of the running program: the
// current-year table it filters to the chosen pupils (and the tables the working index reads
// beside it), the LA's schools, the years, lists and flags its choices are offered from, the pupils
// ticked in the pupil browser and the school in force. The window's other choices (filter, basis
// need, grouping) travel with the report's request. Made from the application context in one
// place (reports/groupreport/GroupReportContext).

#include "core/GlobalVariables.h"
#include "core/LookupLists.h"
#include "core/PupilSelection.h"
#include "core/StartupGlobals.h"
#include "core/lookups/ListLoaders.h"

namespace tarlo::core {
class TdmComparative;
class TdmLookup;
class TdmPupilData;
}  // namespace tarlo::core

namespace tarlo::reports::groupreport {

struct GroupReportParts {
    core::TdmPupilData &pupilData;
    core::TdmComparative &comparative;
    core::TdmLookup &lookupTables;
    const core::YearGlobals &years;
    const core::DataFolders &folders;
    // An LA's choice of school is the school the reports are for.
    core::InstallationFlags &installation;
    const core::SettingsGlobals &settings;
    const core::TargetFlags &targets;
    const core::LookupLists &lookups;
    const core::AspectVocabulary &aspects;
    // BasisNeedKey is set for each pupil the percentile tests read.
    core::AnalysisSettings &analysis;
    // The pupils the browser ticked when the window asked it for a custom selection.
    core::PupilSelection &pupilSelection;
    // The school's key-stage, NC-year and class lists, refilled for the school chosen.
    core::ListLoaderParts listLoaders;
};

}  // namespace tarlo::reports::groupreport
