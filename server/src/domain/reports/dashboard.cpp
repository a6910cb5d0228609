/*
 * Assembles the start page figures: open bookings, items that need attention and, when finance
 * input is given, cashbox balances, recent vouchers and receivables. Attention items are first
 * gathered as light candidates that point into the input lists; all of them are counted, but only
 * the first few in order are built in full. The finance part feeds balances and recent vouchers
 * from one visitor, which shares its pass over the vouchers with the receivables when those are
 * wanted.
 */
#include <algorithm>
#include <cstdint>

#include "domain/finance/id_index.hpp"
#include "domain/finance/literal.hpp"
#include "domain/reports/customer_money.hpp"
#include "domain/reports/dates.hpp"
#include "domain/reports/reports.hpp"
#include "domain/reports/text.hpp"

namespace tarvo::domain::reports {

namespace {

constexpr std::size_t kRecentVouchers = 5;

bool is_open_status(std::string_view status) {
  return status == "draft" || status == "docs_pending" || status == "processing" || status == "confirmed";
}

// An attention item before it is built: the lists are long and only the first few items are kept.
struct Candidate {
  const char* kind;
  std::uint32_t index;  // into the bookings, travellers or documents, by kind
  long long days_left;
  // Points at a traveler's full_name or at the static booking title, so the travelers list must
  // stay alive and unchanged while candidates are in use.
  const std::string* title;
};

// The booking list is long: its open bookings are counted in the same pass.
std::vector<Candidate> attention_candidates(const std::string& today,
                                            const std::vector<ReportBooking>& bookings,
                                            const std::vector<ReportTraveler>& travelers,
                                            const std::vector<ReportDocument>* documents,
                                            long long& open_bookings) {
  finance::IdIndex traveler_ids(travelers.size());
  for (std::size_t i = 0; i < travelers.size(); ++i)
    traveler_ids.intern(travelers[i].id, static_cast<std::uint32_t>(i));
  const auto find = [&](std::string_view id) -> const ReportTraveler* {
    const auto at = traveler_ids.find(id);
    return at == finance::IdIndex::kAbsent ? nullptr : &travelers[at];
  };
  // Static because candidates keep a pointer to it after this function returns.
  static const std::string booking_title = "حجز";
  const long long today_day = day_number(today);
  // Negative for a date already past, so a docs_pending booking whose travel date has gone by
  // sorts ahead of the coming ones.
  const auto days_left = [&](std::string_view date) { return day_number(date) - today_day; };

  std::vector<Candidate> items;
  for (std::size_t i = 0; i < bookings.size(); ++i) {
    const auto& b = bookings[i];
    if (is_open_status(b.status)) ++open_bookings;
    if (!finance::is(b.status, "docs_pending")) continue;
    const auto* first = b.traveler_ids.empty() ? nullptr : find(b.traveler_ids.front());
    items.push_back({"missing_docs", static_cast<std::uint32_t>(i), days_left(b.travel_date),
                     first ? &first->full_name : &booking_title});
  }
  // Both ends of the window count: a passport expiring today or exactly on the limit is listed,
  // one that has already expired is not. The zero-padded dates make text comparison follow the
  // calendar.
  const auto passport_limit = add_months(today, kPassportWarningMonths);
  for (std::size_t i = 0; i < travelers.size(); ++i) {
    const auto& t = travelers[i];
    if (!t.passport_expiry || *t.passport_expiry < today || *t.passport_expiry > passport_limit) continue;
    items.push_back(
        {"passport_expiring", static_cast<std::uint32_t>(i), days_left(*t.passport_expiry), &t.full_name});
  }
  const auto visa_limit = add_days(today, kVisaWarningDays);
  static const std::vector<ReportDocument> no_documents;
  // Without documents this loop makes no candidates, so a visa candidate implies a non-null
  // documents pointer, which attention_item relies on.
  const auto& docs = documents ? *documents : no_documents;
  for (std::size_t i = 0; i < docs.size(); ++i) {
    const auto& d = docs[i];
    const auto* traveler = find(d.traveler_id);
    // A visa whose traveler is not in the list is skipped, as there would be no name to use as its
    // title.
    if (d.type_key != "visa" || !d.expiry_date || *d.expiry_date < today || *d.expiry_date > visa_limit ||
        !traveler)
      continue;
    items.push_back(
        {"visa_expiring", static_cast<std::uint32_t>(i), days_left(*d.expiry_date), &traveler->full_name});
  }
  return items;
}

AttentionItem attention_item(const Candidate& c, const std::vector<ReportBooking>& bookings,
                             const std::vector<ReportTraveler>& travelers,
                             const std::vector<ReportDocument>* documents) {
  const std::string_view kind = c.kind;
  if (kind == "missing_docs") {
    const auto& b = bookings[c.index];
    return {c.kind, b.id, *c.title, b.number, b.travel_date, c.days_left};
  }
  if (kind == "passport_expiring") {
    const auto& t = travelers[c.index];
    return {c.kind, t.id, *c.title, t.passport_no, t.passport_expiry, c.days_left};
  }
  // Only visa candidates get this far. The item refers to the traveler, not to the document.
  const auto& d = (*documents)[c.index];
  return {c.kind, d.traveler_id, *c.title, std::nullopt, d.expiry_date, c.days_left};
}

// Newest date first, then the latest created. Full ties give false both ways, so FirstSorted keeps
// them in the order offered.
bool newer(const Voucher& a, const Voucher& b) {
  const int dates = a.date.compare(b.date);
  return dates != 0 ? dates > 0 : a.created_at > b.created_at;
}

// The first `count` items of a stable sort by `less` of the items offered, in the order offered, without
// sorting them all.
template <typename T, typename Less>
class FirstSorted {
 public:
  // Keeps pointers to the offered items, not copies, so they must outlive this object. The count
  // must be at least 1, because offer reads the last kept item once the list is full.
  FirstSorted(Less less, std::size_t count) : less_(less), count_(count) {}

  void offer(const T& item) {
    // An item equal to the last kept one is turned away too, since the earlier of two equals wins
    // in a stable sort.
    if (kept_.size() == count_ && !less_(item, *kept_.back())) return;
    // Walks back from the end past the items that sort after the new one. With 2, 5 and 9 kept and
    // a count of 3, offering 4 gives 2, 4, 5. An equal item stops the walk, so the new one lands
    // behind it.
    auto at = kept_.size();
    while (at > 0 && less_(item, *kept_[at - 1])) --at;
    kept_.insert(kept_.begin() + static_cast<std::ptrdiff_t>(at), &item);
    if (kept_.size() > count_) kept_.pop_back();
  }
  const std::vector<const T*>& items() const { return kept_; }

 private:
  Less less_;
  std::size_t count_;
  std::vector<const T*> kept_;
};

// Every item has a number of days left, so no null sorts last here.
bool attention_before(const Candidate& a, const Candidate& b) {
  if (a.days_left != b.days_left) return a.days_left < b.days_left;
  return compare_text(*a.title, *b.title) < 0;
}

}  // namespace

Dashboard dashboard(const std::string& today, const std::vector<ReportBooking>& bookings,
                    const std::vector<ReportTraveler>& travelers,
                    const std::vector<ReportDocument>* documents, const DashboardFinanceInput* finance) {
  Dashboard out;
  out.today = today;
  const auto candidates = attention_candidates(today, bookings, travelers, documents, out.open_bookings);
  // Counts cover every candidate, so they can be higher than the number of items listed.
  for (const auto& item : candidates) {
    const std::string_view kind = item.kind;
    if (kind == "missing_docs") ++out.missing_docs;
    if (kind == "passport_expiring") ++out.passport_expiring;
    if (kind == "visa_expiring") ++out.visa_expiring;
  }
  FirstSorted<Candidate, decltype(&attention_before)> first(attention_before, kAttentionLimit);
  for (const auto& c : candidates) first.offer(c);
  for (const auto* c : first.items()) out.items.push_back(attention_item(*c, bookings, travelers, documents));
  out.docs_pending = out.missing_docs;

  if (finance) {
    DashboardFinance f;
    // Each cashbox id's sum, at the position of its first cashbox.
    finance::IdIndex cashbox_ids(finance->cashboxes.size());
    for (std::size_t i = 0; i < finance->cashboxes.size(); ++i)
      cashbox_ids.intern(finance->cashboxes[i].id, static_cast<std::uint32_t>(i));
    std::vector<double> sums(finance->cashboxes.size(), 0.0);
    FirstSorted<Voucher, decltype(&newer)> recent(newer, kRecentVouchers);
    // Has to run once for each voucher, in list order, on both branches below; a second run would
    // double the balances.
    const auto visit = [&](const Voucher& v) {
      const auto at = cashbox_ids.find(v.cashbox_id);
      // A voucher of an unknown cashbox adds to no balance but can still show among the recent
      // ones.
      if (at != finance::IdIndex::kAbsent) sums[at] += finance::signed_amount(v);
      recent.offer(v);
    };
    // One pass over the long voucher list serves the receivables too.
    if (finance->receivables) {
      CustomerMoney money(bookings, finance->vouchers, finance->rates, visit);
      // No travelers are passed because only the total and the missing rates are used here, not
      // the row names.
      const auto owed = receivables_of(bookings, money, finance->rates, today, {});
      f.receivables_base = owed.total_base;
      f.missing_rates = owed.missing_rates;
    } else {
      for (const auto& v : finance->vouchers) visit(v);
    }
    // These are pointers into finance->vouchers, so that list must outlive the returned dashboard.
    f.recent_vouchers = recent.items();
    // Inactive cashboxes were summed above but are not shown. The lookup cannot miss, as each id
    // was added to the index before the pass.
    for (const auto& c : finance->cashboxes) {
      if (!c.is_active) continue;
      f.cashboxes.push_back(
          {c.id, c.name, c.currency, finance::round_money(sums[cashbox_ids.find(c.id)], c.currency)});
    }
    out.finance = std::move(f);
  }
  return out;
}

}  // namespace tarvo::domain::reports
