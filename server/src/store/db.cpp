/*
 * Turns stored cells into the types callers ask for, and supplies the default bulk insert and
 * row-visiting paths that a back end may override. The Row readers branch on the variant's current
 * alternative, so one column can be read in several ways whichever engine filled it. The default
 * scan() and stream() both go through each(), which by default goes through query().
 * openDatabase() picks the back end from the URL prefix and migrates it before anyone can use it.
 */
#include "store/db.hpp"

#include <charconv>

#include "store/backends.hpp"

namespace tarvo::store {

std::string Row::text(std::size_t col) const {
  // A column index out of range throws std::out_of_range here, not DbError.
  const Value& v = cells_.at(col);
  if (auto s = std::get_if<std::string>(&v)) return *s;
  if (auto b = std::get_if<Bytes>(&v)) return b->data;
  if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  if (auto d = std::get_if<double>(&v)) return std::to_string(*d);
  return {};
}

std::optional<std::string> Row::optText(std::size_t col) const {
  if (isNull(col)) return std::nullopt;
  return text(col);
}

std::string_view Row::view(std::size_t col) const {
  const Value& v = cells_.at(col);
  if (auto s = std::get_if<std::string>(&v)) return *s;
  if (auto b = std::get_if<Bytes>(&v)) return b->data;
  if (std::holds_alternative<std::nullptr_t>(v)) return {};
  // A number has no stored characters that a view could point to, so it is refused where text()
  // would format it.
  throw DbError("column is not text");
}

std::string Row::bytes(std::size_t col) && {
  Value& v = cells_.at(col);
  // Moving leaves the cell's content unspecified, so read a column this way once. Null throws
  // here, while bytesView() gives an empty view.
  if (auto b = std::get_if<Bytes>(&v)) return std::move(b->data);
  if (auto s = std::get_if<std::string>(&v)) return std::move(*s);
  throw DbError("column is not binary");
}

std::string_view Row::bytesView(std::size_t col) const {
  const Value& v = cells_.at(col);
  if (auto b = std::get_if<Bytes>(&v)) return b->data;
  if (auto s = std::get_if<std::string>(&v)) return *s;
  if (std::holds_alternative<std::nullptr_t>(v)) return {};
  throw DbError("column is not binary");
}

std::int64_t Row::integer(std::size_t col) const {
  const Value& v = cells_.at(col);
  if (auto i = std::get_if<std::int64_t>(&v)) return *i;
  // The fraction is dropped toward zero: 2.9 gives 2 and -2.9 gives -2.
  if (auto d = std::get_if<double>(&v)) return static_cast<std::int64_t>(*d);
  if (auto s = std::get_if<std::string>(&v)) {
    std::int64_t out = 0;
    auto [ptr, ec] = std::from_chars(s->data(), s->data() + s->size(), out);
    if (ec != std::errc{}) throw DbError("column is not an integer");
    return out;
  }
  // Null reads as 0, so flag() is false for it; call isNull() first where the difference matters.
  return 0;
}

double Row::real(std::size_t col) const {
  const Value& v = cells_.at(col);
  if (auto d = std::get_if<double>(&v)) return *d;
  if (auto i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
  if (auto s = std::get_if<std::string>(&v)) return std::stod(*s);
  return 0;
}

void Connection::insertRows(std::string_view into, std::span<const SqlType> types, const Params& cells,
                            std::string_view tail) {
  constexpr std::size_t kMostRows = 128;
  const std::size_t width = types.size(), total = width ? cells.size() / width : 0;
  for (std::size_t start = 0; start < total;) {
    // Halving from 128 until the batch fits splits 200 rows into 128, 64 and 8, so at most eight
    // statement texts exist per table and tail.
    std::size_t rows = kMostRows;
    while (rows > total - start) rows /= 2;
    std::string sql = "INSERT INTO ";
    sql.append(into).append(" VALUES ");
    for (std::size_t r = 0; r < rows; ++r) {
      sql += r ? ", (" : "(";
      for (std::size_t c = 0; c < width; ++c) {
        if (c) sql += ", ";
        sql += '?';
        // Numbering runs on across rows: with three columns, the second row starts at ?4. It
        // restarts at ?1 in each statement, matching the slice of cells passed below.
        sql += std::to_string(r * width + c + 1);
      }
      sql += ')';
    }
    sql.append(" ").append(tail);
    const auto first = cells.begin() + static_cast<std::ptrdiff_t>(start * width);
    query(sql, Params(first, first + static_cast<std::ptrdiff_t>(rows * width)));
    start += rows;
  }
}

namespace {

// A stored row read through Cells, for back ends that hold no row of their own while stepping.
class StoredCells final : public Cells {
 public:
  explicit StoredCells(const Row& row) : row_{row} {}
  bool isNull(std::size_t col) const override { return row_.isNull(col); }
  std::string_view text(std::size_t col) const override { return row_.view(col); }
  double real(std::size_t col) const override { return row_.real(col); }

 private:
  const Row& row_;
};

}  // namespace

void Connection::scan(std::string_view sql, const Params& params,
                      const std::function<void(const Cells&)>& visit) {
  each(sql, params, [&](const Row& row) { visit(StoredCells{row}); });
}

void Connection::stream(std::string_view sql, const Params& params, const std::function<void(Row&)>& visit) {
  each(sql, params, [&](const Row& row) {
    // each() lends a const row, so the visitor gets its own copy to move values out of.
    Row copy = row;
    visit(copy);
  });
}

const Row& Result::one() const& {
  if (rows.empty()) throw DbError("expected a row");
  return rows.front();
}

Row Result::one() && {
  if (rows.empty()) throw DbError("expected a row");
  return std::move(rows.front());
}

std::unique_ptr<Database> openDatabase(const std::string& url, std::size_t poolSize) {
  std::unique_ptr<Database> db;
  // The prefix is seven characters long, so sqlite:data.db opens data.db; a PostgreSQL URL is
  // passed on whole.
  if (url.starts_with("sqlite:"))
    db = openSqlite(url.substr(7), poolSize);
  else if (url.starts_with("postgresql://") || url.starts_with("postgres://"))
    db = openPostgres(url, poolSize);
  else
    throw DbError("unknown database URL (expected sqlite:PATH or postgresql://...)");
  migrate(*db);
  return db;
}

}  // namespace tarvo::store
