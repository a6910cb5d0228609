/*
 * Turns JSON records into table rows and back, and builds the SQL that finds, writes, lists and
 * feeds them within one tenant. A Table prepares its select list and upsert text from its columns
 * once; toRecord then reads cells in the select order and appendRow fills them in the insert
 * order, so both must stay in step with the constructor. Values travel as numbered parameters,
 * with the tenant as ?1 in the reads, while table and column names are spliced into the text.
 */
#include "store/records.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>

namespace tarvo::store {
namespace {

// Columns every record table starts with.
constexpr std::string_view kHeader = "id, tenant_id, version";
constexpr std::size_t kHeaderColumns = 3;

// A LIKE pattern that matches `text` anywhere, with LIKE's own characters escaped.
std::string likeAnywhere(const std::string& text) {
  // The text 5_% becomes %5\_\%%: the outer signs match anything, the escaped ones only
  // themselves. This relies on backslash being LIKE's default escape, as in PostgreSQL; SQLite has
  // no default one.
  std::string out = "%";
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out += '%';
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): "né" is three bytes but
// counts as 2. A byte count would let words too short for the word index pass as long enough.
std::size_t codePoints(const std::string& text) {
  return static_cast<std::size_t>(
      std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string placeholder(std::size_t n) {
  std::string text = "?";
  return text += std::to_string(n);
}

// The column named, or null for the header columns.
const Column* checkColumn(const Table& table, std::string_view name) {
  // Header names are accepted but have no Column, so callers must test the result before using it.
  // An unknown name throws, which is what keeps a misspelt one out of the SQL text.
  if (name == "id" || name == "version") return nullptr;
  for (const auto& c : table.columns())
    if (c.sql == name) return &c;
  throw std::logic_error("no column " + std::string{name} + " in table " + std::string{table.name()});
}

json cellValue(const Column& column, const Row& row, std::size_t at) {
  if (row.isNull(at)) return nullptr;
  switch (column.kind) {
    case Kind::integer:
      return row.integer(at);
    case Kind::real:
      return row.real(at);
    case Kind::flag:
      return row.integer(at) != 0;
    case Kind::json: {
      // Parses without exceptions: text that is not valid JSON is handed out as a plain string
      // instead of failing the whole record.
      json parsed = json::parse(row.text(at), nullptr, false);
      return parsed.is_discarded() ? json(row.text(at)) : parsed;
    }
    case Kind::text:
    case Kind::instant:
      break;
  }
  return row.text(at);
}

}  // namespace

namespace {

SqlType sqlType(Kind kind) {
  switch (kind) {
    case Kind::integer:
    case Kind::flag:
      return SqlType::integer;
    case Kind::real:
      return SqlType::real;
    case Kind::text:
    case Kind::json:
    case Kind::instant:
      break;
  }
  return SqlType::text;
}

}  // namespace

// types_ gains one entry per column in the order of insertInto_, because insertRows cuts the flat
// list of cells into rows by the number of types. A column without a wire name is written but not
// selected: with a (named) and b (unnamed), the insert lists id, tenant_id, version, a, b and the
// select stops at a.
Table::Table(std::string_view name, std::vector<Column> columns)
    : name_{name}, columns_{std::move(columns)}, types_{SqlType::text, SqlType::text, SqlType::integer} {
  selectList_ = std::string{kHeader};
  selected_ = kHeaderColumns;
  insertInto_ = name_ + " (" + std::string{kHeader};
  // The conflict key itself is not updated; all other columns are overwritten without comparing
  // versions, so the row written last stands whatever version it carries.
  upsertTail_ = "ON CONFLICT (tenant_id, id) DO UPDATE SET version = excluded.version";
  for (const auto& c : columns_) {
    if (!c.wire.empty()) {
      selectList_ += ", " + std::string{c.sql};
      ++selected_;
    }
    insertInto_ += ", " + std::string{c.sql};
    upsertTail_ += ", " + std::string{c.sql} + " = excluded." + std::string{c.sql};
    types_.push_back(c.derive ? SqlType::text : sqlType(c.kind));
  }
  insertInto_ += ")";
}

void Table::upsert(Connection& conn, const Params& cells) const {
  conn.insertRows(insertInto_, types_, cells, upsertTail_);
}

const Column* Table::column(std::string_view wire) const {
  for (const auto& c : columns_)
    if (!c.wire.empty() && c.wire == wire) return &c;
  return nullptr;
}

json Table::toRecord(const Row& row) const {
  json record = json::object();
  record["id"] = row.text(0);
  record["tenantId"] = row.text(1);
  record["version"] = row.integer(2);
  // Moves on only for columns with a wire name, as the select list holds no others; stepping for
  // every column would shift each value after an unselected one.
  std::size_t at = kHeaderColumns;
  for (const auto& c : columns_)
    if (!c.wire.empty()) record[std::string{c.wire}] = cellValue(c, row, at++);
  return record;
}

// An empty optional means that the JSON does not fit the column, while a JSON null fits every kind
// and gives the null value. Callers must keep the two apart.
std::optional<Value> Table::toValue(const Column& column, const json& value) {
  if (value.is_null()) return Value{nullptr};
  switch (column.kind) {
    case Kind::text:
    case Kind::instant:
      if (value.is_string()) return Value{value.get<std::string>()};
      return std::nullopt;
    case Kind::integer:
      if (value.is_number_integer()) return Value{value.get<std::int64_t>()};
      // A whole float is accepted: 3.0 is stored as 3, 3.5 is refused. The bound lies just under
      // 2^53 (about 9.007e15), up to which a double holds every integer exactly, and it keeps
      // infinity and huge values away from the cast.
      if (value.is_number_float() && std::nearbyint(value.get<double>()) == value.get<double>() &&
          std::abs(value.get<double>()) < 9e15)
        return Value{static_cast<std::int64_t>(value.get<double>())};
      return std::nullopt;
    case Kind::real:
      if (value.is_number() && std::isfinite(value.get<double>())) return Value{value.get<double>()};
      return std::nullopt;
    case Kind::flag:
      if (value.is_boolean()) return Value{std::int64_t{value.get<bool>()}};
      // The numbers 0 and 1 pass as flags too, but cellValue gives them back as false and true.
      if (value.is_number_integer() && (value == 0 || value == 1)) return Value{value.get<std::int64_t>()};
      return std::nullopt;
    case Kind::json:
      if (value.is_array() || value.is_object()) return Value{value.dump()};
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<json> findRecord(Connection& conn, const Table& table, const std::string& tenantId,
                               const std::string& id) {
  // There is no test of deleted_at, so a row that has it set is found as well, unlike in
  // liveHolders.
  auto rows = conn.query("SELECT " + table.selectList() + " FROM " + std::string{table.name()} +
                             " WHERE tenant_id = ?1 AND id = ?2",
                         {tenantId, id});
  if (rows.empty()) return std::nullopt;
  return table.toRecord(rows.one());
}

namespace {

// Runs `sql`, which ends in "IN (", over `keys` in chunks, each padded to a power of two by repeating its
// last key: a handful of statement texts then serves every size, each prepared once per connection, and a
// chunk stays within every engine's parameter limit.
void eachInChunks(Connection& conn, const std::string& sql, const std::string& tenantId,
                  std::span<const std::string> keys, const std::function<void(const Row&)>& visit) {
  constexpr std::size_t kChunk = 512;
  for (std::size_t start = 0; start < keys.size(); start += kChunk) {
    const std::size_t count = std::min(kChunk, keys.size() - start);
    // Five keys give padded = 8: placeholders ?2 to ?9 follow the tenant's ?1, and the last three
    // repeat the fifth key. 600 keys run as a chunk of 512 and one of 88 padded to 128. No keys
    // means no query.
    std::size_t padded = 1;
    while (padded < count) padded *= 2;
    std::string text = sql;
    Params params{tenantId};
    params.reserve(padded + 1);
    for (std::size_t i = 0; i < padded; ++i) {
      if (i) text += ", ";
      text += placeholder(i + 2);
      params.push_back(keys[start + std::min(i, count - 1)]);
    }
    conn.each(text + ")", params, visit);
  }
}

// Adds one row's cells in the order of insertInto_. The tenant comes from the argument, not from
// the record's own tenantId, so a record cannot place itself under another tenant.
void appendRow(const Table& table, const std::string& tenantId, const json& record, std::int64_t version,
               Params& params) {
  params.push_back(record.at("id").get<std::string>());
  params.push_back(tenantId);
  params.push_back(version);
  for (const auto& c : table.columns()) {
    if (c.derive) {
      params.push_back(c.derive(record));
      continue;
    }
    const auto member = record.find(std::string{c.wire});
    // A missing member is stored as NULL just like an explicit null, so writing a partial record
    // over a stored one clears the columns it leaves out.
    auto value = member == record.end() ? std::optional<Value>{nullptr} : Table::toValue(c, *member);
    if (!value) throw DbError("member " + std::string{c.wire} + " does not fit its column");
    params.push_back(std::move(*value));
  }
}

}  // namespace

// Records come in the order the database gives them, not in that of ids, and unknown ids are
// simply absent. The set also catches an id given twice far enough apart to fall into two chunks,
// which would otherwise be returned twice.
std::vector<json> findRecords(Connection& conn, const Table& table, const std::string& tenantId,
                              std::span<const std::string> ids) {
  std::vector<json> out;
  std::set<std::string> seen;  // padding repeats a key
  eachInChunks(conn,
               "SELECT " + table.selectList() + " FROM " + std::string{table.name()} +
                   " WHERE tenant_id = ?1 AND id IN (",
               tenantId, ids, [&](const Row& row) {
                 if (seen.insert(row.text(0)).second) out.push_back(table.toRecord(row));
               });
  return out;
}

// Maps each value found to the id of the row that holds it; values nobody holds get no entry. If
// several rows share a value, the first to arrive stays, as emplace does not overwrite.
std::map<std::string, std::string> liveHolders(Connection& conn, const Table& table,
                                               const std::string& tenantId, std::string_view column,
                                               std::span<const std::string> values) {
  // Called only for its throw, since the name goes into the SQL text below.
  checkColumn(table, column);
  std::map<std::string, std::string> out;
  eachInChunks(conn,
               "SELECT " + std::string{column} + ", id FROM " + std::string{table.name()} +
                   " WHERE tenant_id = ?1 AND deleted_at IS NULL AND " + std::string{column} + " IN (",
               tenantId, values, [&](const Row& row) { out.emplace(row.text(0), row.text(1)); });
  return out;
}

// Stores the version passed in, whatever the record itself says; writeRecords takes each record's
// own.
void writeRecord(Connection& conn, const Table& table, const std::string& tenantId, const json& record,
                 std::int64_t version) {
  Params cells;
  cells.reserve(kHeaderColumns + table.columns().size());
  appendRow(table, tenantId, record, version, cells);
  table.upsert(conn, cells);
}

void writeRecords(Connection& conn, const Table& table, const std::string& tenantId,
                  std::span<const json* const> records) {
  Params cells;
  cells.reserve(records.size() * (kHeaderColumns + table.columns().size()));
  // All rows are built before the one upsert, so a member that does not fit throws before anything
  // is written. A batch should hold an id once: PostgreSQL refuses an ON CONFLICT update that
  // meets the same row twice in one statement.
  for (const json* record : records)
    appendRow(table, tenantId, *record, record->at("version").get<std::int64_t>(), cells);
  table.upsert(conn, cells);
}

ListPage listRecords(Connection& conn, Dialect dialect, const Table& table, const std::string& tenantId,
                     const ListQuery& query) {
  Params params{tenantId};
  std::string where = " FROM " + std::string{table.name()} + " WHERE tenant_id = ?1";
  // A plain substring test: LIKE would read % and _ in the text and differs in case rules.
  auto holds = [&](const std::string& column, const std::string& needle) {
    return (dialect == Dialect::postgres ? "strpos(" : "instr(") + column + ", " + needle + ") > 0";
  };
  // Built in place: GCC 12 at -O3 warns falsely on a moved std::variant.
  auto param = [&](auto&& v) {
    // The size after the append is the new value's number: the tenant is ?1, so the first filter
    // value becomes ?2. Text and values stay matched only if each placeholder comes from here.
    params.emplace_back(std::forward<decltype(v)>(v));
    return placeholder(params.size());
  };
  // FTS5 phrases, one per searched word of three characters or more (shorter ones have no pieces).
  std::string wordMatch;
  auto containsIndexed = [&](const std::string& column, const std::string& word) {
    if (dialect == Dialect::postgres) return column + " LIKE " + param(likeAnywhere(word));
    if (codePoints(word) >= 3) {
      std::string phrase = "\"";
      // A quote inside the word is doubled, as FTS5 strings require: a"bc becomes "a""bc". Phrases
      // joined by a space must all match.
      for (char c : word) phrase += c == '"' ? std::string{"\"\""} : std::string{c};
      wordMatch += (wordMatch.empty() ? "" : " ") + phrase + "\"";
    }
    return holds(column, param(word));
  };
  for (const auto& clause : query.where) {
    const Column* column = checkColumn(table, clause.column);
    const std::string& col = clause.column;
    using Op = Clause::Op;
    switch (clause.op) {
      case Op::equals:
        where += " AND " + col + " = " + param(clause.values.at(0));
        break;
      case Op::notEquals:
        where += " AND " + col + " <> " + param(clause.values.at(0));
        break;
      case Op::isNull:
        where += " AND " + col + " IS NULL";
        break;
      case Op::notNull:
        where += " AND " + col + " IS NOT NULL";
        break;
      case Op::atLeast:
        where += " AND " + col + " >= " + param(clause.values.at(0));
        break;
      case Op::atMost:
        where += " AND " + col + " <= " + param(clause.values.at(0));
        break;
      case Op::oneOf: {
        // IN () is not valid in PostgreSQL, so an empty list becomes a condition that no row
        // meets.
        std::string list;
        for (const auto& v : clause.values) list += (list.empty() ? "" : ", ") + param(v);
        where += list.empty() ? " AND 1 = 0" : " AND " + col + " IN (" + list + ")";
        break;
      }
      // The column is null for id and version, hence the test before wordIndexed is read; those
      // two get the plain substring test.
      case Op::contains:
        where += " AND " + (column && column->wordIndexed
                                ? containsIndexed(col, std::get<std::string>(clause.values.at(0)))
                                : holds(col, param(clause.values.at(0))));
        break;
      case Op::containsEither:
        checkColumn(table, clause.orColumn);
        where += " AND (" + holds(col, param(clause.values.at(0))) + " OR " +
                 holds(clause.orColumn, param(clause.values.at(1))) + ")";
        break;
      // Searches the list's JSON text for the value with its quotes, so that "ab" is found in
      // ["ab","c"] but not in ["abc"].
      case Op::listHas:
        where += " AND " + holds(col, param("\"" + std::get<std::string>(clause.values.at(0)) + "\""));
        break;
    }
  }
  // Searched words: besides each word's own test, the rows the word index names.
  const bool byWordIndex = !wordMatch.empty();
  // Only the branch for the other dialect fills wordMatch, so rowid and MATCH never reach
  // PostgreSQL.
  if (byWordIndex) {
    const std::string words = std::string{table.name()} + "_words";
    where +=
        " AND rowid IN (SELECT rowid FROM " + words + " WHERE " + words + " MATCH " + param(wordMatch) + ")";
  }
  std::string order;
  for (const auto& o : query.orderBy) {
    // An entry may carry a direction, as in "name DESC"; the part before the first space is looked
    // up as the column.
    checkColumn(table, o.substr(0, o.find(' ')));
    order += (order.empty() ? " ORDER BY " : ", ") + o;
  }
  // Both readers cut the parameters back to this size first. With three filter values the limit is
  // thus always ?4 and the offset ?5, and a count after a page does not send those two along.
  const std::size_t filterParams = params.size();
  auto readPage = [&](const std::string& from) {
    params.resize(filterParams);
    const std::string limit = param(query.limit), offset = param(query.offset);
    return conn.query("SELECT " + table.selectList() + from + order + " LIMIT " + limit + " OFFSET " + offset,
                      params);
  };
  auto count = [&](const std::string& from) {
    params.resize(filterParams);
    return conn.query("SELECT COUNT(*)" + from, params).one().integer(0);
  };
  ListPage page;
  Result result;
  if (!byWordIndex) {
    // The page alone, so that an index in the list's order ends the read after the page; the total is
    // counted apart, from the index, and only when the page does not tell it.
    result = readPage(where);
    // A page that is neither full nor empty tells the total: 7 rows at offset 40 with a limit of
    // 20 make 47. A full page may have more behind it, and an empty one past offset 0 may lie
    // beyond the end, so both need the count.
    const auto served = static_cast<std::int64_t>(result.rows.size());
    if (served < query.limit && (served > 0 || query.offset == 0))
      page.total = query.offset + served;
    else
      page.total = count(where);
  } else {
    // The rows the word index names are counted first, read by their rowids (the unary + keeps the planner
    // from walking the office's whole index instead). Few of them are then sorted directly; many are found
    // soon enough by walking the list's order.
    constexpr std::int64_t kSortedDirectlyUpTo = 2000;
    std::string byWords = where;
    // 16 is the length of the text sought, which is sure to be found because the condition was
    // started with it above.
    byWords.replace(byWords.find(" WHERE tenant_id"), 16, " WHERE +tenant_id");
    page.total = count(byWords);
    // An offset at or past the total leaves the page empty without a read. Both texts select the
    // same rows with the same placeholders, so either can run with these parameters.
    if (page.total > query.offset) result = readPage(page.total <= kSortedDirectlyUpTo ? byWords : where);
  }
  page.items.reserve(result.rows.size());
  for (const auto& row : result.rows) page.items.push_back(table.toRecord(row));
  return page;
}

std::vector<FeedEntry> readFeed(Connection& conn, std::span<const Table* const> tables,
                                const std::string& tenantId, std::int64_t since, std::int64_t limit) {
  // Which tables hold the page's versions: a merge of the tables' (tenant_id, version) indexes. Each table
  // gives at most a page in its own order, so the plan does not hang on how many rows the planner thinks the
  // office has (a new office's first minutes, before statistics know it).
  std::string sql;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const std::string n = std::to_string(i);
    if (i) sql += " UNION ALL ";
    // The table's index travels as the second column and later marks it in present. A limit per
    // table loses nothing, since no table can fill more than the whole page.
    sql += "SELECT version, " + n + " FROM (SELECT version FROM " + std::string{tables[i]->name()} +
           " WHERE tenant_id = ?1 AND version > ?2 ORDER BY version LIMIT ?3) AS t" + n;
  }
  sql += " ORDER BY 1 LIMIT ?3";
  auto versions = conn.query(sql, {tenantId, since, limit});
  if (versions.empty()) return {};
  const std::int64_t last = versions.rows.back().integer(0);
  std::vector<bool> present(tables.size());
  for (const auto& row : versions.rows) present.at(static_cast<std::size_t>(row.integer(1))) = true;

  std::vector<std::pair<std::int64_t, FeedEntry>> entries;
  entries.reserve(versions.rows.size());
  for (std::size_t i = 0; i < tables.size(); ++i) {
    if (!present[i]) continue;
    const Table& table = *tables[i];
    // Rows tied at the last version all come along, even past the limit: versions 5, 6, 6 with a
    // limit of 2 give last = 6 and three entries. Resuming from 6 then skips none of them.
    conn.each("SELECT " + table.selectList() + " FROM " + std::string{table.name()} +
                  " WHERE tenant_id = ?1 AND version > ?2 AND version <= ?3",
              {tenantId, since, last}, [&](const Row& row) {
                // The entry takes the table's address, so the tables must outlive the feed.
                entries.push_back({row.integer(2), {&table, table.toRecord(row)}});
              });
  }
  // Rows were gathered table by table and without an ORDER BY, so only this sort puts the feed in
  // version order. Entries with equal versions may come in either order.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<FeedEntry> out;
  out.reserve(entries.size());
  for (auto& [version, entry] : entries) out.push_back(std::move(entry));
  return out;
}

}  // namespace tarvo::store
