#include "main/sql_commands.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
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
  auto statement = prepare_first(db, sql);
  if (!statement.ok()) return fail(statement.error());
  sqlite3_stmt* stmt = statement.value().get();
  if (auto bound = bind_params(db, stmt, params); !bound.ok()) return fail(bound.error());
  std::string rows = "[";
  if (!stmt) return rows + ']';
  const RowLayout layout = row_layout(stmt);
  for (bool first = true;; first = false) {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) return rows + ']';
    if (rc != SQLITE_ROW) return engine_error(db);
    if (!first) rows += ',';
    append_row(rows, stmt, layout);
  }
}

Result<std::int64_t> execute_one(sqlite3* db, const std::string& sql, const json& params) {
  auto statement = prepare_first(db, sql);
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
