/*
 * Answers an offer to send the return with a message and false, whatever the arguments.
 */
#include "export/common/ReturnSubmission.h"

#include "core/ui/UserInterface.h"
#include "export/common/EmailSubmission.h"

namespace tarlo::exports {

bool NoEmailSubmission::submitAnonExport(const std::string &, bool) {
    ui_.inform(ui::MessageKind::Information, kNotSubmittedText);
    return false;
}

}  // namespace tarlo::exports
