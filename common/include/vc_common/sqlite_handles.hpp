#pragma once

#include <memory>

#include <sqlite3.h>

// Owning handles for the SQLite connections and statements of the test
// programs: a connection is closed and a statement finalised on every path.
namespace vc_common {

struct SqliteConnectionCloser {
    void operator()(sqlite3* connection) const noexcept { sqlite3_close_v2(connection); }
};
struct SqliteStatementFinalizer {
    void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
using SqliteConnection = std::unique_ptr<sqlite3, SqliteConnectionCloser>;
using SqliteStatement = std::unique_ptr<sqlite3_stmt, SqliteStatementFinalizer>;

}  // namespace vc_common
