#pragma once
// What the End of Key Stage export actions do before their frame: in the release year nothing
// can be exported before the key-stage export date (KSEXP_DATE), which the user is told; once it
// may, the export is explained first.

#include <string_view>

#include "core/dbf/Value.h"

namespace tarlo::core {
struct SettingsGlobals;
struct YearGlobals;
}  // namespace tarlo::core
namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::exports {

// Kind "ExportEoksAM7" or "ExportEoksCtf". False, after the information box, before KSEXP_DATE
// unless running as an earlier year; otherwise the explanation of the export, then true.
bool EndOfKeyStageExportOpen(const core::YearGlobals &years, const core::SettingsGlobals &settings,
                             ui::UserInterface &ui, std::string_view kind, dbf::Date today);

}  // namespace tarlo::exports
