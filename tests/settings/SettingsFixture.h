#pragma once
// A demo tree started as the program starts it, for the settings dialogs' tests.

#include <functional>
#include <map>
#include <string>

#include "core/AppContext.h"
#include "core/base/CursorReading.h"
#include "tests/shell/StartupTestSupport.h"

namespace tarlo::settings::test {

using shell::test::StartupTree;
using ::tarlo::test::ScriptedUserInterface;

// Appends a row to a table of the tree (fields by name).
inline void appendRow(const std::string &path, const std::map<std::string, dbf::Value> &values) {
    dbf::Cursor c;
    dbf::CursorOptions o;
    o.password = shell::test::kPassword;
    c.open(path, o);
    c.append();
    for (const auto &[name, value] : values) c.setField(name, value);
    c.post();
    c.close();
}

// Sets fields of every row of a table that `match` picks.
inline void updateRows(const std::string &path, const std::function<bool(const dbf::Cursor &)> &match,
                       const std::map<std::string, dbf::Value> &values) {
    dbf::Cursor c;
    dbf::CursorOptions o;
    o.password = shell::test::kPassword;
    c.open(path, o);
    c.setOrder("");
    for (c.first(); !c.eof(); c.next()) {
        if (!match(c)) continue;
        c.edit();
        for (const auto &[name, value] : values) c.setField(name, value);
        c.post();
    }
    c.close();
}

struct StartedTree {
    explicit StartedTree(mkdemo::InstallType type = mkdemo::InstallType::School, int pupils = 12)
        : tree(type, pupils, true), ctx(tree.app()) {
        shell::MainFormStartup startup(ctx, startupUi, tree.startupOptions());
        started = startup.FormCreate();
        if (!started) ADD_FAILURE() << "the demo tree did not start";
    }
    std::string data(const std::string &relative) const { return tree.data(relative); }

    StartupTree tree;
    core::AppContext ctx;
    ScriptedUserInterface startupUi;
    bool started = false;
};

}  // namespace tarlo::settings::test
