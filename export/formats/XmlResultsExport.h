#pragma once
// `ExportXmlResults`: the school's results as XML for its information system, in three kinds:
//
//   "ExportAM7"      every recorded level of the selected pupils on roll, this year and the
//                    history years, as a SIMS Assessment Manager 7 results file (Latin-1);
//   "ExportEoksAM7"  the End of Key Stage results of the selected pupils in year groups 2, 6
//                    and 9 (EoksResults.h) as an AM7 results file (Latin-1);
//   "ExportEoksCtf"  the same results as a Common Transfer File (UTF-8), numbered from the
//                    shared counter's NEXT_CTF.
//
// The run: integrity check, the shared repairs (ExportPreparation.h), the pupils, validation;
// for the End of Key Stage kinds the pupils in year-group order (a temporary order in the
// run's private folder), the preview report and the user's confirmation; then the name, the
// folder, the file written under a temporary name and renamed at the end, the success box and
// the SiteSettings stamp of the kind (XML_EXPORT, AM7_EXPORT, CTF_EXPORT). A failure at any
// point is reported and leaves neither a file nor a changed stamp; every data module is closed
// on every way out after the integrity check.
//
// The AM7 files carry the aspect definitions of the shipped "TarloAspects.inc" or
// "KSAspects.inc" (the program folder), copied in byte for byte; the ids of the results match
// the ids those files declare.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/common/Exporter.h"

namespace tarlo::core {
class TdmLookup;
class TdmSettings;
struct LookupLists;
struct SettingsGlobals;
}  // namespace tarlo::core

namespace tarlo::exports {

class EoksTables;
class XmlResultsWriter;

// What the results files read besides every exporter's parts: put together from the context once,
// by the action that runs the export (xmlResultsParts).
struct XmlResultsParts {
    ExporterParts exporter;
    core::TdmLookup &lookupTables;                 // the End of Key Stage sources
    core::TdmSettings &settingsTables;             // Counter.dbf (the CTF files' numbers), the export stamps
    const core::LookupLists &lookups;              // the levels
    const std::vector<std::string> &aspectFields;  // the result field of every aspect, in aspect order
    const core::SettingsGlobals &settings;         // the CTF version, the lowest history year
};

struct XmlResultsServices : ExporterServices {
    // ConfigureMainMenus, after a completed run.
    std::function<void()> configureMainMenus;
    // RunNamedReport "CtfExportReport" as a preview over the ordered current-year table. Engine
    // errors reach the export, which then stops.
    std::function<void()> previewReport;
    // A new GUID in upper case without braces; nothing when the system could not make one.
    std::function<std::optional<std::string>()> newGuid;
    // Test seam of the file writer: false fails the next block as a full disk would.
    std::function<bool(std::uint64_t written)> beforeWrite;
    // How long the CTF counter's record lock is waited for.
    int counterLockWaitMs = 2000;
};

class XmlResultsExport : public Exporter {
public:
    XmlResultsExport(XmlResultsParts parts, ui::UserInterface &ui, XmlResultsServices services);
    ~XmlResultsExport() override;

    // Kind "ExportAM7", "ExportEoksAM7" or "ExportEoksCtf". Expects the system lock to be held;
    // every outcome is reported to the user.
    void ExportXmlResults(std::string_view kind);

    // The file the last run wrote; empty when it wrote none.
    const std::string &writtenFile() const { return written_; }

private:
    XmlResultsParts xmlParts_;
    bool run(std::string_view kind);
    bool openAndPrepare();
    bool selectPupils(bool endOfKeyStage);
    bool previewAndConfirm(std::string_view kind);
    std::optional<std::string> fileName(std::string_view kind);
    bool writeFile(std::string_view kind, const std::string &path);
    bool writeAm7(XmlResultsWriter &w);
    bool writeEoksAm7(XmlResultsWriter &w);
    bool writeCtf(XmlResultsWriter &w);
    bool copyAspectFile(XmlResultsWriter &w, const std::string &path);
    void stampSiteSettings(std::string_view kind);
    std::optional<std::string> newGuid();

    XmlResultsServices xml_;
    std::unique_ptr<EoksTables> eoks_;
    std::string aspectFile_;  // the resolved path of the kind's .inc file
    std::string indexFile_;   // the year-group order's index file, while it is open
    std::string written_;
    bool guidFailed_ = false;
};

// The AM7 aspect id of a result field: "^Tarlo" + the name with only its first letter upper
// case (READING gives ^TarloReading).
std::string am7AspectId(std::string_view field);
// "1234567_OTH_1234567_005.XML" for school 1234567 and CTF number 5.
std::string ctfFileName(const std::string &schoolNumber, int number);

inline constexpr const char *kTarloAspectsFile = "TarloAspects.inc";
inline constexpr const char *kKsAspectsFile = "KSAspects.inc";
inline constexpr const char *kCtfCounterLocked =
    "Cannot lock table for generation of new CTF index value - please try again in a few seconds.";

}  // namespace tarlo::exports
