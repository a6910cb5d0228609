/*
 * Lays out finished reports as printable documents and builds the download header for a file name.
 * Each `document` overload takes one kind of report, starts from the shared heading, then fills
 * the headline figures, the tables and the notes. The figures arrive already calculated; here they
 * are only labelled, ordered and given the right number of decimals. Cells are matched to columns
 * by position, so a table's headings and its rows must change together.
 */
#include "app/report_files.hpp"

#include <map>
#include <set>

#include "domain/finance/money.hpp"

namespace tarvo::app::reports {
namespace {

namespace rules = domain::reports;
using exports::Cell;
using exports::Column;
using exports::Document;
using exports::Table;

// Decimals for amounts already converted to the base currency, which the headings call dollars;
// amounts in their own currency take their decimals from `money`.
constexpr int kBaseDecimals = 2;

Cell money(double amount, const std::string& currency) {
  return Cell::number(amount, domain::finance::currency_decimals(currency));
}
Cell base(double amount) { return Cell::number(amount, kBaseDecimals); }
Cell count(long long n) { return Cell::number(static_cast<double>(n), 0); }
Cell text(std::string t) { return Cell::text(std::move(t)); }
// For values that may be absent: a dash shows that there is none, where a blank could look like an
// omission. An empty string that is present stays empty.
Cell orDash(const std::optional<std::string>& t) { return text(t.value_or("—")); }

// A percentage with one decimal, printed as the screens print it ("22.2%", "20%").
std::string percent(const std::optional<double>& pct) {
  // No value is different from zero: a missing percentage prints a dash, while 0 prints "0%".
  if (!pct) return "—";
  std::string out = exports::formatNumber(*pct, 1);
  // One decimal is always asked for, so 20 arrives as "20.0" and loses its last two characters,
  // while 22.2 stays whole.
  if (out.ends_with(".0")) out.resize(out.size() - 2);
  return out + "%";
}

// Every overload begins here, so the office name, its fallback for an empty name and the print
// date are the same on all reports.
Document start(const Head& head, std::string title, std::string period) {
  Document d;
  d.office = head.office.empty() ? "المكتب" : head.office;
  d.printedOn = head.printedOn;
  d.title = std::move(title);
  d.period = std::move(period);
  return d;
}

// Adds nothing when every rate was found. Otherwise one note lists all the codes, so EUR and TRY
// share a single sentence, and warns that their amounts were counted one to one with the dollar.
void missingRatesNote(Document& d, const std::vector<std::string>& codes) {
  if (codes.empty()) return;
  std::string joined;
  for (const auto& code : codes) joined += (joined.empty() ? "" : "، ") + code;
  d.notes.push_back("لا يوجد سعر صرف لـ " + joined +
                    "، فحُسبت مبالغها 1 = 1 دولار والمجاميع بالدولار غير دقيقة.");
}

std::string fromTo(const std::string& from, const std::string& to) { return "من " + from + " إلى " + to; }

// The `cancelled` flag is checked before the status text and wins over it. A status without a
// label is printed as it came, so a new one stays visible instead of vanishing.
std::string statusLabel(const rules::ProfitRow& row) {
  if (row.cancelled) return "ملغى";
  static const std::map<std::string, std::string, std::less<>> labels = {
      {"draft", "مسودة"},   {"docs_pending", "بانتظار الأوراق"}, {"processing", "قيد التنفيذ"},
      {"confirmed", "مؤكد"}, {"done", "منجز"},                    {"cancelled", "ملغى"}};
  const auto found = labels.find(row.status);
  return found == labels.end() ? row.status : found->second;
}

// As with booking statuses, an unknown type is shown by its raw name.
std::string voucherTypeLabel(const std::string& type) {
  static const std::map<std::string, std::string, std::less<>> labels = {
      {"in", "قبض"}, {"out", "دفع"}, {"expense", "مصروف"}, {"transfer", "تحويل"}, {"refund", "استرداد"}};
  const auto found = labels.find(type);
  return found == labels.end() ? type : found->second;
}

// These five cells follow the group label in the grouped table, so their order must stay that of
// its last five headings.
std::vector<Cell> profitTotals(const rules::ProfitTotals& t) {
  return {count(t.bookings), base(t.sale_base), base(t.cost_base), base(t.profit_base),
          text(percent(t.margin_pct))};
}

// An amount column left blank when it is zero.
Cell unlessZero(double amount, const std::string& currency) {
  return amount == 0 ? Cell{} : money(amount, currency);
}

}  // namespace

// Shows the same bookings twice, summed by group and then one by one. Totals and groups are in the
// base currency, while each detail row keeps its sale and cost in their own currencies and
// converts only the profit.
Document document(const rules::ProfitReport& report, const Head& head) {
  Document d = start(head, "ربحية الحجوزات",
                     fromTo(report.from, report.to) + " · حسب تاريخ السفر · المبالغ بالدولار");
  const auto& t = report.totals;
  d.figures = {{"الحجوزات", count(t.bookings)},
               {"المبيعات", base(t.sale_base)},
               {"التكلفة", base(t.cost_base)},
               {"الربح", base(t.profit_base)},
               {"نسبة الربح", text(percent(t.margin_pct))}};
  // Any grouping other than "service" or "user" is labelled as by month. The label serves both as
  // part of the table title and as its first heading.
  const std::string groupLabel = report.group_by == "service" ? "الخدمة"
                                 : report.group_by == "user"  ? "الموظف"
                                                              : "الشهر";
  Table groups{"حسب " + groupLabel,
               {{groupLabel, 2.2}, {"الحجوزات", 1}, {"المبيعات", 1.3}, {"التكلفة", 1.3}, {"الربح", 1.3},
                {"نسبة الربح", 1}},
               {},
               "لا توجد حجوزات في هذه الفترة"};
  for (const auto& g : report.groups) {
    std::vector<Cell> row{text(g.label)};
    // The loop takes the cells by non-const reference from a temporary vector, which lives until
    // the loop ends, so they can be moved out.
    for (auto& cell : profitTotals(g.totals)) row.push_back(std::move(cell));
    groups.rows.push_back(std::move(row));
  }
  Table details{"تفاصيل الحجوزات",
                {{"الحجز", 1.2},
                 {"تاريخ السفر", 1.2},
                 {"الخدمة", 1.3},
                 {"الموظف", 1.3},
                 {"الحالة", 1.1},
                 {"البيع", 1.2},
                 {"عملة البيع", 0.8},
                 {"التكلفة", 1.2},
                 {"عملة التكلفة", 0.8},
                 {"الربح $", 1.1}},
                {},
                "لا توجد حجوزات في هذه الفترة"};
  // A booking without a number yet is printed as new. Each amount is followed by its currency
  // because the two sides of one booking may differ.
  for (const auto& r : report.rows)
    details.rows.push_back({text(r.number.value_or("جديد")), text(r.travel_date), text(r.service_name),
                            text(r.user_name), text(statusLabel(r)), money(r.sale, r.sale_currency),
                            text(r.sale_currency), money(r.cost, r.cost_currency), text(r.cost_currency),
                            base(r.profit_base)});
  d.tables = {std::move(groups), std::move(details)};
  missingRatesNote(d, report.missing_rates);
  d.notes.push_back(
      "البيع والتكلفة بسعر صرف يوم إنشاء الحجز. الحجز الملغى: ما بقي من العميل بعد الاسترداد، مقابل ما احتفظ به "
      "المورد.");
  return d;
}

// Covers either one cashbox or all of them, depending on whether the report has a `cashbox_id`.
// Amounts stay in their own currency throughout, with no converted total, so there is one closing
// figure per currency.
Document document(const rules::CashMovement& m, const Head& head) {
  const bool one = m.cashbox_id.has_value();
  // The name comes from the first cashbox in the report. If the list is empty or the name is
  // blank, the general title is used, though the layout remains that of a single cashbox.
  const std::string name = one && !m.cashboxes.empty() ? m.cashboxes.front().name : "";
  Document d = start(head, one && !name.empty() ? "حركة " + name : "حركة الصناديق", fromTo(m.from, m.to));
  Table currencies{"حسب العملة",
                   {{"العملة", 1}, {"أول المدة", 1.4}, {"الداخل", 1.4}, {"الخارج", 1.4}, {"آخر المدة", 1.4}},
                   {},
                   "لا توجد صناديق"};
  for (const auto& c : m.currencies) {
    d.figures.push_back({"آخر المدة · " + c.currency, money(c.closing, c.currency)});
    currencies.rows.push_back({text(c.currency), money(c.opening, c.currency), money(c.total_in, c.currency),
                               money(c.total_out, c.currency), money(c.closing, c.currency)});
  }
  Table balances{"الأرصدة",
                 {{"الصندوق", 2},
                  {"العملة", 0.8},
                  {"أول المدة", 1.3},
                  {"الداخل", 1.3},
                  {"الخارج", 1.3},
                  {"آخر المدة", 1.3}},
                 {},
                 "لا توجد صناديق"};
  for (const auto& c : m.cashboxes) {
    const auto& t = c.totals;
    balances.rows.push_back({text(c.name), text(t.currency), money(t.opening, t.currency),
                             money(t.total_in, t.currency), money(t.total_out, t.currency),
                             money(t.closing, t.currency)});
  }
  Table lines{"الحركات (" + std::to_string(m.lines.size()) + ")", {}, {}, "لا توجد حركات في هذه الفترة"};
  lines.columns = {{"التاريخ", 1.1}, {"رقم السند", 1.2}, {"النوع", 0.8}};
  // The cashbox column would repeat one name on every line, so a report on a single cashbox drops
  // it: eight columns instead of nine. The row loop below tests the same flag and must put the
  // cell in the same place.
  if (!one) lines.columns.push_back({"الصندوق", 1.3});
  for (const Column& c : std::initializer_list<Column>{
           {"الطرف / البيان", 2.2}, {"العملة", 0.7}, {"داخل", 1.1}, {"خارج", 1.1}, {"الرصيد", 1.2}})
    lines.columns.push_back(c);
  for (const auto& l : m.lines) {
    // Party and note share a column. With both, the text is "party · note"; with only one, it
    // stands without the separator, and with neither the cell is empty.
    std::string party = l.party_name.value_or("");
    if (l.note && !l.note->empty()) party += (party.empty() ? "" : " · ") + *l.note;
    std::vector<Cell> row{text(l.date), orDash(l.number), text(voucherTypeLabel(l.type))};
    if (!one) row.push_back(text(l.cashbox_name));
    // Zero is left blank in the in and out columns, so a line shows only the side that moved; the
    // running balance is printed even when it is zero.
    for (Cell& c : std::vector<Cell>{text(party), text(l.currency), unlessZero(l.in, l.currency),
                                     unlessZero(l.out, l.currency), money(l.balance, l.currency)})
      row.push_back(std::move(c));
    lines.rows.push_back(std::move(row));
  }
  d.tables = {std::move(balances), std::move(currencies), std::move(lines)};
  return d;
}

// One row per entry of the report, in the customer's booking currency, with the converted amount
// last. The headline figures use only converted amounts, since rows in different currencies cannot
// be added.
Document document(const rules::Receivables& r, const Head& head) {
  Document d = start(head, "ذمم العملاء",
                     "حتى " + r.as_of + " · كل عميل بعملة حجوزاته، والإجمالي بالدولار بسعر اليوم");
  // `aging_base` is read by position, youngest debt first: index 0 is up to 30 days and index 3 is
  // more than 90. A change in the order of the buckets would put sums under the wrong label
  // without an error.
  d.figures = {{"الإجمالي", base(r.total_base)},
               {"حتى 30 يوماً", base(r.aging_base[0])},
               {"31 – 60 يوماً", base(r.aging_base[1])},
               {"61 – 90 يوماً", base(r.aging_base[2])},
               {"أكثر من 90 يوماً", base(r.aging_base[3])},
               {"العملاء", count(static_cast<long long>(r.rows.size()))}};
  Table rows{"المتبقي على العملاء",
             {{"العميل", 1.9},
              {"الموبايل", 1.5},
              {"العملة", 0.7},
              {"الحجوزات", 0.9},
              {"البيع", 1.2},
              {"المدفوع", 1.2},
              {"المتبقي", 1.2},
              {"أقدم دين (يوم)", 1},
              {"بالدولار", 1.1}},
             {},
             "لا توجد ذمم على العملاء"};
  for (const auto& row : r.rows)
    rows.rows.push_back({text(row.name), text(row.mobile.value_or("")), text(row.currency), count(row.bookings),
                         money(row.sale, row.currency), money(row.paid, row.currency),
                         money(row.remaining, row.currency), count(row.oldest_days), base(row.remaining_base)});
  d.tables = {std::move(rows)};
  missingRatesNote(d, r.missing_rates);
  return d;
}

// Negative amounts are expected here and printed as they are; the closing note explains them as
// advances beyond the cost of the bookings.
Document document(const rules::Payables& p, const Head& head) {
  Document d =
      start(head, "ذمم الموردين", "حتى " + p.as_of + " · كل مورد بعملة التعامل، والإجمالي بالدولار بسعر اليوم");
  // A supplier can have several rows, one for each currency, so the count goes by distinct id: one
  // supplier owed in USD and EUR makes two rows but counts once.
  std::set<std::string> suppliers;
  for (const auto& row : p.rows) suppliers.insert(row.supplier_id);
  d.figures = {{"المستحق للموردين", base(p.total_base)},
               {"الموردون", count(static_cast<long long>(suppliers.size()))}};
  Table rows{"المستحق لكل مورد",
             {{"المورد", 2.2}, {"العملة", 0.8}, {"التكاليف", 1.3}, {"المدفوع", 1.3}, {"المستحق", 1.3},
              {"بالدولار", 1.2}},
             {},
             "لا توجد ذمم للموردين"};
  for (const auto& row : p.rows)
    rows.rows.push_back({text(row.name), text(row.currency), money(row.cost, row.currency),
                         money(row.paid, row.currency), money(row.remaining, row.currency),
                         base(row.remaining_base)});
  d.tables = {std::move(rows)};
  missingRatesNote(d, p.missing_rates);
  d.notes.push_back("المبلغ السالب يعني أن المكتب دفع للمورد سلفة أكثر من تكاليف حجوزاته.");
  return d;
}

// Leads from sales to net profit for one month. Expenses appear as a single sum in the account
// table and by item in the second one.
Document document(const rules::Pnl& pnl, const Head& head) {
  Document d = start(head, "الأرباح والخسائر",
                     "شهر " + pnl.month + " (" + fromTo(pnl.from, pnl.to) + ") · المبالغ بالدولار");
  const auto& b = pnl.bookings;
  d.figures = {{"المبيعات", base(b.sale_base)},
               {"تكلفة الحجوزات", base(b.cost_base)},
               {"ربح الحجوزات", base(b.profit_base)},
               {"المصاريف", base(pnl.expenses_base)},
               {"صافي الربح", base(pnl.net_base)},
               {"الحجوزات", count(b.bookings)}};
  // The minus and equals signs are part of the labels, and the amounts are printed as the report
  // gives them. The rows are fixed, so this table is not empty and its empty text is left blank.
  Table account{"الحساب",
                {{"البند", 3}, {"المبلغ", 1.5}},
                {{text("المبيعات"), base(b.sale_base)},
                 {text("− تكلفة الحجوزات"), base(b.cost_base)},
                 {text("= ربح الحجوزات"), base(b.profit_base)},
                 {text("− المصاريف"), base(pnl.expenses_base)},
                 {text("= صافي الربح"), base(pnl.net_base)}},
                ""};
  Table expenses{"المصاريف", {{"البند", 3}, {"عدد السندات", 1}, {"المبلغ", 1.5}}, {}, "لا توجد مصاريف في هذا الشهر"};
  for (const auto& e : pnl.expenses) expenses.rows.push_back({text(e.name), count(e.vouchers), base(e.amount_base)});
  d.tables = {std::move(account), std::move(expenses)};
  missingRatesNote(d, pnl.missing_rates);
  d.notes.push_back("ربح الحجوزات حسب تاريخ السفر، والمصاريف حسب تاريخ السند، كل سند بسعر الصرف المحفوظ فيه.");
  return d;
}

// Sends two names: a plain ASCII one for clients that do not read the extended form, and the real
// one, percent-encoded as UTF-8. `name` must therefore already be UTF-8, because its bytes are
// encoded as they stand.
std::string contentDisposition(const std::string& asciiName, const std::string& name) {
  std::string plain;
  for (const char c : asciiName) {
    // Only letters, digits, dot, hyphen and underscore pass, so a quote or line break cannot end
    // the quoted value early. Each other byte becomes one underscore: "a b.pdf" gives "a_b.pdf",
    // and a two-byte letter gives two.
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                      c == '-' || c == '_';
    plain += safe ? c : '_';
  }
  // RFC 5987 attr-chars stay; every other byte is percent-encoded, after path and control characters are
  // replaced so that the decoded name can only be a file name.
  std::string encoded;
  constexpr char kHex[] = "0123456789ABCDEF";
  for (const char ch : name) {
    // Unsigned, because bytes above 0x7F could be negative as plain `char`, which would pass the
    // test for control characters and give a negative index into the hex digits.
    auto c = static_cast<unsigned char>(ch);
    // This must come before the encoding, since an encoded slash would turn back into a slash when
    // the client decodes it. "a/b 1.pdf" ends up as "a_b%201.pdf".
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') c = '_';
    const bool attr = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      std::string_view{"!#$&+-.^_`|~"}.find(static_cast<char>(c)) != std::string_view::npos;
    if (attr) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      // High half first, then the low half: byte 0xD9 gives digits 13 and 9, written as "%D9".
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0xF];
    }
  }
  return "attachment; filename=\"" + plain + "\"; filename*=UTF-8''" + encoded;
}

}  // namespace tarvo::app::reports
