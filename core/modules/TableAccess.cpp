#include "core/modules/TableAccess.h"

#include <exception>

#include "core/modules/TableComponent.h"

namespace tarlo::core {

OpenedTable::OpenedTable(TableComponent &table) : table_(table), exceptionsAtStart_(std::uncaught_exceptions()) {
    if (!table_.isOpen()) {
        table_.open();
        opened_ = true;
    }
}

OpenedTable::~OpenedTable() noexcept(false) {
    if (!opened_ || !table_.isOpen()) return;
    if (std::uncaught_exceptions() == exceptionsAtStart_) {
        table_.close();  // an error closing after a step that succeeded is the caller's
        return;
    }
    // Reached while an error of the step unwinds: a second error must not end the program.
    try {
        table_.close();
    } catch (...) {}
}

EditGuard::~EditGuard() {
    if (!table_.isOpen() || table_.state() == dbf::CursorState::Browse) return;
    // Also reached while an error unwinds: a second error must not end the program.
    try {
        table_.cancel();
    } catch (...) {}
}

}  // namespace tarlo::core
