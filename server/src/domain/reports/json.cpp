/*
 * Translates between JSON and the report types: the from_json functions read the input records,
 * and the to_json functions write the finished reports. Amounts and row order pass through as the
 * reports computed them, with no rounding or sorting here. Optional values that are not set are
 * written as null, so their keys are always present. The sample data set is also prepared here,
 * with its ids replaced on request.
 */
#include "domain/reports/json.hpp"

#include "domain/data/tables.hpp"
#include "domain/finance/json.hpp"

namespace tarvo::domain::reports {

namespace {

using finance::nullable;
using finance::optional_number;
using finance::optional_text;
using finance::text_or_empty;

// Joins the finance overloads brought in by the using-declaration above, so calls look the same
// for counts of days as for text and amounts.
Json nullable(const std::optional<long long>& value) { return value ? Json(*value) : Json(nullptr); }

// Writes every bucket under its label, also those at 0, so a reader can rely on the full set of
// keys.
Json aging_json(const Aging& aging) {
  Json out = Json::object();
  for (std::size_t b = 0; b < kAgingBuckets.size(); ++b) out[std::string(kAgingBuckets[b])] = aging[b];
  return out;
}

}  // namespace

// The fields read with at() are required, and a missing one throws: id, saleAmount, saleCurrency
// and status.
void from_json(const Json& j, ReportBooking& b) {
  b.id = j.at("id").get<std::string>();
  b.number = optional_text(j, "number");
  b.service_type_id = text_or_empty(j, "serviceTypeId");
  b.supplier_id = optional_text(j, "supplierId");
  // The default covers only an absent key; a travelerIds that is present but null throws.
  b.traveler_ids = j.value("travelerIds", std::vector<std::string>{});
  b.travel_date = text_or_empty(j, "travelDate");
  b.sale_amount = j.at("saleAmount").get<double>();
  b.sale_currency = j.at("saleCurrency").get<std::string>();
  b.cost_amount = optional_number(j, "costAmount");
  b.cost_currency = optional_text(j, "costCurrency");
  b.status = j.at("status").get<std::string>();
  b.created_by = optional_text(j, "createdBy");
  b.created_at = text_or_empty(j, "createdAt");
}

// Needs an id and a currency. A cashbox without isActive counts as active, so it appears in the
// cash report and on the dashboard.
void from_json(const Json& j, ReportCashbox& c) {
  c.id = j.at("id").get<std::string>();
  c.name = text_or_empty(j, "name");
  c.currency = j.at("currency").get<std::string>();
  c.is_active = j.value("isActive", true);
}

// Only the id is required. A traveler without passportExpiry never raises the passport warning.
void from_json(const Json& j, ReportTraveler& t) {
  t.id = j.at("id").get<std::string>();
  t.full_name = text_or_empty(j, "fullName");
  t.mobile = optional_text(j, "mobile");
  t.passport_no = optional_text(j, "passportNo");
  t.passport_expiry = optional_text(j, "passportExpiry");
}

// Only travelerId is required. The dashboard looks just at documents whose typeKey is "visa" and
// that have an expiry date, so others load without effect there.
void from_json(const Json& j, ReportDocument& d) {
  d.traveler_id = j.at("travelerId").get<std::string>();
  d.type_key = text_or_empty(j, "typeKey");
  d.expiry_date = optional_text(j, "expiryDate");
}

// The JSON library turns a braced list into an object only if each element is a pair that starts
// with a string. One entry of another shape would turn the whole result into an array, here and in
// the other writers.
Json to_json(const ProfitTotals& t) {
  return {{"bookings", t.bookings},
          {"saleBase", t.sale_base},
          {"costBase", t.cost_base},
          {"profitBase", t.profit_base},
          {"marginPct", nullable(t.margin_pct)}};
}

Json to_json(const ProfitReport& report) {
  Json groups = Json::array();
  for (const auto& g : report.groups) {
    // The totals form the group object itself, and key and label are added beside them, so a group
    // is flat while the report's own totals stay nested under "totals".
    Json group = to_json(g.totals);
    group["key"] = g.key;
    group["label"] = g.label;
    groups.push_back(std::move(group));
  }
  Json rows = Json::array();
  for (const auto& r : report.rows) {
    rows.push_back({{"bookingId", r.booking_id},
                    {"number", nullable(r.number)},
                    {"travelDate", r.travel_date},
                    {"serviceName", r.service_name},
                    {"userName", r.user_name},
                    {"status", r.status},
                    {"cancelled", r.cancelled},
                    {"sale", r.sale},
                    {"saleCurrency", r.sale_currency},
                    {"cost", r.cost},
                    {"costCurrency", r.cost_currency},
                    {"saleBase", r.sale_base},
                    {"costBase", r.cost_base},
                    {"profitBase", r.profit_base}});
  }
  return {{"from", report.from},
          {"to", report.to},
          {"groupBy", report.group_by},
          {"groups", groups},
          {"rows", rows},
          {"totals", to_json(report.totals)},
          {"missingRates", report.missing_rates}};
}

namespace {

// Shared by the cashbox and the currency lists, so both carry the same five keys.
Json totals_json(const CashTotals& t) {
  return {{"currency", t.currency},
          {"opening", t.opening},
          {"totalIn", t.total_in},
          {"totalOut", t.total_out},
          {"closing", t.closing}};
}

}  // namespace

Json to_json(const CashMovement& m) {
  Json cashboxes = Json::array();
  for (const auto& c : m.cashboxes) {
    // Starts from the totals and adds the cashbox's id and name at the same level.
    Json box = totals_json(c.totals);
    box["cashboxId"] = c.cashbox_id;
    box["name"] = c.name;
    cashboxes.push_back(std::move(box));
  }
  Json currencies = Json::array();
  for (const auto& t : m.currencies) currencies.push_back(totals_json(t));
  Json lines = Json::array();
  for (const auto& l : m.lines) {
    // The lines must keep their order, since each balance is the one left after that line.
    lines.push_back({{"voucherId", l.voucher_id},
                     {"date", l.date},
                     {"number", nullable(l.number)},
                     {"type", l.type},
                     {"cashboxId", l.cashbox_id},
                     {"cashboxName", l.cashbox_name},
                     {"partyName", nullable(l.party_name)},
                     {"note", nullable(l.note)},
                     {"currency", l.currency},
                     {"in", l.in},
                     {"out", l.out},
                     {"balance", l.balance}});
  }
  return {{"from", m.from},
          {"to", m.to},
          {"cashboxId", nullable(m.cashbox_id)},
          {"cashboxes", cashboxes},
          {"currencies", currencies},
          {"lines", lines}};
}

// Row amounts are in the row's own currency; remainingBase, totalBase and agingBase are in the
// base currency. A travelerId of null marks a row grouped by the payer's name.
Json to_json(const Receivables& r) {
  Json rows = Json::array();
  for (const auto& row : r.rows) {
    rows.push_back({{"travelerId", nullable(row.traveler_id)},
                    {"name", row.name},
                    {"mobile", nullable(row.mobile)},
                    {"currency", row.currency},
                    {"bookings", row.bookings},
                    {"sale", row.sale},
                    {"paid", row.paid},
                    {"remaining", row.remaining},
                    {"oldestDays", row.oldest_days},
                    {"aging", aging_json(row.aging)},
                    {"remainingBase", row.remaining_base}});
  }
  return {{"asOf", r.as_of},
          {"rows", rows},
          {"totalBase", r.total_base},
          {"agingBase", aging_json(r.aging_base)},
          {"missingRates", r.missing_rates}};
}

// As in the receivables, cost, paid and remaining are in the row's currency and only the Base
// fields can be compared across rows.
Json to_json(const Payables& p) {
  Json rows = Json::array();
  for (const auto& row : p.rows) {
    rows.push_back({{"supplierId", row.supplier_id},
                    {"name", row.name},
                    {"currency", row.currency},
                    {"cost", row.cost},
                    {"paid", row.paid},
                    {"remaining", row.remaining},
                    {"remainingBase", row.remaining_base}});
  }
  return {{"asOf", p.as_of}, {"rows", rows}, {"totalBase", p.total_base}, {"missingRates", p.missing_rates}};
}

Json to_json(const Pnl& pnl) {
  Json expenses = Json::array();
  for (const auto& e : pnl.expenses) {
    expenses.push_back({{"name", e.name}, {"vouchers", e.vouchers}, {"amountBase", e.amount_base}});
  }
  return {{"month", pnl.month},
          {"from", pnl.from},
          {"to", pnl.to},
          {"bookings", to_json(pnl.bookings)},
          {"expenses", expenses},
          {"expensesBase", pnl.expenses_base},
          {"netBase", pnl.net_base},
          {"missingRates", pnl.missing_rates}};
}

Json to_json(const Dashboard& d) {
  Json items = Json::array();
  for (const auto& i : d.items) {
    items.push_back({{"kind", i.kind},
                     {"refId", i.ref_id},
                     {"title", i.title},
                     {"detail", nullable(i.detail)},
                     {"date", nullable(i.date)},
                     {"daysLeft", nullable(i.days_left)}});
  }
  // Stays null when the dashboard was built without finance input, which sets it apart from
  // finance data with empty lists.
  Json finance = nullptr;
  if (d.finance) {
    Json cashboxes = Json::array();
    for (const auto& c : d.finance->cashboxes) {
      cashboxes.push_back({{"id", c.id}, {"name", c.name}, {"currency", c.currency}, {"balance", c.balance}});
    }
    Json recent = Json::array();
    // Reads through pointers into the caller's voucher list, so the dashboard must be written
    // while that list still exists.
    for (const auto* v : d.finance->recent_vouchers) {
      recent.push_back({{"id", v->id},
                        {"number", nullable(finance::voucher_number(*v))},
                        {"type", v->type},
                        {"direction", v->direction},
                        {"amount", v->amount},
                        {"currency", v->currency},
                        {"partyName", nullable(v->party_name)},
                        {"date", v->date}});
    }
    finance = {{"cashboxes", cashboxes},
               {"receivablesBase", nullable(d.finance->receivables_base)},
               {"missingRates", d.finance->missing_rates},
               {"recentVouchers", recent}};
  }
  return {{"today", d.today},
          {"openBookings", d.open_bookings},
          {"docsPending", d.docs_pending},
          {"attention",
           {{"items", items},
            {"counts",
             {{"missing_docs", d.missing_docs},
              {"passport_expiring", d.passport_expiring},
              {"visa_expiring", d.visa_expiring}}}}},
          {"finance", finance}};
}

// With an empty id_of the sample keeps its own ids. Otherwise id_of must give the same result each
// time for the same id, since records refer to each other by id and would lose their links if two
// calls differed.
Json reports_sample(const std::function<std::string(std::string_view)>& id_of) {
  Json sample = data::table("reports-sample");
  if (!id_of) return sample;
  // An absent key or a null, such as a booking without a supplier, is left as it is and id_of is
  // not called.
  const auto map_id = [&](Json& record, const char* key) {
    auto found = record.find(key);
    if (found != record.end() && found->is_string()) *found = id_of(found->get<std::string>());
  };
  // Here the ids are the keys, which cannot be changed in place, so a new object is built and
  // swapped in. If id_of gave two ids the same result, the later name would replace the earlier
  // one.
  const auto map_names = [&](Json& names) {
    Json mapped = Json::object();
    for (const auto& [key, name] : names.items()) mapped[id_of(key)] = name;
    names = std::move(mapped);
  };
  for (auto& b : sample["bookings"]) {
    for (const char* key : {"id", "serviceTypeId", "supplierId", "createdBy"}) map_id(b, key);
    // Unlike map_id, this expects every entry to be a string and throws on anything else.
    for (auto& t : b["travelerIds"]) t = id_of(t.get<std::string>());
  }
  for (auto& v : sample["vouchers"]) {
    // The partyId is mapped whatever the party type, so it keeps matching the traveler, supplier
    // or cashbox it names. The two reversal fields keep a voucher and its reversal linked.
    for (const char* key : {"id", "cashboxId", "bookingId", "partyId", "reversesId", "reversedBy"})
      map_id(v, key);
  }
  for (auto& c : sample["cashboxes"]) map_id(c, "id");
  for (auto& t : sample["travelers"]) map_id(t, "id");
  for (auto& d : sample["documents"]) map_id(d, "travelerId");
  // These keys must go through the same mapping as the serviceTypeId, createdBy and supplierId of
  // the bookings, or the reports would not find the names.
  for (const char* table : {"serviceNames", "userNames", "supplierNames"}) map_names(sample[table]);
  return sample;
}

}  // namespace tarvo::domain::reports
