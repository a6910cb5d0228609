/*
 * Gives SQLite connections and statements owning pointers that release them on destruction, and
 * stops the build without SQLCipher; close_v2 tolerates statements that are still open.
 */
#pragma once

#include <sqlite3.h>

#include <memory>

#ifndef SQLITE_HAS_CODEC
#error "the host needs SQLCipher (SQLITE_HAS_CODEC); a plain SQLite would store the database unencrypted"
#endif

namespace tarvo {

struct ConnectionCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

}  // namespace tarvo
