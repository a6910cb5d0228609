#pragma once
// Typed tables of synchronised records. A record travels as a JSON object with camelCase members; its table
// has one typed column per member, plus `tenant_id`, `id` and `version` (unique per tenant, the sync feed's
// order). Every statement here is bounded by the tenant.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/db.hpp"

namespace tarvo::store {

using nlohmann::json;

// How a member is stored and how it travels: flags as 0/1 in the table and booleans in records, JSON members
// as text in the table and as arrays or objects in records, instants as ISO 8601 UTC text.
enum class Kind { text, integer, real, flag, json, instant };

struct Column {
  std::string_view wire;  // member name in records; a column no record carries (a search key) has none
  std::string_view sql;
  Kind kind = Kind::text;
  bool required = false;  // NOT NULL: a record without it is one no device could store
  // Computes a column that records do not carry from the record (search and sort keys).
  Value (*derive)(const json& record) = nullptr;
  // A three-character-piece index serves substring searches of this column (`<table>_words` on SQLite).
  bool wordIndexed = false;
};

class Table {
 public:
  Table(std::string_view name, std::vector<Column> columns);

  std::string_view name() const { return name_; }
  std::span<const Column> columns() const { return columns_; }
  const Column* column(std::string_view wire) const;

  // The record of a row read with `selectList()`.
  json toRecord(const Row& row) const;
  // The SQL value of a record member, or nullopt when the member's value does not fit its kind.
  static std::optional<Value> toValue(const Column& column, const json& value);

  const std::string& selectList() const { return selectList_; }
  std::size_t selectedColumns() const { return selected_; }
  // Inserts or replaces rows of appendRow's cells.
  void upsert(Connection& conn, const Params& cells) const;

 private:
  std::string name_;
  std::vector<Column> columns_;
  std::string selectList_;
  std::size_t selected_ = 0;
  std::string insertInto_, upsertTail_;
  std::vector<SqlType> types_;
};

// One condition of a list; column names come from code, never from a request.
struct Clause {
  // contains: the column holds values[0] as a substring; containsEither: that, or `orColumn` holds values[1];
  // listHas: the column's JSON list holds the text values[0].
  enum class Op {
    equals,
    notEquals,
    isNull,
    notNull,
    oneOf,
    atLeast,
    atMost,
    contains,
    containsEither,
    listHas
  };
  Op op;
  std::string column;
  std::vector<Value> values;
  std::string orColumn = {};
};

struct ListQuery {
  std::vector<Clause> where;
  std::vector<std::string> orderBy;  // "column" or "column DESC"
  std::int64_t limit = 50;
  std::int64_t offset = 0;
  // Page `page` (from 1) of `size` rows.
  void setPage(std::int64_t page, std::int64_t size) {
    limit = size;
    offset = (page - 1) * size;
  }
};

struct ListPage {
  std::vector<json> items;
  std::int64_t total = 0;
};

std::optional<json> findRecord(Connection& conn, const Table& table, const std::string& tenantId,
                               const std::string& id);
// Records of these ids (missing ones left out), in no particular order.
std::vector<json> findRecords(Connection& conn, const Table& table, const std::string& tenantId,
                              std::span<const std::string> ids);
// Inserts or replaces the record under `version`. Throws UniqueViolation when a constraint of the table
// refuses it, DbError when a member does not fit its column.
void writeRecord(Connection& conn, const Table& table, const std::string& tenantId, const json& record,
                 std::int64_t version);
// Inserts or replaces records, each under its own `version` member, in few statements. No two may share an
// id.
void writeRecords(Connection& conn, const Table& table, const std::string& tenantId,
                  std::span<const json* const> records);
// The live records (deletedAt null) holding any of these values of a derived column: value → id.
std::map<std::string, std::string> liveHolders(Connection& conn, const Table& table,
                                               const std::string& tenantId, std::string_view column,
                                               std::span<const std::string> values);
ListPage listRecords(Connection& conn, Dialect dialect, const Table& table, const std::string& tenantId,
                     const ListQuery& query);

// A page of the tenant's feed across tables: records with version > since in version order, at most `limit`.
struct FeedEntry {
  const Table* table;
  json record;
};
std::vector<FeedEntry> readFeed(Connection& conn, std::span<const Table* const> tables,
                                const std::string& tenantId, std::int64_t since, std::int64_t limit);

}  // namespace tarvo::store
