#pragma once
// The rows of a year table for the group reports: its own fields, and its calculated and
// looked-up ones (FULLNAME, SEX, DOB ...) by name, also as group expressions. The table's order
// and filter decide the rows; the table is left on the last row visited.

#include <map>
#include <string>

#include "core/modules/TableComponent.h"
#include "reports/document/RowSource.h"

namespace tarlo::reports {

class YearTableRows : public RowSource {
public:
    explicit YearTableRows(core::TableComponent &t) : t_(t) {}
    bool first() override {
        if (!t_.isOpen()) return false;
        total_ = long(t_.count());
        row_ = 0;
        t_.first();
        return !t_.isEmpty() && !t_.eof();
    }
    bool next() override {
        t_.next();
        if (t_.eof()) return false;
        ++row_;
        return true;
    }
    bool prev() override {
        t_.prev();
        if (t_.bof()) return false;
        --row_;
        return true;
    }
    double progress() const override { return total_ > 0 ? double(row_ + 1) / double(total_) : -1; }
    dbf::Value value(std::string_view field) const override {
        if (t_.schema().indexOf(field) >= 0) return t_.field(field);
        for (const core::DerivedFieldDecl &d : t_.decl().derived) {
            if (d.name != field) continue;
            if (d.kind == core::DerivedKind::Lookup) return t_.lookupField(field);
            return dbf::Value::text(t_.calcField(field));
        }
        return {};
    }
    dbf::Value evaluate(const std::string &expression) override {
        if (t_.schema().indexOf(expression) >= 0) return t_.field(expression);
        for (const core::DerivedFieldDecl &d : t_.decl().derived)
            if (d.name == expression) return value(expression);
        auto it = compiled_.find(expression);
        if (it == compiled_.end()) it = compiled_.emplace(expression, t_.compile(expression)).first;
        return t_.evaluate(it->second);
    }

private:
    core::TableComponent &t_;
    std::map<std::string, dbf::expr::Expression> compiled_;
    long row_ = 0, total_ = 0;
};

}  // namespace tarlo::reports
