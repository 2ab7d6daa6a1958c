#pragma once
// What the audit history feature gives the program where it registers the features: its window,
// which the per-pupil window's year-data frame and needs panel open over the value the user
// pointed at. They reach the window only through the viewer they are handed.

#include <functional>

class QWidget;

namespace tarlo::core {
struct AuditGlobals;
class LevelTable;
}  // namespace tarlo::core

namespace tarlo::audithistory {

struct AuditHistoryRequest;

// Shows the history the request describes (AuditHistoryLogic.h) modally over `parent`.
using HistoryViewer = std::function<void(const AuditHistoryRequest &request, QWidget *parent)>;

// The window, its rows told through the program's audit lists and its current and previous
// scoring schemes, which outlive the viewer.
HistoryViewer auditHistoryViewer(const core::AuditGlobals &audit, const core::LevelTable &levels,
                                 const core::LevelTable &oldLevels);

}  // namespace tarlo::audithistory
