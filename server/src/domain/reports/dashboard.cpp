#include <algorithm>
#include <unordered_map>

#include "domain/reports/dates.hpp"
#include "domain/reports/reports.hpp"
#include "domain/reports/text.hpp"

namespace tarvo::domain::reports {

namespace {

constexpr std::size_t kRecentVouchers = 5;

bool is_open_status(std::string_view status) {
  return status == "draft" || status == "docs_pending" || status == "processing" || status == "confirmed";
}

std::vector<AttentionItem> attention_items(const std::string& today,
                                           const std::vector<ReportBooking>& bookings,
                                           const std::vector<ReportTraveler>& travelers,
                                           const std::vector<ReportDocument>* documents) {
  std::unordered_map<std::string_view, const ReportTraveler*> by_id;
  for (const auto& t : travelers) by_id.emplace(t.id, &t);
  const auto find = [&](std::string_view id) -> const ReportTraveler* {
    auto found = by_id.find(id);
    return found == by_id.end() ? nullptr : found->second;
  };
  std::vector<AttentionItem> items;
  for (const auto& b : bookings) {
    if (b.status != "docs_pending") continue;
    const auto* first = b.traveler_ids.empty() ? nullptr : find(b.traveler_ids.front());
    items.push_back({"missing_docs", b.id, first ? first->full_name : "حجز", b.number, b.travel_date,
                     days_between(today, b.travel_date)});
  }
  const auto passport_limit = add_months(today, kPassportWarningMonths);
  for (const auto& t : travelers) {
    if (!t.passport_expiry || *t.passport_expiry < today || *t.passport_expiry > passport_limit) continue;
    items.push_back({"passport_expiring", t.id, t.full_name, t.passport_no, t.passport_expiry,
                     days_between(today, *t.passport_expiry)});
  }
  const auto visa_limit = add_days(today, kVisaWarningDays);
  static const std::vector<ReportDocument> no_documents;
  for (const auto& d : documents ? *documents : no_documents) {
    const auto* traveler = find(d.traveler_id);
    if (d.type_key != "visa" || !d.expiry_date || *d.expiry_date < today || *d.expiry_date > visa_limit ||
        !traveler)
      continue;
    items.push_back({"visa_expiring", d.traveler_id, traveler->full_name, std::nullopt, d.expiry_date,
                     days_between(today, *d.expiry_date)});
  }
  return items;
}

bool newer(const Voucher* a, const Voucher* b) {
  if (a->date != b->date) return a->date > b->date;
  return a->created_at > b->created_at;
}

// The first `count` items of a stable sort by `less`, without sorting them all.
template <typename T, typename Less>
std::vector<T> first_sorted(const std::vector<T>& items, Less less, std::size_t count) {
  std::vector<T> kept;
  for (const auto& item : items) {
    if (kept.size() == count && !less(item, kept.back())) continue;
    auto at = kept.size();
    while (at > 0 && less(item, kept[at - 1])) --at;
    kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(at), item);
    if (kept.size() > count) kept.pop_back();
  }
  return kept;
}

bool attention_before(const AttentionItem& a, const AttentionItem& b) {
  if (a.days_left != b.days_left) {
    if (!a.days_left) return false;
    if (!b.days_left) return true;
    return *a.days_left < *b.days_left;
  }
  return compare_text(a.title, b.title) < 0;
}

}  // namespace

Dashboard dashboard(const std::string& today, const std::vector<ReportBooking>& bookings,
                    const std::vector<ReportTraveler>& travelers,
                    const std::vector<ReportDocument>* documents, const DashboardFinanceInput* finance) {
  Dashboard out;
  out.today = today;
  out.items = attention_items(today, bookings, travelers, documents);
  for (const auto& item : out.items) {
    if (item.kind == "missing_docs") ++out.missing_docs;
    if (item.kind == "passport_expiring") ++out.passport_expiring;
    if (item.kind == "visa_expiring") ++out.visa_expiring;
  }
  out.items = first_sorted(out.items, attention_before, kAttentionLimit);
  out.open_bookings = std::count_if(bookings.begin(), bookings.end(),
                                    [](const ReportBooking& b) { return is_open_status(b.status); });
  out.docs_pending = out.missing_docs;

  if (finance) {
    DashboardFinance f;
    std::unordered_map<std::string_view, double> sums;
    for (const auto& v : finance->vouchers) sums[v.cashbox_id] += finance::signed_amount(v);
    for (const auto& c : finance->cashboxes) {
      if (!c.is_active) continue;
      auto found = sums.find(c.id);
      f.cashboxes.push_back({c.id, c.name, c.currency,
                             finance::round_money(found == sums.end() ? 0.0 : found->second, c.currency)});
    }
    if (finance->receivables) {
      const auto owed = receivables(bookings, finance->vouchers, finance->rates, today, {});
      f.receivables_base = owed.total_base;
      f.missing_rates = owed.missing_rates;
    }
    std::vector<const Voucher*> all;
    all.reserve(finance->vouchers.size());
    for (const auto& v : finance->vouchers) all.push_back(&v);
    f.recent_vouchers = first_sorted(all, newer, kRecentVouchers);
    out.finance = std::move(f);
  }
  return out;
}

}  // namespace tarvo::domain::reports
