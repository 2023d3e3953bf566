#pragma once

#include <memory>

#include <sqlite3.h>

// Owning handles for the SQLite connections and statements of the test
// programs: a connection is closed and a statement finalised on every path.
namespace vc_sqlite {

struct ConnectionCloser {
    void operator()(sqlite3* connection) const noexcept { sqlite3_close_v2(connection); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

}  // namespace vc_sqlite
