#pragma once
// A table a stage of the pupil imports holds exclusively: opened for the stage and closed, no
// longer exclusive, on every way out.

#include "core/modules/TableComponent.h"

namespace tarlo::imports::pupils {

class ExclusiveTable {
public:
    explicit ExclusiveTable(core::TableComponent &t) : t_(t) {
        if (t_.isOpen()) t_.close();
        t_.setExclusive(true);
        t_.open();
    }
    ~ExclusiveTable() {
        try {
            t_.close();
        } catch (...) {
        }
        t_.setExclusive(false);
    }
    ExclusiveTable(const ExclusiveTable &) = delete;
    ExclusiveTable &operator=(const ExclusiveTable &) = delete;
    core::TableComponent &operator*() const { return t_; }

private:
    core::TableComponent &t_;
};

}  // namespace tarlo::imports::pupils
