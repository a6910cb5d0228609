#pragma once
// One small SQL interface over both back ends. Statements use numbered parameters (?1, ?2, ...) in either
// dialect; values travel as null, integer, double, text or bytes. Every query of the server goes through
// this.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvo::store {

// Binary data (a BLOB or BYTEA column), sent and read as it is, never as characters.
struct Bytes {
  std::string data;
};

using Value = std::variant<std::nullptr_t, std::int64_t, double, std::string, Bytes>;
using Params = std::vector<Value>;

enum class Dialect { sqlite, postgres };

// Any failure of the database; the message never holds parameter values.
struct DbError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A unique or primary-key constraint refused the write.
struct UniqueViolation : DbError {
  using DbError::DbError;
};

class Row {
 public:
  Row() = default;
  explicit Row(std::vector<Value> cells) : cells_{std::move(cells)} {}
  // For a back end that refills one row in place as it steps through a result.
  std::vector<Value>& cells() & { return cells_; }
  bool isNull(std::size_t col) const { return std::holds_alternative<std::nullptr_t>(cells_.at(col)); }
  std::string text(std::size_t col) const;
  std::optional<std::string> optText(std::size_t col) const;
  // A text column's characters without a copy, valid while the row is unchanged; empty for null. Throws
  // DbError for a number.
  std::string_view view(std::size_t col) const;
  // A binary column's bytes, handed over whole.
  std::string bytes(std::size_t col) &&;
  // A binary column's bytes left in place, valid while the row is; empty for null.
  std::string_view bytesView(std::size_t col) const;
  std::int64_t integer(std::size_t col) const;
  double real(std::size_t col) const;
  bool flag(std::size_t col) const { return integer(col) != 0; }

 private:
  std::vector<Value> cells_;
};

// The row a result is stepping through, read where the back end holds it: nothing is copied, and a text is
// valid only until the visit returns. For reads of a whole office, where copying every cell costs more than
// the work done with it.
class Cells {
 public:
  virtual bool isNull(std::size_t col) const = 0;
  // A text column's characters; empty for null.
  virtual std::string_view text(std::size_t col) const = 0;
  // 0 for null.
  virtual double real(std::size_t col) const = 0;

 protected:
  ~Cells() = default;
};

struct Result {
  std::vector<Row> rows;
  std::int64_t affected = 0;
  bool empty() const { return rows.empty(); }
  // The first row; throws DbError when there is none. A temporary result hands its row over by value, so
  // `const auto& row = conn.query(...).one();` cannot dangle.
  const Row& one() const&;
  Row one() &&;
};

// The type of a column that insertRows fills: PostgreSQL must be told it for a list of values.
enum class SqlType { text, integer, real };

class Connection {
 public:
  virtual ~Connection() = default;
  virtual Result query(std::string_view sql, const Params& params = {}) = 0;
  // Hands each row to visit in turn. A back end that steps through its rows holds only one at a time, so a
  // read of the whole office costs no memory for its rows; the row is valid only during the call.
  virtual void each(std::string_view sql, const Params& params,
                    const std::function<void(const Row&)>& visit) {
    for (const auto& row : query(sql, params).rows) visit(row);
  }
  // each() for rows of large values: each row is handed over as soon as it has arrived, while the next are
  // still on their way, and may be taken apart (its bytes moved out). By default through each().
  virtual void stream(std::string_view sql, const Params& params, const std::function<void(Row&)>& visit);
  // each() without copies: visit reads only the cells it needs, as views.
  virtual void scan(std::string_view sql, const Params& params,
                    const std::function<void(const Cells&)>& visit);
  // Inserts rows in few statements. `into` is "table (column, ...)", `types` the type of each column, `cells`
  // the rows one after another, and `tail` what follows them (an ON CONFLICT clause, or nothing). By default
  // multi-row VALUES lists of 128, 64, ... rows: few texts, each within every engine's parameter limit.
  virtual void insertRows(std::string_view into, std::span<const SqlType> types, const Params& cells,
                          std::string_view tail = {});
  // Runs several statements without parameters (migrations).
  virtual void script(std::string_view sql) = 0;
  // Opens a transaction that will write (SQLite takes the write lock at once, so it never deadlocks late).
  virtual void begin() = 0;
  virtual void commit() = 0;
  virtual void rollback() = 0;
  // False when the connection is unusable and must not return to the pool.
  virtual bool healthy() const { return true; }
};

class Database {
 public:
  virtual ~Database() = default;
  virtual Dialect dialect() const = 0;

  // A pooled connection, returned to the pool when the lease ends.
  class Lease {
   public:
    Lease(Database& owner, std::unique_ptr<Connection> conn) : owner_{&owner}, conn_{std::move(conn)} {}
    Lease(Lease&&) = default;
    Lease& operator=(Lease&&) = delete;
    ~Lease() {
      if (conn_) owner_->release(std::move(conn_));
    }
    Connection& operator*() { return *conn_; }
    Connection* operator->() { return conn_.get(); }

   private:
    Database* owner_;
    std::unique_ptr<Connection> conn_;
  };

  virtual Lease acquire() = 0;
  // A connection for reads of a whole office. A back end may keep these apart from the pool, tuned for long
  // reads that the writers need not pay for.
  virtual Lease acquireBulk() { return acquire(); }

 protected:
  virtual void release(std::unique_ptr<Connection> conn) = 0;
};

// "sqlite:PATH" or a postgresql:// (or postgres://) URL. Applies pending migrations before returning.
std::unique_ptr<Database> openDatabase(const std::string& url, std::size_t poolSize = 8);

// Runs fn(conn) inside one transaction: commits when it returns, rolls back when it throws.
template <typename Fn>
auto transaction(Database& db, Fn&& fn) -> decltype(fn(std::declval<Connection&>())) {
  auto lease = db.acquire();
  lease->begin();
  try {
    if constexpr (std::is_void_v<decltype(fn(*lease))>) {
      fn(*lease);
      lease->commit();
    } else {
      auto result = fn(*lease);
      lease->commit();
      return result;
    }
  } catch (...) {
    try {
      lease->rollback();
    } catch (...) {
    }
    throw;
  }
}

// Runs fn(conn) on a connection for reads of a whole office, inside one read-only transaction: every
// statement of fn sees the office as it stood at the first, whatever is written meanwhile.
template <typename Fn>
auto bulkRead(Database& db, Fn&& fn) -> decltype(fn(std::declval<Connection&>())) {
  auto lease = db.acquireBulk();
  lease->script(db.dialect() == Dialect::postgres ? "BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY"
                                                  : "BEGIN");
  try {
    if constexpr (std::is_void_v<decltype(fn(*lease))>) {
      fn(*lease);
      lease->script("COMMIT");
    } else {
      auto result = fn(*lease);
      lease->script("COMMIT");
      return result;
    }
  } catch (...) {
    try {
      lease->script("ROLLBACK");
    } catch (...) {
    }
    throw;
  }
}

// Runs fn(conn) outside a transaction (single reads).
template <typename Fn>
auto read(Database& db, Fn&& fn) -> decltype(fn(std::declval<Connection&>())) {
  auto lease = db.acquire();
  return fn(*lease);
}

}  // namespace tarvo::store
