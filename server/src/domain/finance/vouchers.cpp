/*
 * Rules for single vouchers: which party types a type accepts, which way its money moves, how it
 * is numbered, and when it can be reversed or its date closed. A direction is plain text, "in" or
 * "out", and signed_amount turns it into the sign that the reports add up into cashbox balances.
 */
#include "domain/finance/vouchers.hpp"

#include <map>
#include <stdexcept>

#include "domain/finance/money.hpp"

namespace tarvo::domain::finance {

// The view borrows v's strings, so v must stay alive and unchanged while the view is used.
VoucherView view_of(const Voucher& v) {
  VoucherView view{std::nullopt, v.direction, v.amount, v.currency, v.rate_to_base, v.date, std::nullopt, {}};
  if (v.booking_id) view.booking_id = *v.booking_id;
  if (v.party_id) view.party_id = *v.party_id;
  if (v.party_name) view.party_name = *v.party_name;
  return view;
}

const std::vector<std::string_view>& allowed_parties(std::string_view type) {
  static const std::map<std::string_view, std::vector<std::string_view>> table = {
      {"in", {"traveler", "supplier"}},     {"out", {"supplier"}},     {"expense", {"expense"}},
      {"refund", {"traveler", "supplier"}}, {"transfer", {"cashbox"}},
  };
  // Static, so the reference returned for an unknown type stays valid after the call.
  static const std::vector<std::string_view> none;
  auto found = table.find(type);
  return found == table.end() ? none : found->second;
}

std::string_view voucher_direction(std::string_view type, std::string_view party_type) {
  if (type == "transfer") throw std::invalid_argument("transfer direction comes from its leg");
  if (type == "in") return "in";
  // Money back to a customer leaves the cashbox; money back from a supplier enters it.
  if (type == "refund") return party_type == "supplier" ? "in" : "out";
  return "out";
}

// Anything other than "in" counts as money leaving: ("out", 250) gives -250.
double signed_amount(std::string_view direction, double amount) {
  return direction == "in" ? amount : -amount;
}

std::string format_voucher_number(std::string_view prefix, long long sequence) {
  std::string digits = std::to_string(sequence);
  // Pads to five digits and never cuts: 42 ends in -00042, 123456 in -123456.
  if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
  return std::string(prefix) + "-" + digits;
}

std::optional<std::string> voucher_number(const Voucher& v) { return v.number ? v.number : v.local_number; }

// A voucher can be reversed once, and a reversal cannot be reversed itself.
bool is_reversible(const Voucher& v) { return !v.reversed_by && !v.reverses_id; }

std::string_view opposite_direction(std::string_view direction) { return direction == "in" ? "out" : "in"; }

bool can_close_date(std::string_view date, const std::optional<std::string>& closed_until, bool has_closing) {
  // Dates compare as text, and the comparison is strict: the closed_until day itself is refused.
  return !has_closing && (!closed_until || date > *closed_until);
}

double closing_difference(double counted, double expected, std::string_view currency) {
  return round_money(counted - expected, currency);
}

}  // namespace tarvo::domain::finance
