#pragma once
// What the evidence dialog, page, painter and launcher read: the pupil tables with the evidence
// tables, Counter.dbf (the identifiers of new items), the folders the files are stored in, the
// school (the stored names), the year and the aspect and type lists.

namespace tarlo::core {
class TdmPupilData;
class TdmSettings;
struct AspectVocabulary;
struct DataFolders;
struct InstallationFlags;
struct LookupLists;
struct YearGlobals;
}  // namespace tarlo::core

namespace tarlo::pupils::evidence {

struct EvidenceParts {
    core::TdmPupilData &pupilData;
    core::TdmSettings &settingsTables;
    const core::DataFolders &folders;
    const core::InstallationFlags &installation;
    const core::YearGlobals &years;
    const core::LookupLists &lookups;
    const core::AspectVocabulary &aspects;
};

}  // namespace tarlo::pupils::evidence
