/*
 * Wraps the modal history window in a callable that captures the audit lists and both scoring
 * schemes by reference, so copying the viewer does not copy them.
 */
#include "audithistory/AuditHistoryActions.h"

#include "audithistory/TfmAuditHistory.h"

namespace tarlo::audithistory {

HistoryViewer auditHistoryViewer(const core::AuditGlobals &audit, const core::LevelTable &levels,
                                 const core::LevelTable &oldLevels) {
    return [&audit, &levels, &oldLevels](const AuditHistoryRequest &request, QWidget *parent) {
        TfmAuditHistory window(request, {audit, levels, oldLevels}, parent);
        window.exec();
    };
}

}  // namespace tarlo::audithistory
