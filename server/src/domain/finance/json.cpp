/*
 * Converts finance records between JSON and structs. nlohmann::json finds the from_json and
 * to_json overloads by argument type, so a get of a Voucher or a Json built from a row ends up
 * here. Members read with at() are required and throw when missing; the optional readers treat a
 * missing member and null alike. On the way out an empty optional is written as null, so its key
 * is still present.
 */
#include "domain/finance/json.hpp"

namespace tarvo::domain::finance {

// A record that is not an object also yields nullopt, because find then returns end(). A present
// value that is not text makes get throw.
std::optional<std::string> optional_text(const Json& record, const char* key) {
  const auto found = record.find(key);
  if (found == record.end() || found->is_null()) return std::nullopt;
  return found->get<std::string>();
}

// After this a missing member, a null and an empty text can no longer be told apart.
std::string text_or_empty(const Json& record, const char* key) {
  return optional_text(record, key).value_or("");
}

// Integers are converted to double; a number written as text throws.
std::optional<double> optional_number(const Json& record, const char* key) {
  const auto found = record.find(key);
  if (found == record.end() || found->is_null()) return std::nullopt;
  return found->get<double>();
}

Json nullable(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }
Json nullable(const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); }

void from_json(const Json& j, DatedRate& rate) {
  rate.currency = j.at("currency").get<std::string>();
  rate.date = j.at("date").get<std::string>();
  rate.rate_to_base = j.at("rateToBase").get<double>();
}

void from_json(const Json& j, RatedAmount& amount) {
  amount.amount = j.at("amount").get<double>();
  amount.currency = j.at("currency").get<std::string>();
  amount.rate_to_base = j.at("rateToBase").get<double>();
  // Without a date the text is empty and sorts before every real date, so rate_on falls back to
  // the earliest rate of the currency.
  amount.date = text_or_empty(j, "date");
}

void from_json(const Json& j, Voucher& v) {
  v.id = j.at("id").get<std::string>();
  // A missing type is let through as an empty text, as are cashboxId, date and createdAt below,
  // whereas a missing direction or amount throws.
  v.type = text_or_empty(j, "type");
  v.direction = j.at("direction").get<std::string>();
  v.amount = j.at("amount").get<double>();
  v.currency = j.at("currency").get<std::string>();
  v.rate_to_base = j.at("rateToBase").get<double>();
  v.cashbox_id = text_or_empty(j, "cashboxId");
  v.booking_id = optional_text(j, "bookingId");
  v.party_type = j.at("partyType").get<std::string>();
  v.party_id = optional_text(j, "partyId");
  v.party_name = optional_text(j, "partyName");
  v.note = optional_text(j, "note");
  v.date = text_or_empty(j, "date");
  v.number = optional_text(j, "number");
  v.local_number = optional_text(j, "localNumber");
  v.reverses_id = optional_text(j, "reversesId");
  v.reversed_by = optional_text(j, "reversedBy");
  v.created_at = text_or_empty(j, "createdAt");
}

void from_json(const Json& j, BalanceBooking& b) {
  b.id = j.at("id").get<std::string>();
  b.sale_currency = j.at("saleCurrency").get<std::string>();
  b.sale_amount = optional_number(j, "saleAmount");
  // Needs sale_currency, so that must be read first: a booking sold in USD with no costCurrency
  // gets USD for its cost.
  b.cost_currency = optional_text(j, "costCurrency").value_or(b.sale_currency);
  b.cost_amount = optional_number(j, "costAmount");
  b.supplier_id = optional_text(j, "supplierId");
  // Only a missing member gives the empty list here; a null throws, unlike with the readers above.
  b.traveler_ids = j.value("travelerIds", std::vector<std::string>{});
  b.status = j.at("status").get<std::string>();
  b.date = optional_text(j, "date");
}

void to_json(Json& j, const Voucher& v) {
  // A list made up only of pairs that start with a text becomes a JSON object; otherwise it would
  // be an array.
  j = Json{{"id", v.id},
           {"type", v.type},
           {"direction", v.direction},
           {"amount", v.amount},
           {"currency", v.currency},
           {"rateToBase", v.rate_to_base},
           {"cashboxId", v.cashbox_id},
           {"bookingId", nullable(v.booking_id)},
           {"partyType", v.party_type},
           {"partyId", nullable(v.party_id)},
           {"partyName", nullable(v.party_name)},
           {"note", nullable(v.note)},
           {"date", v.date},
           {"number", nullable(v.number)},
           {"localNumber", nullable(v.local_number)},
           {"reversesId", nullable(v.reverses_id)},
           {"reversedBy", nullable(v.reversed_by)},
           {"createdAt", v.created_at}};
}

// sale and remaining can be null together with a paid amount, so readers must not take null for
// zero.
void to_json(Json& j, const CustomerBalanceRow& row) {
  j = Json{{"bookingId", row.booking_id},
           {"travelerId", nullable(row.traveler_id)},
           {"currency", row.currency},
           {"sale", nullable(row.sale)},
           {"paid", row.paid},
           {"remaining", nullable(row.remaining)},
           {"partyName", nullable(row.party_name)}};
}

void to_json(Json& j, const SupplierBalanceRow& row) {
  j = Json{{"supplierId", row.supplier_id},
           {"currency", row.currency},
           {"cost", row.cost},
           {"paid", row.paid},
           {"remaining", row.remaining},
           {"partyName", nullable(row.party_name)}};
}

void to_json(Json& j, const StatementLine& line) {
  j = Json{{"date", line.date},
           {"kind", line.kind},
           {"refId", line.ref_id},
           {"number", nullable(line.number)},
           {"description", line.description},
           {"debit", line.debit},
           {"credit", line.credit},
           {"balance", line.balance}};
}

void to_json(Json& j, const StatementCurrency& group) {
  // The lines are converted one by one through the StatementLine overload.
  j = Json{{"currency", group.currency}, {"lines", group.lines}, {"balance", group.balance}};
}

}  // namespace tarvo::domain::finance
