#pragma once
// Adding one item of evidence for the pupils chosen in the pupil browser ("AddEvidence"): the
// file choice, the new row for the first of them, and the evidence dialog in "AddMultiple".

#include <optional>

class QWidget;

namespace tarlo::core {
class AppContext;
}
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::pupils::evidence {

// The current-year table holds the chosen pupils as its selection. True when the dialog saved the
// item, false when it did not, nothing when no file was chosen.
std::optional<bool> addEvidenceForSelection(core::AppContext &ctx, ui::UserInterface &ui, QWidget *parent);

}  // namespace tarlo::pupils::evidence
