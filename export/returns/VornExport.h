#pragma once
// An LA's export of its pupils' assessment data for the Vorn module (the edition over several
// LAs): one AES-256 archive "<LA>_VORN_TARLODATA<year>.ZIP" holding
//
//   <LA>_Tarlo_Data_PUPILS.DBF   first: a row for each exported pupil found in Pupils.dbf
//   <LA>_Tarlo_Data_<year>.DBF   then one per year slot 0..YearsSince2000, newest first: a row for
//                                each exported pupil with a record in that year
//
// The exported pupils are the selected pupils on roll. Names, UPNs and addresses stay at the LA:
// each pupil is identified by the LA number followed by the last five digits of its pupil id,
// and named by the LA number, a hyphen and the whole id. Pupil rows carry only the LA and school,
// id, surname, sex, date of birth, first language, ethnicity and the dates of admission and
// leaving; year rows the school, class, year group, needs and provision, and every result and
// target. Two pupils whose ids would give one identifier stop the export, named.

#include <functional>
#include <string>
#include <vector>

#include "export/common/Exporter.h"

namespace tarlo::exports {

// "<LA>_VORN_TARLODATA<effective year>.ZIP"
std::string vornArchiveName(const core::InstallationFlags &installation, const core::YearGlobals &years);
// The pupil's identifier and surname in the archive.
std::string vornPupilId(const std::string &laNumber, double pupilId);
std::string vornSurname(const std::string &laNumber, double pupilId);

class VornExport : public Exporter {
public:
    VornExport(ExporterParts parts, ui::UserInterface &ui, ExporterServices services,
               std::function<void()> configureMainMenus = {});

    // Expects the system lock to be held and the progress form usable. Every outcome is reported.
    void ExportVornData();
    // The archive the last run made; empty when it made none.
    const std::string &archive() const { return archive_; }

private:
    bool run();
    bool writeFiles(const std::string &folder, std::vector<std::string> &entries);

    std::function<void()> configureMainMenus_;
    std::string archive_;
    struct Pupil {
        double id = 0;
        std::uint32_t recno = 0;
    };
    std::vector<Pupil> pupils_;
};

inline constexpr const char *kVornExportCaption = "Export anonymised TARLO data for transfer to Vorn Module";

}  // namespace tarlo::exports
