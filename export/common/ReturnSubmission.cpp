#include "export/common/ReturnSubmission.h"

#include "core/ui/UserInterface.h"

namespace tarlo::exports {

bool NoEmailSubmission::submitAnonExport(const std::string &, bool) {
    ui_.inform(ui::MessageKind::Information, kEmailNotAvailableText);
    return false;
}

}  // namespace tarlo::exports
