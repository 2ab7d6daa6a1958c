#pragma once
// The rows of a year table for the group reports: its own fields, and its calculated and
// looked-up ones (FULLNAME, SEX, DOB ...) by name, also as group expressions. The table's order
// and filter decide the rows; the table is left on the last row visited.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/Text.h"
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
        if (named(expression)) return value(expression);
        // A group of several names joined by "+" ("CLASS+SEX") where one is calculated or looked
        // up, which the table's own expressions cannot read: the names' texts one after another.
        if (const std::vector<std::string> parts = namedParts(expression); !parts.empty()) {
            std::string key;
            for (const std::string &part : parts) key += value(part).asText();
            return dbf::Value::text(key);
        }
        auto it = compiled_.find(expression);
        if (it == compiled_.end()) it = compiled_.emplace(expression, t_.compile(expression)).first;
        return t_.evaluate(it->second);
    }

private:
    bool named(std::string_view name) const {
        if (t_.schema().indexOf(name) >= 0) return true;
        for (const core::DerivedFieldDecl &d : t_.decl().derived)
            if (d.name == name) return true;
        return false;
    }
    // The names of "A+B+..." when every one names a field of the table, calculated or looked up;
    // empty otherwise.
    std::vector<std::string> namedParts(const std::string &expression) const {
        std::vector<std::string> parts;
        std::size_t from = 0;
        for (;;) {
            const std::size_t plus = expression.find('+', from);
            std::string part =
                core::trimmed(std::string_view(expression).substr(from, plus == std::string::npos ? plus : plus - from));
            if (!named(part)) return {};
            parts.push_back(std::move(part));
            if (plus == std::string::npos) break;
            from = plus + 1;
        }
        return parts.size() > 1 ? parts : std::vector<std::string>{};
    }

    core::TableComponent &t_;
    std::map<std::string, dbf::expr::Expression> compiled_;
    long row_ = 0, total_ = 0;
};

}  // namespace tarlo::reports
