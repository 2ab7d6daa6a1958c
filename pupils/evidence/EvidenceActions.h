#pragma once
// Adding one item of evidence for the pupils chosen in the pupil browser ("AddEvidence"): the
// file choice, the new row for the first of them, and the evidence dialog in "AddMultiple".

#include <functional>
#include <optional>
#include <string>

#include "pupils/evidence/EvidenceParts.h"

class QWidget;

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::pupils::evidence {

// The evidence form as the program opens it: mode text, year, source file; true when saved.
using AddEvidenceForm = std::function<bool(const std::string &mode, const std::string &year, const std::string &file)>;

// The current-year table holds the chosen pupils as its selection. The dialog opens through
// `form` in mode "AddMultiple" (without one, plainly). True when the dialog saved the item,
// false when it did not, nothing when no file was chosen.
std::optional<bool> addEvidenceForSelection(const EvidenceParts &parts, ui::UserInterface &ui, QWidget *parent,
                                            const AddEvidenceForm &form = {});

}  // namespace tarlo::pupils::evidence
