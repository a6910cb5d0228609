// An Excel workbook: a first sheet with the report's head, key figures and notes, then one sheet per table
// with its header row frozen and filterable. Every sheet reads right to left; numbers are stored as numbers
// with a format of their decimals.
#include <xlsxwriter.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

#include "export/document.hpp"

namespace tarvo::exports {
namespace {

// Column widths are counted in characters, so a weight of 2 gives 22.
constexpr double kCharsPerWeight = 11;

// libxlsxwriter writes to a named file: a private temporary one, removed when done.
class TempFile {
 public:
  // mkstemp fills in the X's of path_ in place and creates the file. Only the name is needed
  // afterwards, as the library opens the path itself, so the descriptor is closed at once.
  TempFile() {
    path_ = (std::filesystem::temp_directory_path() / "tarvo-report-XXXXXX").string();
    const int fd = mkstemp(path_.data());
    if (fd < 0) throw std::runtime_error("Excel: no temporary file");
    close(fd);
  }
  ~TempFile() { std::remove(path_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }
  // Holds the finished workbook only after workbook_close, which is what writes the file.
  std::string read() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

 private:
  std::string path_;
};

void check(lxw_error error) {
  if (error != LXW_NO_ERROR) throw std::runtime_error(std::string{"Excel: "} + lxw_strerror(error));
}

// A sheet name Excel takes: no []:*?/\, at most 31 characters, unique in the workbook.
std::string sheetName(const std::string& title, std::set<std::string>& taken) {
  std::string clean;
  std::size_t chars = 0;
  // Stopping at 28 characters leaves three of the 31 for a suffix, enough for " 2" up to " 99".
  for (std::size_t i = 0; i < title.size() && chars < 28;) {
    const unsigned char lead = static_cast<unsigned char>(title[i]);
    // The lead byte tells how many bytes the UTF-8 character has, so the cut never splits one: an
    // Arabic letter led by 0xD8 falls below 0xE0 and is taken as 2 bytes but counted once.
    const std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::string ch = title.substr(i, len);
    if (ch.size() == 1 && std::string_view{"[]:*?/\\"}.find(ch[0]) != std::string_view::npos) ch = " ";
    clean += ch;
    ++chars;
    i += len;
  }
  if (clean.empty()) clean = "Sheet";
  std::string name = clean;
  // insert fails while the name is taken, so a second "Sales" becomes "Sales 2" and a third "Sales
  // 3".
  for (int n = 2; !taken.insert(name).second; ++n) name = clean + " " + std::to_string(n);
  return name;
}

// Fills a workbook it does not own: toXlsx opens and closes it. Sheets appear in the order they
// are added, so summary is called before the tables. Formats and sheets belong to the workbook and
// are freed when it closes, which is why there is no destructor here.
class Writer {
 public:
  explicit Writer(lxw_workbook* book) : book_{book} {
    bold_ = workbook_add_format(book_);
    format_set_bold(bold_);
    title_ = workbook_add_format(book_);
    format_set_bold(title_);
    format_set_font_size(title_, 14);
    head_ = workbook_add_format(book_);
    format_set_bold(head_);
    format_set_bg_color(head_, 0xE6E6E6);
    format_set_border(head_, LXW_BORDER_THIN);
    format_set_text_wrap(head_);
  }

  void summary(const Document& doc) {
    lxw_worksheet* sheet = add("الملخص");
    worksheet_set_column(sheet, 0, 0, 34, nullptr);
    worksheet_set_column(sheet, 1, 1, 22, nullptr);
    lxw_row_t row = 0;
    text(sheet, row++, 0, doc.office, title_);
    text(sheet, row++, 0, doc.title, bold_);
    // Without a period the rows below move up by one, so positions are counted in row and not
    // fixed.
    if (!doc.period.empty()) text(sheet, row++, 0, doc.period, nullptr);
    text(sheet, row, 0, "تاريخ الطباعة", nullptr);
    text(sheet, row++, 1, doc.printedOn, nullptr);
    ++row;
    for (const auto& figure : doc.figures) {
      text(sheet, row, 0, figure.label, nullptr);
      // Besides the style of a text value, bold_ tells cell to take the bold variant of the number
      // format.
      cell(sheet, row++, 1, figure.value, bold_);
    }
    if (!doc.figures.empty()) ++row;
    for (const auto& note : doc.notes) text(sheet, row++, 0, note, nullptr);
  }

  void table(const Table& t) {
    lxw_worksheet* sheet = add(t.title);
    // The last column's index, inclusive as the filter range needs it: 3 columns give 2.
    const auto last = static_cast<lxw_col_t>(t.columns.size() - 1);
    for (lxw_col_t c = 0; c <= last; ++c) {
      worksheet_set_column(sheet, c, c, t.columns[c].weight * kCharsPerWeight, nullptr);
      text(sheet, 0, c, t.columns[c].title, head_);
    }
    worksheet_freeze_panes(sheet, 1, 0);
    // Freezing keeps the header in view on screen; this repeats it on each printed page.
    worksheet_repeat_rows(sheet, 0, 0);
    if (t.rows.empty()) {
      text(sheet, 1, 0, t.empty, nullptr);
      return;
    }
    // Row 0 is the header, so data row r lands on sheet row r + 1.
    for (std::size_t r = 0; r < t.rows.size(); ++r)
      for (std::size_t c = 0; c < t.rows[r].size(); ++c)
        cell(sheet, static_cast<lxw_row_t>(r + 1), static_cast<lxw_col_t>(c), t.rows[r][c], nullptr);
    // The range runs from the header to the last data row: 5 rows of data give rows 0 to 5.
    check(worksheet_autofilter(sheet, 0, 0, static_cast<lxw_row_t>(t.rows.size()), last));
  }

 private:
  lxw_worksheet* add(const std::string& title) {
    lxw_worksheet* sheet = workbook_add_worksheet(book_, sheetName(title, names_).c_str());
    if (!sheet) throw std::runtime_error("Excel: sheet refused");
    worksheet_right_to_left(sheet);
    worksheet_set_paper(sheet, 9);  // A4
    return sheet;
  }

  // The number format of `decimals` places, made once per workbook.
  lxw_format* numberFormat(int decimals, bool strong) {
    // A first request for a pair inserts a null pointer, which is then filled in and found by
    // later cells.
    auto& format = numbers_[{decimals, strong}];
    if (!format) {
      format = workbook_add_format(book_);
      // 2 decimals give "#,##0.00"; 0 or fewer give "#,##0".
      const std::string pattern = decimals > 0 ? "#,##0." + std::string(static_cast<std::size_t>(decimals), '0')
                                               : std::string{"#,##0"};
      format_set_num_format(format, pattern.c_str());
      if (strong) format_set_bold(format);
    }
    return format;
  }

  void text(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const std::string& value, lxw_format* format) {
    check(worksheet_write_string(sheet, row, col, value.c_str(), format));
  }

  // A value that is neither a number nor a string leaves the cell unwritten. For numbers the given
  // format is only compared with bold_; any other format has no effect on them.
  void cell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const Cell& c, lxw_format* format) {
    if (const auto* n = std::get_if<double>(&c.value)) {
      check(worksheet_write_number(sheet, row, col, *n, numberFormat(c.decimals, format == bold_)));
    } else if (const auto* t = std::get_if<std::string>(&c.value)) {
      text(sheet, row, col, *t, format);
    }
  }

  lxw_workbook* book_;
  lxw_format *bold_, *title_, *head_;
  std::map<std::pair<int, bool>, lxw_format*> numbers_;
  std::set<std::string> names_;
};

}  // namespace

std::string toXlsx(const Document& document) {
  // Declared first, so the file is removed last, whether the function returns or throws.
  TempFile file;
  const std::string tmp = std::filesystem::temp_directory_path().string();
  lxw_workbook_options options{};
  options.tmpdir = const_cast<char*>(tmp.c_str());
  lxw_workbook* book = workbook_new_opt(file.path().c_str(), &options);
  if (!book) throw std::runtime_error("Excel: workbook refused");
  try {
    lxw_doc_properties properties{};
    properties.title = const_cast<char*>(document.title.c_str());
    properties.company = const_cast<char*>(document.office.c_str());
    workbook_set_properties(book, &properties);
    Writer writer{book};
    writer.summary(document);
    for (const auto& t : document.tables) writer.table(t);
  } catch (...) {
    // Closing also frees the workbook. Its result is ignored so that the first error is the one
    // reported.
    workbook_close(book);
    throw;
  }
  // Outside the try on purpose: the call frees the workbook even when it fails, and the handler
  // would close it a second time.
  check(workbook_close(book));
  return file.read();
}

}  // namespace tarvo::exports
