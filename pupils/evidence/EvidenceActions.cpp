#include "pupils/evidence/EvidenceActions.h"

#include "core/AppContext.h"
#include "pupils/evidence/Evidence.h"
#include "pupils/evidence/TfmEvidence.h"

namespace tarlo::pupils::evidence {

std::optional<bool> addEvidenceForSelection(core::AppContext &ctx, ui::UserInterface &ui, QWidget *parent,
                                            const AddEvidenceForm &form) {
    const std::string year = ctx.years.yearText();
    const std::optional<std::string> file = chooseEvidenceFile(ui, year);
    if (!file) return std::nullopt;
    core::TableComponent &pupils = ctx.dmPupilData.taMinus0;
    core::TableComponent &evidence = ctx.dmPupilData.taEvidence;
    if (!pupils.isOpen() || !pupils.first()) return false;
    if (!appendNewEvidenceRow(ctx, ui, evidence, year, pupils.field("PUPIL_ID").asNumber(), *file)) return false;
    if (form) return form("AddMultiple", year, *file);
    return ShowEvidenceForm(ctx, ui, EvidenceMode::AddMultiple, year, evidence, *file, {}, parent);
}

}  // namespace tarlo::pupils::evidence
