#pragma once
// The save dialog of the import wizards' mapping sets (TfmSaveTransform's behaviour): save the
// shown mapping as a new named set, or save it over the active set (not over the template
// "Default"). The dialog only chooses; the wizard then runs the writer of its mapping kind.

#include <functional>
#include <string>

#include "import/assessment/MappingSets.h"

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::imports::assessment {

enum class MappingKind { Field, Value };

class SaveTransform {
public:
    enum class Result { Cancelled, SaveNew, SaveModifications };

    // nameTaken: whether a set of the mapping kind's table already has the name.
    void SetUpSaveTransform(const std::string &activeName, const std::string &activeDescription, SetSource source,
                            MappingKind kind, std::function<bool(const std::string &)> nameTaken);

    std::string caption() const { return kind_ == MappingKind::Value ? "Save Value Mapping Set" : "Save Field Mapping Set"; }
    bool modificationsEnabled() const { return activeName_ != kDefaultSet; }
    const std::string &activeName() const { return activeName_; }
    const std::string &activeDescription() const { return activeDescription_; }
    MappingKind kind() const { return kind_; }
    SetSource source() const { return source_; }

    // On show: cancelled, the new name and description empty.
    void FormShow();
    // "Save New Transform": false (the dialog stays open) after the message for an empty, too
    // long or taken name.
    bool saveNew(ui::UserInterface &ui, const std::string &name, const std::string &description, int helpContext);
    // "Save Transform Modifications": false after the message for a description too long to store.
    bool saveModifications(ui::UserInterface &ui, const std::string &description, int helpContext);

    Result result() const { return result_; }
    const std::string &name() const { return name_; }
    const std::string &description() const { return description_; }

private:
    std::string activeName_, activeDescription_;
    SetSource source_ = SetSource::Excel;
    MappingKind kind_ = MappingKind::Field;
    std::function<bool(const std::string &)> nameTaken_;
    Result result_ = Result::Cancelled;
    std::string name_, description_;
};

}  // namespace tarlo::imports::assessment
