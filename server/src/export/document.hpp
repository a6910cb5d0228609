#pragma once
// A report laid out for paper or a spreadsheet: a head, key figures, tables and notes. The renderers turn it
// into a PDF (pango and cairo) or an Excel workbook (libxlsxwriter); nothing else sees those libraries.
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tarvo::exports {

// Empty, text, or a number shown with `decimals` places.
struct Cell {
  std::variant<std::monostate, std::string, double> value;
  int decimals = 0;

  static Cell text(std::string t) { return {std::move(t), 0}; }
  static Cell number(double n, int decimals) { return {n, decimals}; }
  bool isNumber() const { return std::holds_alternative<double>(value); }
};

struct Column {
  std::string title;
  double weight = 1;  // share of the page width
};

struct Table {
  std::string title;
  std::vector<Column> columns;
  std::vector<std::vector<Cell>> rows;
  std::string empty;  // said instead of rows when there are none
};

struct Figure {
  std::string label;
  Cell value;
};

struct Document {
  std::string office;
  std::string printedOn;  // YYYY-MM-DD
  std::string title;
  std::string period;
  std::vector<Figure> figures;
  std::vector<Table> tables;
  std::vector<std::string> notes;
};

// The number as the reports print it: thousands grouped with commas, a leading minus.
std::string formatNumber(double value, int decimals);

// Each throws std::runtime_error when the library fails.
std::string toPdf(const Document& document);
std::string toXlsx(const Document& document);

}  // namespace tarvo::exports
