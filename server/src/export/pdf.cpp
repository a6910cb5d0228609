// A4 pages drawn right to left: every text is shaped by pango (Arabic joined and ordered) and drawn by cairo
// into a PDF. The whole report is laid out first, in bands of one line each, so that rows are never split,
// a table's title and header row start every page it runs onto, and the footer knows the page count.
#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <memory>
#include <stdexcept>

#include "export/document.hpp"

namespace tarvo::exports {
namespace {

constexpr double kPageWidth = 595.2756;  // A4 in points
constexpr double kPageHeight = 841.8898;
constexpr double kMargin = 34.0;  // 12 mm
constexpr double kContentWidth = kPageWidth - 2 * kMargin;
constexpr double kFooterHeight = 18;
constexpr double kBottom = kPageHeight - kMargin - kFooterHeight;
constexpr double kPadX = 4, kPadY = 3;
// Named through fontconfig; the Latin face covers what the Arabic one lacks.
constexpr const char* kFamily = "Noto Sans Arabic, Noto Sans";

struct Unref {
  void operator()(PangoLayout* p) const { g_object_unref(p); }
  void operator()(PangoContext* p) const { g_object_unref(p); }
  void operator()(PangoFontDescription* p) const { pango_font_description_free(p); }
  void operator()(cairo_t* p) const { cairo_destroy(p); }
  void operator()(cairo_surface_t* p) const { cairo_surface_destroy(p); }
};
// Shared: a text met again in the same place (a currency, a count, a date) is laid out once.
using Layout = std::shared_ptr<PangoLayout>;

struct Font {
  double size;
  bool bold = false;
};

struct Grey {
  double level;
};

// One laid-out text at a horizontal place of its band.
struct Placed {
  Layout layout;
  double x;  // from the page's left edge
  double width;
  double dy = 0;  // down from the band's text top, so that the cells of a row share one baseline
};

enum class Look { plain, heading, tableHead, row, card };

// One line of the page: nothing in a band is ever split between pages.
struct Band {
  double height = 0;
  std::vector<Placed> texts;
  Look look = Look::plain;
  int table = -1;       // rows: the table whose title and header row open a page they land on
  int keepNext = 0;     // bands after this one that must share its page
  double space = 0;     // gap above the band
  bool zebra = false;
};

cairo_status_t append(void* out, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlnum(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Dates and numbers inside right-to-left text keep their own order ("2026-10-10", not "10-10-2026"): each run
// of Latin letters and digits (with separators inside it) that holds a digit is isolated left to right.
std::string isolateNumbers(const std::string& text) {
  constexpr std::string_view kSeparators = "-/:.,";
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (!isAlnum(text[i])) {
      out += text[i++];
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && (isAlnum(text[end]) || (kSeparators.find(text[end]) != std::string_view::npos &&
                                                        end + 1 < text.size() && isAlnum(text[end + 1]))))
      ++end;
    const std::string run = text.substr(i, end - i);
    out += std::any_of(run.begin(), run.end(), isDigit) ? "\u2066" + run + "\u2069" : run;
    i = end;
  }
  return out;
}

// Arabic letters (U+0600 to U+06FF: UTF-8 lead bytes D8 to DB) make a text right to left; anything else (a
// mobile number, a passport number) reads left to right.
bool hasArabic(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0xD8 && byte <= 0xDB;
  });
}

// Two shared contexts (one per paragraph direction) and the fonts by size and weight: a report lays out tens of
// thousands of cells.
class Typesetter {
 public:
  explicit Typesetter(cairo_t* cr) : rtl_{context(cr, PANGO_DIRECTION_RTL)}, ltr_{context(cr, PANGO_DIRECTION_LTR)} {}

  // Text in the page's right-to-left direction (or left to right), wrapped at `width`; alignment is literal
  // since the paragraph direction is fixed.
  Layout layout(const std::string& text, Font font, double width, PangoAlignment align, bool rtl = true) const {
    auto& cached = layouts_[Key{text, font.size, font.bold, width, align, rtl}];
    if (cached) return cached;
    Layout l{pango_layout_new(rtl ? rtl_.get() : ltr_.get()), Unref{}};
    pango_layout_set_auto_dir(l.get(), FALSE);
    pango_layout_set_font_description(l.get(), description(font));
    pango_layout_set_width(l.get(), static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_wrap(l.get(), PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(l.get(), align);
    const std::string shown = rtl ? isolateNumbers(text) : text;
    pango_layout_set_text(l.get(), shown.data(), static_cast<int>(shown.size()));
    cached = l;
    return l;
  }

  static double baseline(const Layout& l) {
    return static_cast<double>(pango_layout_get_baseline(l.get())) / PANGO_SCALE;
  }

  static double height(const Layout& l) {
    int w = 0, h = 0;
    pango_layout_get_size(l.get(), &w, &h);
    return static_cast<double>(h) / PANGO_SCALE;
  }

 private:
  using Context = std::unique_ptr<PangoContext, Unref>;
  static Context context(cairo_t* cr, PangoDirection direction) {
    Context c{pango_cairo_create_context(cr)};
    pango_context_set_base_dir(c.get(), direction);
    return c;
  }

  const PangoFontDescription* description(Font font) const {
    auto& found = fonts_[{font.size, font.bold}];
    if (!found) {
      found.reset(pango_font_description_from_string(kFamily));
      pango_font_description_set_absolute_size(found.get(), font.size * PANGO_SCALE);
      pango_font_description_set_weight(found.get(), font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    }
    return found.get();
  }

  using Key = std::tuple<std::string, double, bool, double, PangoAlignment, bool>;
  Context rtl_, ltr_;
  mutable std::map<Key, Layout> layouts_;
  mutable std::map<std::pair<double, bool>, std::unique_ptr<PangoFontDescription, Unref>> fonts_;
};

std::string cellText(const Cell& cell) {
  if (const auto* n = std::get_if<double>(&cell.value)) return formatNumber(*n, cell.decimals);
  if (const auto* t = std::get_if<std::string>(&cell.value)) return *t;
  return {};
}

// Column widths in points, the first column at the right edge.
std::vector<double> widthsOf(const Table& table) {
  double total = 0;
  for (const auto& c : table.columns) total += c.weight;
  std::vector<double> out;
  for (const auto& c : table.columns) out.push_back(kContentWidth * c.weight / (total > 0 ? total : 1));
  return out;
}

class Planner {
 public:
  Planner(const Typesetter& type, const Document& doc) : type_{type}, doc_{doc} {}

  std::vector<Band> bands() {
    std::vector<Band> out;
    out.push_back(line(doc_.title, {15, true}, 0));
    if (!doc_.period.empty()) out.push_back(line(doc_.period, {9.5}, 2));
    for (std::size_t i = 0; i < doc_.figures.size(); i += kCardsPerBand) out.push_back(cards(i));
    for (std::size_t t = 0; t < doc_.tables.size(); ++t) addTable(out, static_cast<int>(t));
    for (const auto& note : doc_.notes) out.push_back(line(note, {8.5}, 6));
    return out;
  }

  // The title (marked as continued) and header row that open a page in the middle of table `t`.
  const std::vector<Band>& continuation(int t) const { return continued_.at(static_cast<std::size_t>(t)); }

 private:
  static constexpr std::size_t kCardsPerBand = 4;

  Band line(const std::string& text, Font font, double space) const {
    Band b;
    b.texts.push_back({type_.layout(text, font, kContentWidth, PANGO_ALIGN_RIGHT), kMargin, kContentWidth});
    b.height = Typesetter::height(b.texts.back().layout) + 2;
    b.space = space;
    return b;
  }

  Band cards(std::size_t first) const {
    Band b;
    b.look = Look::card;
    b.space = 8;
    const double gap = 8, width = (kContentWidth - gap * (kCardsPerBand - 1)) / kCardsPerBand;
    double right = kPageWidth - kMargin, tallest = 0;
    for (std::size_t i = first; i < std::min(first + kCardsPerBand, doc_.figures.size()); ++i) {
      const auto& figure = doc_.figures[i];
      const double x = right - width, inner = width - 2 * kPadX;
      auto label = type_.layout(figure.label, {8}, inner, PANGO_ALIGN_RIGHT);
      auto value = type_.layout(cellText(figure.value), {12, true}, inner, PANGO_ALIGN_RIGHT,
                                !figure.value.isNumber());
      tallest = std::max(tallest, Typesetter::height(label) + Typesetter::height(value));
      b.texts.push_back({std::move(label), x + kPadX, inner});
      b.texts.push_back({std::move(value), x + kPadX, inner});
      right = x - gap;
    }
    b.height = tallest + 2 * kPadY + 2;
    return b;
  }

  Band cells(const std::vector<std::string>& texts, const std::vector<bool>& numbers,
             const std::vector<double>& widths, Font font) const {
    Band b;
    double right = kPageWidth - kMargin, baseline = 0;
    for (std::size_t c = 0; c < widths.size(); ++c) {
      const double inner = std::max(1.0, widths[c] - 2 * kPadX);
      const bool number = c < numbers.size() && numbers[c];
      const std::string& text = c < texts.size() ? texts[c] : std::string{};
      auto l = type_.layout(text, font, inner, number ? PANGO_ALIGN_LEFT : PANGO_ALIGN_RIGHT,
                            !number && hasArabic(text));
      baseline = std::max(baseline, Typesetter::baseline(l));
      b.texts.push_back({std::move(l), right - widths[c] + kPadX, inner});
      right -= widths[c];
    }
    double bottom = 0;
    for (auto& t : b.texts) {
      t.dy = baseline - Typesetter::baseline(t.layout);
      bottom = std::max(bottom, t.dy + Typesetter::height(t.layout));
    }
    b.height = bottom + 2 * kPadY;
    return b;
  }

  void addTable(std::vector<Band>& out, int t) {
    const Table& table = doc_.tables[static_cast<std::size_t>(t)];
    const auto widths = widthsOf(table);
    std::vector<std::string> titles;
    for (const auto& c : table.columns) titles.push_back(c.title);
    Band header = cells(titles, {}, widths, {8.5, true});
    header.look = Look::tableHead;

    Band title = line(table.title, {11, true}, 12);
    title.look = Look::heading;
    title.keepNext = 2;  // with the header row and the first row
    out.push_back(std::move(title));
    out.push_back(cells(titles, {}, widths, {8.5, true}));
    out.back().look = Look::tableHead;

    std::vector<Band> again;
    again.push_back(line(table.title + " (تابع)", {11, true}, 0));
    again.back().look = Look::heading;
    again.push_back(std::move(header));
    continued_.resize(std::max(continued_.size(), static_cast<std::size_t>(t) + 1));
    continued_[static_cast<std::size_t>(t)] = std::move(again);

    if (table.rows.empty()) {
      out.push_back(line(table.empty, {9}, 4));
      return;
    }
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
      const auto& row = table.rows[r];
      std::vector<std::string> texts;
      std::vector<bool> numbers;
      for (const auto& cell : row) {
        texts.push_back(cellText(cell));
        numbers.push_back(cell.isNumber());
      }
      Band b = cells(texts, numbers, widths, {8});
      b.look = Look::row;
      b.table = t;
      b.zebra = r % 2 == 1;
      out.push_back(std::move(b));
    }
  }

  const Typesetter& type_;
  const Document& doc_;
  std::vector<std::vector<Band>> continued_;
};

// Where each band goes: the page and the top of the band.
struct Place {
  const Band* band;
  std::size_t page;
  double y;
};

class Pager {
 public:
  explicit Pager(double top) : top_{top}, y_{top} {}

  std::vector<Place> place(const std::vector<Band>& bands, const Planner& planner) {
    for (std::size_t i = 0; i < bands.size(); ++i) {
      const Band& b = bands[i];
      double needed = b.space + b.height;
      for (int k = 1; k <= b.keepNext && i + k < bands.size(); ++k) needed += bands[i + k].height;
      if (y_ + needed > kBottom && y_ > top_) {
        newPage();
        if (b.table >= 0)
          for (const Band& repeat : planner.continuation(b.table)) put(repeat, 0);
        put(b, 0);
      } else {
        put(b, y_ > top_ ? b.space : 0);
      }
    }
    return std::move(places_);
  }
  std::size_t pages() const { return page_ + 1; }

 private:
  void newPage() {
    ++page_;
    y_ = top_;
  }
  void put(const Band& b, double space) {
    y_ += space;
    places_.push_back({&b, page_, y_});
    y_ += b.height;
  }

  double top_, y_;
  std::size_t page_ = 0;
  std::vector<Place> places_;
};

void fillRect(cairo_t* cr, double x, double y, double w, double h, Grey grey) {
  cairo_set_source_rgb(cr, grey.level, grey.level, grey.level);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
}

void rule(cairo_t* cr, double y, double width, Grey grey) {
  cairo_set_source_rgb(cr, grey.level, grey.level, grey.level);
  cairo_set_line_width(cr, width);
  cairo_move_to(cr, kMargin, y);
  cairo_line_to(cr, kPageWidth - kMargin, y);
  cairo_stroke(cr);
}

void draw(cairo_t* cr, const Band& b, double y) {
  switch (b.look) {
    case Look::tableHead:
      fillRect(cr, kMargin, y, kContentWidth, b.height, {0.9});
      break;
    case Look::row:
      if (b.zebra) fillRect(cr, kMargin, y, kContentWidth, b.height, {0.965});
      rule(cr, y + b.height, 0.4, {0.78});
      break;
    case Look::card:
      for (std::size_t i = 0; i < b.texts.size(); i += 2) {
        const auto& label = b.texts[i];
        cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
        cairo_set_line_width(cr, 0.6);
        cairo_rectangle(cr, label.x - kPadX, y, label.width + 2 * kPadX, b.height - 2);
        cairo_stroke(cr);
      }
      break;
    default:
      break;
  }
  double cardY = y + kPadY;
  for (std::size_t i = 0; i < b.texts.size(); ++i) {
    const auto& text = b.texts[i];
    cairo_set_source_rgb(cr, 0, 0, 0);
    if (b.look == Look::card) {
      // Label above value, card by card.
      if (i % 2 == 0) cardY = y + kPadY;
      cairo_move_to(cr, text.x, cardY);
      pango_cairo_show_layout(cr, text.layout.get());
      cardY += Typesetter::height(text.layout);
    } else {
      cairo_move_to(cr, text.x, y + text.dy + (b.look == Look::plain || b.look == Look::heading ? 0 : kPadY));
      pango_cairo_show_layout(cr, text.layout.get());
    }
  }
}

// The office name on the start side, the printing date on the other, a rule under them.
double pageHead(cairo_t* cr, const Typesetter& type, const Document& doc) {
  const double half = kContentWidth / 2;
  auto office = type.layout(doc.office, {14, true}, half, PANGO_ALIGN_RIGHT);
  auto date = type.layout("تاريخ الطباعة: " + doc.printedOn, {9}, half, PANGO_ALIGN_LEFT);
  const double height = std::max(Typesetter::height(office), Typesetter::height(date));
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, kMargin + half, kMargin);
  pango_cairo_show_layout(cr, office.get());
  cairo_move_to(cr, kMargin, kMargin + height - Typesetter::height(date));
  pango_cairo_show_layout(cr, date.get());
  rule(cr, kMargin + height + 3, 1.5, {0});
  return kMargin + height + 12;
}

void pageFoot(cairo_t* cr, const Typesetter& type, std::size_t page, std::size_t pages) {
  auto text = type.layout("صفحة " + std::to_string(page) + " من " + std::to_string(pages), {8},
                          kContentWidth, PANGO_ALIGN_CENTER);
  cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  cairo_move_to(cr, kMargin, kPageHeight - kMargin - Typesetter::height(text));
  pango_cairo_show_layout(cr, text.get());
}

void check(cairo_status_t status) {
  if (status != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error(std::string{"PDF: "} + cairo_status_to_string(status));
}

}  // namespace

std::string toPdf(const Document& document) {
  std::string out;
  std::unique_ptr<cairo_surface_t, Unref> surface{
      cairo_pdf_surface_create_for_stream(append, &out, kPageWidth, kPageHeight)};
  check(cairo_surface_status(surface.get()));
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, document.title.c_str());
  std::unique_ptr<cairo_t, Unref> cr{cairo_create(surface.get())};
  const Typesetter type{cr.get()};

  Planner planner{type, document};
  const auto bands = planner.bands();
  // The head's height is the same on every page: measured by drawing it on the first.
  const double top = pageHead(cr.get(), type, document);
  Pager pager{top};
  const auto places = pager.place(bands, planner);
  std::size_t page = 0;
  for (const auto& p : places) {
    while (page < p.page) {
      pageFoot(cr.get(), type, page + 1, pager.pages());
      cairo_show_page(cr.get());
      ++page;
      pageHead(cr.get(), type, document);
    }
    draw(cr.get(), *p.band, p.y);
  }
  pageFoot(cr.get(), type, page + 1, pager.pages());
  cairo_show_page(cr.get());
  cr.reset();
  cairo_surface_finish(surface.get());
  check(cairo_surface_status(surface.get()));
  return out;
}

}  // namespace tarvo::exports
