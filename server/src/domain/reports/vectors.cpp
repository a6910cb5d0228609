/*
 * Exposes the report rules and query validators through a registry of named JSON functions. An
 * entry decodes its arguments into domain types, calls the rule and encodes the result. The small
 * rules read their arguments by position, while the reports read named fields of a single object
 * in the first position. Nothing here catches exceptions, so a missing required field or a wrong
 * type reaches the caller as the JSON library's exception.
 */
#include "domain/vectors/registry.hpp"

#include "domain/finance/json.hpp"
#include "domain/reports/dates.hpp"
#include "domain/reports/json.hpp"
#include "domain/reports/schemas.hpp"

namespace tarvo::domain::vectors {

namespace {

using namespace tarvo::domain::reports;
using finance::optional_text;

// The key must be present: at() throws when it is missing, and a null value fails the conversion
// to a vector. An empty array gives an empty vector.
template <typename T>
std::vector<T> list(const Json& record, const char* key) {
  return record.at(key).get<std::vector<T>>();
}

// Unlike list, treats a missing key and a null alike and gives an empty map; a value of another
// wrong type still throws.
Names names(const Json& record, const char* key) {
  const auto found = record.find(key);
  if (found == record.end() || found->is_null()) return {};
  return found->get<Names>();
}

std::vector<DatedRate> rates_of(const Json& record) { return list<DatedRate>(record, "rates"); }

// Trailing arguments may be left out. The size test must come first, because indexing a const
// array past its end is undefined; with one argument, index 1 gives nullopt.
std::optional<std::string> text_arg(const Json& args, std::size_t i) {
  if (args.size() <= i || args[i].is_null()) return std::nullopt;
  return args[i].get<std::string>();
}

// The entries capture nothing, so the local reference f may go out of scope once they are stored.
// Assigning to a name that already exists replaces its entry.
void register_small_rules(Registry& r) {
  auto& f = r.functions;
  f["roundBase"] = [](const Json& a) { return Json(round_base(a[0].get<double>())); };
  f["voucherBase"] = [](const Json& a) {
    return Json(voucher_base(a[0].get<Voucher>(), a[1].get<std::string>()));
  };
  f["withoutTransfers"] = [](const Json& a) {
    // Kept in a named local because the filter hands back pointers, which are read in the loop
    // below; a temporary would be gone by then.
    const auto vouchers = a[0].get<std::vector<Voucher>>();
    // Starts as an array so that an empty result is encoded as [] and not as null.
    Json out = Json::array();
    for (const auto* v : without_transfers(vouchers)) out.push_back(*v);
    return out;
  };
  f["toBaseOn"] = [](const Json& a) {
    // The rates are the fourth argument but are decoded first, since the lookup has to exist
    // before the conversion is called.
    const RateLookup rates(a[3].get<std::vector<DatedRate>>());
    return Json(to_base_on(a[0].get<double>(), a[1].get<std::string>(), a[2].get<std::string>(), rates));
  };
  f["missingRates"] = [](const Json& a) {
    return Json(missing_rates(a[0].get<std::vector<std::string>>(), a[1].get<std::vector<DatedRate>>()));
  };
  f["marginPct"] = [](const Json& a) {
    return finance::nullable(margin_pct(a[0].get<double>(), a[1].get<double>()));
  };
  f["agingBucket"] = [](const Json& a) {
    // The rule gives an index into kAgingBuckets; the entry returns the label at that index, not
    // the number.
    return Json(std::string(kAgingBuckets[aging_bucket(a[0].get<long long>())]));
  };
  f["addDays"] = [](const Json& a) { return Json(add_days(a[0].get<std::string>(), a[1].get<long long>())); };
  f["addMonths"] = [](const Json& a) {
    return Json(add_months(a[0].get<std::string>(), a[1].get<long long>()));
  };
  f["daysBetween"] = [](const Json& a) {
    return Json(days_between(a[0].get<std::string>(), a[1].get<std::string>()));
  };
  f["monthOf"] = [](const Json& a) { return Json(month_of(a[0].get<std::string>())); };
  f["monthRange"] = [](const Json& a) {
    const auto p = month_range(a[0].get<std::string>());
    // A braced list of pairs that each start with a string becomes a JSON object, here with the
    // keys "from" and "to".
    return Json{{"from", p.from}, {"to", p.to}};
  };
  f["periodOrMonth"] = [](const Json& a) {
    const auto p = period_or_month(a[0].get<std::string>(), text_arg(a, 1), text_arg(a, 2));
    return Json{{"from", p.from}, {"to", p.to}};
  };
}

void register_reports(Registry& r) {
  auto& f = r.functions;
  f["profitReport"] = [](const Json& a) {
    const auto& in = a[0];
    // The period is required, while the name maps may be missing or null. A missing groupBy means
    // "month", but an explicit null is not replaced by that default and throws.
    return to_json(profit_report(list<ReportBooking>(in, "bookings"), list<Voucher>(in, "vouchers"),
                                 rates_of(in), names(in, "serviceNames"), names(in, "userNames"),
                                 in.at("from").get<std::string>(), in.at("to").get<std::string>(),
                                 in.value("groupBy", std::string("month"))));
  };
  f["cashMovement"] = [](const Json& a) {
    const auto& in = a[0];
    return to_json(cash_movement(list<ReportCashbox>(in, "cashboxes"), list<Voucher>(in, "vouchers"),
                                 in.at("from").get<std::string>(), in.at("to").get<std::string>(),
                                 optional_text(in, "cashboxId")));
  };
  f["receivables"] = [](const Json& a) {
    const auto& in = a[0];
    // Stays empty when the travellers are missing or null, so the report also runs without them.
    std::unordered_map<std::string, ReportTraveler> travelers;
    if (in.contains("travelers") && !in.at("travelers").is_null()) {
      travelers = in.at("travelers").get<std::unordered_map<std::string, ReportTraveler>>();
    }
    return to_json(receivables(list<ReportBooking>(in, "bookings"), list<Voucher>(in, "vouchers"),
                               rates_of(in), in.at("asOf").get<std::string>(), travelers));
  };
  f["payables"] = [](const Json& a) {
    const auto& in = a[0];
    return to_json(payables(list<ReportBooking>(in, "bookings"), list<Voucher>(in, "vouchers"), rates_of(in),
                            in.at("asOf").get<std::string>(), names(in, "supplierNames")));
  };
  f["profitAndLoss"] = [](const Json& a) {
    const auto& in = a[0];
    return to_json(profit_and_loss(list<ReportBooking>(in, "bookings"), list<Voucher>(in, "vouchers"),
                                   rates_of(in), names(in, "serviceNames"), names(in, "userNames"),
                                   in.at("month").get<std::string>()));
  };
  f["dashboard"] = [](const Json& a) {
    const auto& in = a[0];
    const auto bookings = list<ReportBooking>(in, "bookings");
    const auto travelers = list<ReportTraveler>(in, "travelers");
    // The optional keeps "no documents given" apart from "no documents exist": null ends up as a
    // null pointer, [] as a pointer to an empty vector. The key itself must be present in both
    // cases.
    std::optional<std::vector<ReportDocument>> documents;
    if (!in.at("documents").is_null()) documents = list<ReportDocument>(in, "documents");
    const auto& fin = in.at("finance");
    // A null finance section calls the dashboard with no finance input and returns before any
    // finance field is read.
    if (fin.is_null())
      return to_json(
          dashboard(in.at("today"), bookings, travelers, documents ? &*documents : nullptr, nullptr));
    const auto cashboxes = list<ReportCashbox>(fin, "cashboxes");
    const auto vouchers = list<Voucher>(fin, "vouchers");
    const auto rates = rates_of(fin);
    // Built from named locals that live until the dashboard call has returned, as the call
    // receives the address of this struct. The receivables flag is true when its key is missing.
    const DashboardFinanceInput finance{cashboxes, vouchers, rates, fin.value("receivables", true)};
    return to_json(
        dashboard(in.at("today"), bookings, travelers, documents ? &*documents : nullptr, &finance));
  };
  // Takes no input; any arguments are ignored.
  f["reportsSample"] = [](const Json&) { return reports_sample(); };
}

}  // namespace

// The validators share one function pointer type, so a single loop can wrap them all; the small
// rules and the reports are added after them.
void register_reports_vectors(Registry& registry) {
  using Validate = validation::Result (*)(const Json&);
  const std::pair<const char*, Validate> schemas[] = {{"ProfitQuery", validate_profit_query},
                                                      {"CashMovementQuery", validate_cash_movement_query},
                                                      {"BalancesQuery", validate_balances_query},
                                                      {"PnlQuery", validate_pnl_query}};
  for (const auto& [name, validate] : schemas) {
    // The pointer is captured by value because the schemas array ends with this function while the
    // entry lives on in the registry. The second parameter is not used.
    registry.schemas[name] = [validate](const Json& input, const std::string&) {
      return validate(input).summary();
    };
  }
  register_small_rules(registry);
  register_reports(registry);
}

}  // namespace tarvo::domain::vectors
