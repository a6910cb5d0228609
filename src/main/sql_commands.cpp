#include "main/sql_commands.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <list>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "main/json_text.hpp"

namespace tarvo {
using nlohmann::json;

namespace {

Error engine_error(sqlite3* db) { return fail(sqlite3_errmsg(db)); }

// The first statement of `sql`; null for a text without statements. Later statements are ignored.
Result<Statement> prepare_first(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) {
    return engine_error(db);
  }
  return Statement(raw);
}

// Prepared statements kept by SQL text, per connection, most recently used first. The page sends the same
// statements again and again (a pulled page's upserts, a screen's reads), and preparing a large upsert costs
// as much as running it. A connection's statements are let go of when it starts to close, so closing works
// as if there were no cache; the cache takes the connection's trace callback for that, which nothing else
// uses.
class StatementCache {
 public:
  static StatementCache& instance() {
    static StatementCache cache;
    return cache;
  }

  // The cached statement for `sql`, taken out of the cache for the caller's use; null when there is none.
  Statement take(sqlite3* db, const std::string& sql) {
    std::lock_guard lock(mutex_);
    auto found = connections_.find(db);
    if (found == connections_.end()) {
      // The engine calls this back as the connection starts to close, before it checks for statements.
      sqlite3_trace_v2(db, SQLITE_TRACE_CLOSE, &StatementCache::on_close, nullptr);
      connections_.emplace(db, Entries{});
      return nullptr;
    }
    auto& entries = found->second;
    auto hit = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.sql == sql; });
    if (hit == entries.end()) return nullptr;
    Statement statement = std::move(hit->statement);
    entries.erase(hit);
    return statement;
  }

  // Puts a statement back, reset and without its values, so it holds no lock and no copied text.
  void give_back(sqlite3* db, const std::string& sql, Statement statement) {
    sqlite3_reset(statement.get());
    sqlite3_clear_bindings(statement.get());
    Statement evicted;
    {
      std::lock_guard lock(mutex_);
      auto found = connections_.find(db);
      if (found == connections_.end()) return;
      auto& entries = found->second;
      entries.push_front(Entry{sql, std::move(statement)});
      if (entries.size() > kPerConnection) {
        evicted = std::move(entries.back().statement);
        entries.pop_back();
      }
    }
  }

 private:
  static constexpr std::size_t kPerConnection = 32;
  struct Entry {
    std::string sql;
    Statement statement;
  };
  using Entries = std::list<Entry>;

  static int on_close(unsigned, void*, void* db, void*) {
    Entries closing;
    {
      auto& cache = instance();
      std::lock_guard lock(cache.mutex_);
      auto found = cache.connections_.find(static_cast<sqlite3*>(db));
      if (found == cache.connections_.end()) return 0;
      closing = std::move(found->second);
      cache.connections_.erase(found);
    }
    return 0;  // `closing` finalizes the statements here, outside the cache's lock
  }

  std::mutex mutex_;
  std::unordered_map<sqlite3*, Entries> connections_;
};

// A statement for one command: from the cache when this text ran before, and back into it afterwards.
class CachedStatement {
 public:
  static Result<CachedStatement> prepare(sqlite3* db, const std::string& sql) {
    if (Statement cached = StatementCache::instance().take(db, sql)) {
      return CachedStatement(db, sql, std::move(cached));
    }
    auto prepared = prepare_first(db, sql);
    if (!prepared.ok()) return fail(prepared.error());
    return CachedStatement(db, sql, std::move(prepared.value()));
  }
  CachedStatement(CachedStatement&&) = default;
  CachedStatement& operator=(CachedStatement&&) = delete;
  ~CachedStatement() {
    if (statement_) StatementCache::instance().give_back(db_, sql_, std::move(statement_));
  }

  sqlite3_stmt* get() const { return statement_.get(); }

 private:
  CachedStatement(sqlite3* db, const std::string& sql, Statement statement)
      : db_(db), sql_(sql), statement_(std::move(statement)) {}

  sqlite3* db_;
  const std::string& sql_;
  Statement statement_;
};

int bind_value(sqlite3_stmt* statement, int index, const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return sqlite3_bind_null(statement, index);
    case json::value_t::boolean:
      return sqlite3_bind_int64(statement, index, value.get<bool>() ? 1 : 0);
    case json::value_t::number_integer:
      return sqlite3_bind_int64(statement, index, value.get<std::int64_t>());
    case json::value_t::number_unsigned: {
      const auto number = value.get<std::uint64_t>();
      if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return sqlite3_bind_int64(statement, index, static_cast<std::int64_t>(number));
      }
      return sqlite3_bind_double(statement, index, static_cast<double>(number));
    }
    case json::value_t::number_float:
      return sqlite3_bind_double(statement, index, value.get<double>());
    case json::value_t::string: {
      const auto& text = value.get_ref<const std::string&>();
      return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    default: {
      const std::string text = value.dump();
      return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
  }
}

Result<Done> bind_params(sqlite3* db, sqlite3_stmt* statement, const json& params) {
  const std::size_t needed =
      statement ? static_cast<std::size_t>(sqlite3_bind_parameter_count(statement)) : 0;
  if (params.size() != needed) {
    const std::size_t given = std::min(params.size(), needed + 1);
    return fail("Wrong number of parameters passed to query. Got " + std::to_string(given) + ", needed " +
                std::to_string(needed));
  }
  for (std::size_t i = 0; i < needed; ++i) {
    if (bind_value(statement, static_cast<int>(i + 1), params[i]) != SQLITE_OK) return engine_error(db);
  }
  return Done{};
}

void append_column(std::string& out, sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
      append_json_integer(out, sqlite3_column_int64(statement, column));
      return;
    case SQLITE_FLOAT:
      append_json_real(out, sqlite3_column_double(statement, column));
      return;
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      append_json_string(out, {text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))});
      return;
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
      const int size = sqlite3_column_bytes(statement, column);
      out += '[';
      for (int i = 0; i < size; ++i) {
        if (i > 0) out += ',';
        append_json_integer(out, bytes[i]);
      }
      out += ']';
      return;
    }
    default:
      out += "null";
  }
}

// Which columns a row object shows, in member order: names sorted byte-wise and, of equal names, the later
// column. Each comes with its member name already written as `"name":`.
struct RowLayout {
  std::vector<int> columns;
  std::vector<std::string> keys;
};

RowLayout row_layout(sqlite3_stmt* statement) {
  const int count = sqlite3_column_count(statement);
  std::vector<std::pair<std::string_view, int>> named;
  for (int i = 0; i < count; ++i) {
    const char* name = sqlite3_column_name(statement, i);
    named.emplace_back(name ? name : "", i);
  }
  std::stable_sort(named.begin(), named.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  RowLayout layout;
  for (std::size_t i = 0; i < named.size(); ++i) {
    if (i + 1 < named.size() && named[i + 1].first == named[i].first) continue;
    std::string key;
    append_json_string(key, named[i].first);
    layout.keys.push_back(key + ':');
    layout.columns.push_back(named[i].second);
  }
  return layout;
}

void append_row(std::string& out, sqlite3_stmt* statement, const RowLayout& layout) {
  out += '{';
  for (std::size_t i = 0; i < layout.columns.size(); ++i) {
    if (i > 0) out += ',';
    out += layout.keys[i];
    append_column(out, statement, layout.columns[i]);
  }
  out += '}';
}

// The rows are written as JSON text while stepping: large reads never exist as objects in between.
Result<std::string> select_rows(sqlite3* db, const std::string& sql, const json& params) {
  auto statement = CachedStatement::prepare(db, sql);
  if (!statement.ok()) return fail(statement.error());
  sqlite3_stmt* stmt = statement.value().get();
  if (auto bound = bind_params(db, stmt, params); !bound.ok()) return fail(bound.error());
  std::string rows = "[";
  if (!stmt) return rows + ']';
  // Read after the first step: a kept statement is compiled again there if the schema changed since.
  std::optional<RowLayout> layout;
  for (;;) {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) return rows + ']';
    if (rc != SQLITE_ROW) return engine_error(db);
    if (layout) {
      rows += ',';
    } else {
      layout = row_layout(stmt);
    }
    append_row(rows, stmt, *layout);
  }
}

Result<std::int64_t> execute_one(sqlite3* db, const std::string& sql, const json& params) {
  auto statement = CachedStatement::prepare(db, sql);
  if (!statement.ok()) return fail(statement.error());
  sqlite3_stmt* stmt = statement.value().get();
  if (auto bound = bind_params(db, stmt, params); !bound.ok()) return fail(bound.error());
  const auto total_before = sqlite3_total_changes64(db);
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) return fail("Execute returned results - did you mean to call query?");
  if (rc != SQLITE_DONE) return engine_error(db);
  // The engine's per-statement counter keeps the figure of the last data change; a statement that changed
  // nothing at all (DDL, a no-op update) must not report that older figure.
  if (sqlite3_total_changes64(db) == total_before) return 0;
  return sqlite3_changes64(db);
}

Result<std::int64_t> execute_batch(sqlite3* db, const std::string& sql) {
  const auto before = sqlite3_total_changes64(db);
  const char* next = sql.data();
  const char* const end = sql.data() + sql.size();
  while (next < end) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, next, static_cast<int>(end - next), &raw, &next) != SQLITE_OK) {
      return engine_error(db);
    }
    if (!raw) continue;
    Statement statement(raw);
    const int rc = sqlite3_step(raw);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return engine_error(db);
  }
  return std::max<std::int64_t>(0, sqlite3_total_changes64(db) - before);
}

}  // namespace

Result<std::string> db_select(DbState& db, const std::string& sql, const json& params) {
  return db.use<std::string>([&](sqlite3* connection) { return select_rows(connection, sql, params); });
}

Result<std::int64_t> db_execute(DbState& db, const std::string& sql, const json& params) {
  return db.use<std::int64_t>([&](sqlite3* connection) {
    return params.empty() ? execute_batch(connection, sql) : execute_one(connection, sql, params);
  });
}

}  // namespace tarvo
