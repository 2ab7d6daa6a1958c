/*
 * Opens a database file with a rollback journal that is deleted after each transaction, and turns
 * SQLite's error codes into exceptions.
 */
#pragma once
// A small SQLite connection for the side-by-side benchmarks.

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace tarlo::bench {

struct Sqlite {
    sqlite3 *db = nullptr;
    explicit Sqlite(const std::string &path) {
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("sqlite open");
        exec("PRAGMA journal_mode=DELETE");
    }
    ~Sqlite() { sqlite3_close(db); }
    void exec(const std::string &sql) {
        char *err = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            // Copied first, since the message belongs to SQLite and is freed before the throw.
            std::string msg = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error(msg);
        }
    }
    // The caller owns the statement and must finalize it before this connection closes.
    sqlite3_stmt *prepare(const std::string &sql) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        return s;
    }
};

}  // namespace tarlo::bench
