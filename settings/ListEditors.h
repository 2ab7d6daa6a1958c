#pragma once
// The editors the class-code and qualification-type lists open: `TfmClassDlg` and
// `TfmUserQualTypeDlg`, each in mode "Add" or "Edit" on the list's current record. They belong
// to the pupil-record editors; the lists reach them only through this.

#include <functional>
#include <string>

namespace tarlo::settings {

inline constexpr const char *kAddMode = "Add";
inline constexpr const char *kEditMode = "Edit";

// Shows the editor modally in `mode`; true when it closed with OK.
using ListEditor = std::function<bool(const std::string &mode)>;

struct ListEditors {
    ListEditor classDialog;     // on Classes.dbf; in Edit mode the current-year table is open
    ListEditor qualTypeDialog;  // on USERQUALTYPES.DBF; in Edit mode ADDQUALS.DBF is open
};

}  // namespace tarlo::settings
