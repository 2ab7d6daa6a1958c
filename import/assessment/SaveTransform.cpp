/*
 * Checks the user's choice of how to store a mapping set and keeps the accepted answer for the
 * caller to carry out. SetUpSaveTransform takes in the active set and the name lookup, then resets
 * the answer to Cancelled. After that, saveNew or saveModifications either shows a message and
 * returns false, or records name, description and result together and returns true. Nothing is
 * written to a table here: the caller reads result(), name() and description().
 */
#include "import/assessment/SaveTransform.h"

#include "core/ui/UserInterface.h"
#include "import/assessment/ImportGrid.h"

namespace tarlo::imports::assessment {

namespace {
constexpr std::size_t kNameWidth = 20;
constexpr std::size_t kDescriptionWidth = 255;
}  // namespace

void SaveTransform::SetUpSaveTransform(const std::string &activeName, const std::string &activeDescription,
                                       SetSource source, MappingKind kind,
                                       std::function<bool(const std::string &)> nameTaken) {
    activeName_ = activeName;
    activeDescription_ = activeDescription;
    source_ = source;
    kind_ = kind;
    nameTaken_ = std::move(nameTaken);
    // Resets the answer left by an earlier showing, so a dialog closed without saving reads as
    // Cancelled.
    FormShow();
}

void SaveTransform::FormShow() {
    result_ = Result::Cancelled;
    name_.clear();
    description_.clear();
}

bool SaveTransform::saveNew(ui::UserInterface &ui, const std::string &name, const std::string &description,
                            int helpContext) {
    // The trimmed name is the one measured, looked up and stored, so a name of blanks alone counts
    // as empty. The description is kept as typed.
    const std::string n = trimmedText(name);
    if (n.empty()) {
        ui.inform(ui::MessageKind::Error, "Please enter a name for the Mapping Set, for future reference. \r",
                  helpContext);
        return false;
    }
    // Names and descriptions are stored whole or refused, never cut.
    if (n.size() > kNameWidth || description.size() > kDescriptionWidth) {
        ui.inform(ui::MessageKind::Error,
                  n.size() > kNameWidth ? "The name of a Mapping Set may be at most 20 characters long."
                                        : "The description of a Mapping Set may be at most 255 characters long.",
                  helpContext);
        return false;
    }
    // Without a lookup function the duplicate check is skipped, since calling an empty
    // std::function would throw.
    if (nameTaken_ && nameTaken_(n)) {
        ui.inform(ui::MessageKind::Error,
                  std::string(kind_ == MappingKind::Value ? "Sorry a Value Mapping Set already exists with this name."
                                                          : "Sorry a Field Mapping Set already exists with this name.") +
                      "\rIf you wish to over-write the existing Mapping Set select the option to \"Save Modifications\". \r",
                  helpContext);
        return false;
    }
    // Reached only when every check has passed, so a refused attempt leaves the previous answer
    // untouched.
    name_ = n;
    description_ = description;
    result_ = Result::SaveNew;
    return true;
}

bool SaveTransform::saveModifications(ui::UserInterface &ui, const std::string &description, int helpContext) {
    if (description.size() > kDescriptionWidth) {
        ui.inform(ui::MessageKind::Error, "The description of a Mapping Set may be at most 255 characters long.",
                  helpContext);
        return false;
    }
    description_ = description;
    // The name stays that of the active set; only the description can change. Callers ask
    // modificationsEnabled() beforehand, as it is not tested here.
    name_ = activeName_;
    result_ = Result::SaveModifications;
    return true;
}

}  // namespace tarlo::imports::assessment
