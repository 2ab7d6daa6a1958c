#pragma once
// A data tree in a private folder with the program folder beside it, and a context that has read
// it: what the table-utility and system-lock tests start from.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/AppContext.h"
#include "core/DataPaths.h"
#include "core/dbf/cursor/Cursor.h"
#include "core/modules/CatalogueSchema.h"
#include "tests/core/context/ContextTestSupport.h"

namespace tarlo::core::test {

class DataTree {
public:
    DataTree() {
        makeTree(root());
        writeIni(sandbox_.app(), root());
    }

    std::string root() const { return sandbox_.at("data"); }
    std::string app() const { return sandbox_.app(); }
    std::string password() const { return std::string(kDefaultTablePassword); }

    // An empty table of the component (a year table of `year`) in its folder; returns its path.
    std::string make(std::string_view component, int year = 0) const { return makeIn(component, {}, year); }
    std::string makeIn(std::string_view component, std::optional<DataModuleId> module, int year = 0) const {
        const ComponentDecl *c = findComponent(component, module);
        EXPECT_NE(c, nullptr) << component;
        return makeTable(root(), *c, password(), year ? c->table->fileNameFor(year) : std::string());
    }

    // A context that has read TARLO.INI of this tree.
    std::unique_ptr<AppContext> context() const {
        auto ctx = std::make_unique<AppContext>(app());
        std::string message;
        EXPECT_TRUE(ReadDataDirectory(*ctx, message)) << message;
        return ctx;
    }

    // Appends records given as (field, value) lists.
    void append(const std::string &path,
                std::initializer_list<std::initializer_list<std::pair<const char *, dbf::Value>>> rows) const {
        dbf::Cursor c;
        dbf::CursorOptions o;
        o.password = password();
        c.open(path, o);
        for (const auto &row : rows) {
            c.append();
            for (const auto &[field, value] : row) c.setField(field, value);
            c.post();
        }
        c.close();
    }

private:
    Sandbox sandbox_;
};

inline dbf::Value num(double d) { return dbf::Value::number(d); }
inline dbf::Value txt(std::string s) { return dbf::Value::text(std::move(s)); }

}  // namespace tarlo::core::test
