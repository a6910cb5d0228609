#pragma once
// Voucher records and the rules of the voucher-type × party × direction matrix.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::domain::finance {

inline constexpr std::array<std::string_view, 5> kVoucherTypes = {"in", "out", "expense", "transfer",
                                                                  "refund"};
inline constexpr std::array<std::string_view, 2> kVoucherDirections = {"in", "out"};
inline constexpr std::array<std::string_view, 4> kPartyTypes = {"traveler", "supplier", "expense", "cashbox"};
inline constexpr std::array<std::string_view, 2> kCashboxTypes = {"cash", "bank"};

inline constexpr std::string_view kVoucherCreatedEvent = "finance.voucher_created";

// The voucher fields the balance and report rules read.
struct Voucher {
  std::string id;
  std::string type;
  std::string direction;
  double amount = 0;
  std::string currency;
  double rate_to_base = 1;
  std::string cashbox_id;
  std::optional<std::string> booking_id;
  std::string party_type;
  std::optional<std::string> party_id;
  std::optional<std::string> party_name;
  std::optional<std::string> note;
  std::string date;
  std::optional<std::string> number;
  std::optional<std::string> local_number;
  std::optional<std::string> reverses_id;
  std::optional<std::string> reversed_by;
  std::string created_at;
};

// The fields the balance rules read of a voucher, as views: a caller that steps through database rows hands
// them without building a Voucher. The views need last only for the call that takes them.
struct VoucherView {
  std::optional<std::string_view> booking_id;
  std::string_view direction;
  double amount = 0;
  std::string_view currency;
  double rate_to_base = 1;
  std::string_view date;
  std::optional<std::string_view> party_id;
  std::string_view party_name;  // empty when it has none
};
VoucherView view_of(const Voucher& v);

// Allowed party types of a voucher type, the default first; empty for an unknown type.
const std::vector<std::string_view>& allowed_parties(std::string_view type);

// Throws std::invalid_argument("transfer direction comes from its leg") for a transfer.
std::string_view voucher_direction(std::string_view type, std::string_view party_type);

double signed_amount(std::string_view direction, double amount);
inline double signed_amount(const Voucher& v) { return signed_amount(v.direction, v.amount); }

std::string format_voucher_number(std::string_view prefix, long long sequence);

// Official number, else the temporary one.
std::optional<std::string> voucher_number(const Voucher& v);

bool is_reversible(const Voucher& v);
std::string_view opposite_direction(std::string_view direction);
bool can_close_date(std::string_view date, const std::optional<std::string>& closed_until, bool has_closing);
// Positive: surplus; negative: shortage.
double closing_difference(double counted, double expected, std::string_view currency);

}  // namespace tarvo::domain::finance
