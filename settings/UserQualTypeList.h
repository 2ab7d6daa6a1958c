#pragma once
// `TfmUserQualTypeList` without its grid: the school's own qualification types, added and
// edited through the qualification-type editor and deleted while no pupil's additional
// qualification, of any year, is of that type.

#include <string>

#include "settings/ListEditors.h"

namespace tarlo::core {
class TableComponent;
class TdmPupilData;
struct InstallationFlags;
}  // namespace tarlo::core
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::settings {

class UserQualTypeList {
public:
    // `types` is taUserQualTypes, open in its TYPE order; the pupils' qualifications of
    // `pupilData` tell the types in use.
    UserQualTypeList(core::TdmPupilData &pupilData, const core::InstallationFlags &installation, ui::UserInterface &ui,
                     core::TableComponent &types, ListEditor editor);

    static std::string caption() { return "Maintain additional qualification types"; }
    static int helpContext() { return 5350; }
    std::string label() const;
    bool editEnabled() const;

    void sbAddClick();
    void sbEditClick();
    void sbDeleteClick();

private:
    core::TdmPupilData &pupilData_;
    const core::InstallationFlags &installation_;
    ui::UserInterface &ui_;
    core::TableComponent &types_;
    ListEditor editor_;
};

}  // namespace tarlo::settings
