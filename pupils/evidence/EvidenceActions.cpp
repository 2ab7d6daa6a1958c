#include "pupils/evidence/EvidenceActions.h"

#include "core/catalogue/TableFields.h"
#include "core/GlobalVariables.h"
#include "core/modules/TdmPupilData.h"
#include "pupils/evidence/Evidence.h"
#include "pupils/evidence/TfmEvidence.h"

namespace tarlo::pupils::evidence {

std::optional<bool> addEvidenceForSelection(const EvidenceParts &parts, ui::UserInterface &ui, QWidget *parent,
                                            const AddEvidenceForm &form) {
    const std::string year = parts.years.yearText();
    const std::optional<std::string> file = chooseEvidenceFile(ui, year);
    if (!file) return std::nullopt;
    core::TableComponent &pupils = parts.pupilData.taMinus0;
    core::TableComponent &evidence = parts.pupilData.taEvidence;
    if (!pupils.isOpen() || !pupils.first()) return false;
    if (!appendNewEvidenceRow(parts, ui, evidence, year, pupils.field(fields::Year::PUPIL_ID.name).asNumber(), *file))
        return false;
    if (form) return form("AddMultiple", year, *file);
    return ShowEvidenceForm(parts, ui, EvidenceMode::AddMultiple, year, evidence, *file, {}, parent);
}

}  // namespace tarlo::pupils::evidence
