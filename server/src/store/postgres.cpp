#include <libpq-fe.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <unordered_map>

#include "store/backends.hpp"
#include "store/pool.hpp"

namespace tarvo::store {
namespace {

// ?N becomes $N; the server's statements never hold a '?' inside a literal.
std::string toPostgres(std::string_view sql) {
  std::string out;
  out.reserve(sql.size());
  for (std::size_t i = 0; i < sql.size(); ++i) {
    if (sql[i] == '?' && i + 1 < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i + 1])))
      out += '$';
    else
      out += sql[i];
  }
  return out;
}

std::string textOf(const Value& v) {
  if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  if (auto d = std::get_if<double>(&v)) {
    char buf[32];
    auto n = std::snprintf(buf, sizeof buf, "%.17g", *d);
    return std::string(buf, static_cast<std::size_t>(n));
  }
  if (auto s = std::get_if<std::string>(&v)) return *s;
  return {};
}

const char* arrayType(SqlType type) {
  switch (type) {
    case SqlType::integer:
      return "bigint[]";
    case SqlType::real:
      return "float8[]";
    case SqlType::text:
      break;
  }
  return "text[]";
}

// Adds a value to the text form of an array ("{...}"): quoted, so that every text reads back as it was sent,
// and NULL unquoted for the null value.
void appendArrayElement(std::string& list, const Value& value) {
  if (list.size() > 1) list += ',';
  if (std::holds_alternative<std::nullptr_t>(value)) {
    list += "NULL";
    return;
  }
  list += '"';
  for (char c : textOf(value)) {
    if (c == '"' || c == '\\') list += '\\';
    list += c;
  }
  list += '"';
}

// Parameters as libpq takes them: text for everything but bytes, which go in binary form as they are (the
// text form of BYTEA would double them). `values` points into `texts` and into the caller's parameters, so
// neither may move while it is in use.
struct Parameters {
  explicit Parameters(const Params& params) {
    texts.reserve(params.size());  // never reallocated below
    for (const auto& p : params) {
      const auto* bytes = std::get_if<Bytes>(&p);
      texts.push_back(bytes ? std::string{} : textOf(p));
      const std::string& sent = bytes ? bytes->data : texts.back();
      values.push_back(std::holds_alternative<std::nullptr_t>(p) ? nullptr : sent.c_str());
      lengths.push_back(static_cast<int>(sent.size()));
      formats.push_back(bytes ? 1 : 0);
    }
  }
  std::vector<std::string> texts;
  std::vector<const char*> values;
  std::vector<int> lengths;
  std::vector<int> formats;
  Parameters(const Parameters&) = delete;
  Parameters& operator=(const Parameters&) = delete;
};

// A BYTEA column arrives as it is when its statement asked for binary results, else in PostgreSQL's hex text
// form.
constexpr Oid kByteaOid = 17;

Value cell(PGresult* res, int r, int c) {
  if (PQgetisnull(res, r, c)) return nullptr;
  const char* value = PQgetvalue(res, r, c);
  const auto length = static_cast<std::size_t>(PQgetlength(res, r, c));
  if (PQftype(res, c) != kByteaOid) return std::string{value, length};
  if (PQfformat(res, c) == 1) return Bytes{std::string{value, length}};
  std::size_t size = 0;
  std::unique_ptr<unsigned char, decltype(&PQfreemem)> raw{
      PQunescapeBytea(reinterpret_cast<const unsigned char*>(value), &size), &PQfreemem};
  if (!raw) throw DbError("PostgreSQL: cannot read a binary column");
  return Bytes{std::string{reinterpret_cast<const char*>(raw.get()), size}};
}

// One row of a result, read in place. Every value but BYTEA arrives as text, numbers included.
class ResultCells final : public Cells {
 public:
  ResultCells(PGresult* res, int row) : res_{res}, row_{row} {}
  bool isNull(std::size_t col) const override { return PQgetisnull(res_, row_, at(col)); }
  std::string_view text(std::size_t col) const override {
    return {PQgetvalue(res_, row_, at(col)), static_cast<std::size_t>(PQgetlength(res_, row_, at(col)))};
  }
  double real(std::size_t col) const override {
    if (isNull(col)) return 0;  // as SQLite answers
    const auto digits = text(col);
    double value = 0;
    if (std::from_chars(digits.data(), digits.data() + digits.size(), value).ec != std::errc{})
      throw DbError("PostgreSQL: a column is not a number");
    return value;
  }

 private:
  static int at(std::size_t col) { return static_cast<int>(col); }
  PGresult* res_;
  int row_;
};

using RowCounts = std::map<std::string, std::int64_t, std::less<>>;

// Keeps the planner's statistics in step with bulk writes. An office's first sync writes thousands of rows
// into tables whose statistics say the office has none; plans made on that picture read the whole office for
// every lookup until autovacuum's next round, a minute or more later. A table that has taken as many rows as
// it held at its last count (and at least a thousand) is counted again at once, on a connection of its own:
// estimates off by less than that still choose the same plans.
class StatisticsKeeper {
 public:
  static constexpr std::int64_t kFewestRows = 1000;

  explicit StatisticsKeeper(std::function<std::unique_ptr<Connection>()> connect)
      : connect_{std::move(connect)}, thread_{[this](std::stop_token stop) { run(stop); }} {}

  void written(const RowCounts& rows) {
    {
      std::lock_guard lock{mutex_};
      for (const auto& [table, count] : rows) tables_[table].written += count;
    }
    wake_.notify_one();
  }

 private:
  struct Counts {
    std::int64_t written = 0;  // since the table was last counted
    std::int64_t needed = kFewestRows;
  };

  void run(std::stop_token stop) {
    std::unique_ptr<Connection> conn;
    while (true) {
      std::map<std::string, std::int64_t> due;
      {
        std::unique_lock lock{mutex_};
        if (!wake_.wait(lock, stop, [&] { return std::ranges::any_of(tables_, isDue); })) return;
        for (const auto& entry : tables_)
          if (isDue(entry)) due.emplace(entry.first, entry.second.written);
      }
      try {
        if (!conn) conn = connect_();
        for (const auto& [table, written] : due) {
          const auto known = static_cast<std::int64_t>(
              conn->query("SELECT reltuples FROM pg_class WHERE oid = to_regclass(?1)", {table})
                  .one()
                  .real(0));
          const bool stale = written >= known;
          if (stale) conn->script("ANALYZE " + table);  // names come from code, not requests
          std::lock_guard lock{mutex_};
          Counts& counts = tables_[table];
          if (stale) {
            counts.written -= written;
            counts.needed = std::max(kFewestRows, known + written);
          } else {
            counts.needed = std::max(kFewestRows, known);
          }
        }
      } catch (const std::exception& e) {
        spdlog::warn("PostgreSQL statistics: {}", e.what());
        conn.reset();
        std::unique_lock lock{mutex_};
        wake_.wait_for(lock, stop, std::chrono::seconds(10), [] { return false; });
      }
    }
  }

  static bool isDue(const std::pair<const std::string, Counts>& entry) {
    return entry.second.written >= entry.second.needed;
  }

  std::function<std::unique_ptr<Connection>()> connect_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::map<std::string, Counts, std::less<>> tables_;
  std::jthread thread_;  // last: stopped and joined before the rest goes
};

class PgConnection final : public Connection {
 public:
  // `statistics` hears of the rows this connection writes, once they are committed; none for its own.
  PgConnection(const std::string& url, StatisticsKeeper* statistics)
      : conn_{PQconnectdb(url.c_str())}, statistics_{statistics} {
    if (!conn_ || PQstatus(conn_.get()) != CONNECTION_OK)
      throw DbError("cannot connect to PostgreSQL: " +
                    std::string{conn_ ? PQerrorMessage(conn_.get()) : "no memory"});
    // Statements stay prepared but are planned for their values each time: one plan cannot fit both an
    // office of ten records and one of a hundred thousand, and only a plan made for its values hashes a long
    // IN list instead of comparing every row with every item.
    script("SET client_min_messages = warning; SET plan_cache_mode = force_custom_plan");
  }

  Result query(std::string_view sql, const Params& params) override {
    Parameters sent{params};
    ResultPtr res = execute(sql, sent);
    check(res.get());
    Result result;
    const int rows = PQntuples(res.get());
    const int cols = PQnfields(res.get());
    result.rows.reserve(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
      std::vector<Value> cells;
      cells.reserve(static_cast<std::size_t>(cols));
      for (int c = 0; c < cols; ++c) cells.push_back(cell(res.get(), r, c));
      result.rows.emplace_back(std::move(cells));
    }
    const char* tuples = PQcmdTuples(res.get());
    result.affected = tuples && *tuples ? std::atoll(tuples) : 0;
    return result;
  }

  // One row refilled in place: text cells keep their buffers, so a long read allocates little.
  void each(std::string_view sql, const Params& params,
            const std::function<void(const Row&)>& visit) override {
    Parameters sent{params};
    ResultPtr res = execute(sql, sent);
    check(res.get());
    const int rows = PQntuples(res.get());
    const auto cols = static_cast<std::size_t>(PQnfields(res.get()));
    Row row;
    auto& cells = row.cells();
    cells.resize(cols);
    for (int r = 0; r < rows; ++r) {
      for (std::size_t c = 0; c < cols; ++c) {
        const int at = static_cast<int>(c);
        auto* text = std::get_if<std::string>(&cells[c]);
        if (PQftype(res.get(), at) == kByteaOid || PQgetisnull(res.get(), r, at) || !text) {
          cells[c] = cell(res.get(), r, at);
          continue;
        }
        text->assign(PQgetvalue(res.get(), r, at), static_cast<std::size_t>(PQgetlength(res.get(), r, at)));
      }
      visit(row);
    }
  }

  // One statement for any number of rows: each column travels as one array, so the text and its plan are
  // the same whatever the count, and PostgreSQL plans a parameter per column instead of one per cell.
  void insertRows(std::string_view into, std::span<const SqlType> types, const Params& cells,
                  std::string_view tail) override {
    const std::size_t width = types.size();
    if (width == 0 || cells.empty()) return;
    if (std::ranges::any_of(cells, [](const Value& v) { return std::holds_alternative<Bytes>(v); }))
      return Connection::insertRows(into, types, cells, tail);
    std::string sql = "INSERT INTO ";
    sql.append(into).append(" SELECT * FROM unnest(");
    Params arrays;
    arrays.reserve(width);
    for (std::size_t c = 0; c < width; ++c) {
      sql += c ? ", ?" : "?";
      sql += std::to_string(c + 1) + "::" + arrayType(types[c]);
      std::string list = "{";
      for (std::size_t at = c; at < cells.size(); at += width) appendArrayElement(list, cells[at]);
      arrays.push_back(list += '}');
    }
    sql.append(") ").append(tail);
    query(sql, arrays);
    if (statistics_) written_[std::string{into.substr(0, into.find(' '))}] += cells.size() / width;
    if (PQtransactionStatus(conn_.get()) == PQTRANS_IDLE) handOverWritten();
  }

  // Row by row as PostgreSQL sends them (libpq otherwise holds the whole result before giving any of it).
  // Every result is read to its end even after visit threw, so that the connection stays usable.
  void stream(std::string_view sql, const Params& params, const std::function<void(Row&)>& visit) override {
    Parameters sent{params};
    const int count = static_cast<int>(sent.values.size());
    const Prepared* found = prepare(sql, count);
    const int queued =
        found ? PQsendQueryPrepared(conn_.get(), found->name.c_str(), count, sent.values.data(),
                                    sent.lengths.data(), sent.formats.data(), found->binaryResults)
              : PQsendQueryParams(conn_.get(), toPostgres(sql).c_str(), count, nullptr, sent.values.data(),
                                  sent.lengths.data(), sent.formats.data(), 0);
    if (!queued) throw DbError("PostgreSQL: " + std::string{PQerrorMessage(conn_.get())});
    PQsetSingleRowMode(conn_.get());
    Row row;
    std::exception_ptr failed;
    while (ResultPtr res{PQgetResult(conn_.get())}) {
      if (failed) continue;
      try {
        if (PQresultStatus(res.get()) != PGRES_SINGLE_TUPLE) {
          check(res.get());
          continue;
        }
        auto& cells = row.cells();
        cells.resize(static_cast<std::size_t>(PQnfields(res.get())));
        for (std::size_t c = 0; c < cells.size(); ++c) cells[c] = cell(res.get(), 0, static_cast<int>(c));
        visit(row);
      } catch (...) {
        failed = std::current_exception();
      }
    }
    if (failed) std::rethrow_exception(failed);
  }

  void scan(std::string_view sql, const Params& params,
            const std::function<void(const Cells&)>& visit) override {
    Parameters sent{params};
    ResultPtr res = execute(sql, sent);
    check(res.get());
    for (int r = 0, rows = PQntuples(res.get()); r < rows; ++r) visit(ResultCells{res.get(), r});
  }

  void script(std::string_view sql) override {
    ResultPtr res{PQexec(conn_.get(), std::string{sql}.c_str())};
    check(res.get());
  }

  void begin() override { script("BEGIN"); }
  void commit() override {
    script("COMMIT");
    handOverWritten();
  }
  void rollback() override {
    written_.clear();
    if (PQtransactionStatus(conn_.get()) != PQTRANS_IDLE) script("ROLLBACK");
  }
  bool healthy() const override {
    return PQstatus(conn_.get()) == CONNECTION_OK && PQtransactionStatus(conn_.get()) == PQTRANS_IDLE;
  }

 private:
  struct ConnCloser {
    void operator()(PGconn* c) const { PQfinish(c); }
  };
  struct ResultCloser {
    void operator()(PGresult* r) const { PQclear(r); }
  };
  using ResultPtr = std::unique_ptr<PGresult, ResultCloser>;

  // The server's statements are a fixed set of texts, so each is parsed and planned once per connection.
  // Texts built per call (lists of varying length) could grow the set without end: past the limit they run
  // unprepared.
  static constexpr std::size_t kMaxPrepared = 512;

  struct Prepared {
    std::string name;
    bool binaryResults;  // every column it returns is BYTEA, so none needs the text form
  };

  ResultPtr execute(std::string_view sql, const Parameters& p) {
    const int count = static_cast<int>(p.values.size());
    if (const Prepared* found = prepare(sql, count))
      return ResultPtr{PQexecPrepared(conn_.get(), found->name.c_str(), count, p.values.data(),
                                      p.lengths.data(), p.formats.data(), found->binaryResults)};
    return ResultPtr{PQexecParams(conn_.get(), toPostgres(sql).c_str(), count, nullptr, p.values.data(),
                                  p.lengths.data(), p.formats.data(), 0)};
  }

  // The statement prepared on this connection, preparing it on first use; nullptr past the limit.
  const Prepared* prepare(std::string_view sql, int count) {
    auto found = prepared_.find(std::string{sql});
    if (found == prepared_.end() && prepared_.size() < kMaxPrepared) {
      std::string name = std::to_string(prepared_.size());
      name.insert(0, 1, 's');
      ResultPtr made{PQprepare(conn_.get(), name.c_str(), toPostgres(sql).c_str(), count, nullptr)};
      // A failed preparation (inside an aborted transaction, say) is reported by the unprepared run.
      if (made && PQresultStatus(made.get()) == PGRES_COMMAND_OK)
        found = prepared_.emplace(std::string{sql}, Prepared{name, onlyBytes(name)}).first;
    }
    return found == prepared_.end() ? nullptr : &found->second;
  }

  // Whether a prepared statement returns BYTEA columns only; false when it cannot tell.
  bool onlyBytes(const std::string& name) {
    ResultPtr described{PQdescribePrepared(conn_.get(), name.c_str())};
    if (!described || PQresultStatus(described.get()) != PGRES_COMMAND_OK) return false;
    const int cols = PQnfields(described.get());
    for (int c = 0; c < cols; ++c)
      if (PQftype(described.get(), c) != kByteaOid) return false;
    return cols > 0;
  }

  void check(PGresult* res) {
    auto status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
    std::string message =
        "PostgreSQL: " + std::string{res ? PQresultErrorMessage(res) : PQerrorMessage(conn_.get())};
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    if (state && std::strcmp(state, "23505") == 0) throw UniqueViolation(message);
    throw DbError(message);
  }

  void handOverWritten() {
    if (statistics_ && !written_.empty()) statistics_->written(written_);
    written_.clear();
  }

  std::unique_ptr<PGconn, ConnCloser> conn_;
  std::unordered_map<std::string, Prepared> prepared_;  // by statement text
  StatisticsKeeper* statistics_;
  RowCounts written_;  // rows by table in the open transaction
};

class PgDatabase final : public PooledDatabase {
 public:
  PgDatabase(const std::string& url, std::size_t poolSize)
      : PooledDatabase(Dialect::postgres, poolSize,
                       [this, url] { return std::make_unique<PgConnection>(url, &statistics_); }),
        statistics_{[url] { return std::make_unique<PgConnection>(url, nullptr); }} {}

 private:
  StatisticsKeeper statistics_;
};

}  // namespace

std::unique_ptr<Database> openPostgres(const std::string& url, std::size_t poolSize) {
  auto db = std::make_unique<PgDatabase>(url, poolSize);
  db->acquire();
  return db;
}

}  // namespace tarvo::store
