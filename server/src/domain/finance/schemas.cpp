/*
 * Checks the JSON input of the currency, exchange rate, cashbox, voucher, transfer and cash
 * closing requests against one schema each. A schema is built on the first call of its function
 * and kept in a static const, so later calls only run validate on it, and C++ makes that first
 * build safe between threads. Small rule builders at the top keep limits and messages equal across
 * the forms. The voucher and transfer forms also have rules that compare several members.
 */
#include "domain/finance/schemas.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "domain/finance/currencies.hpp"
#include "domain/finance/vouchers.hpp"
#include "domain/validation/text.hpp"

namespace tarvo::domain::finance {

namespace {

using validation::is_absent;
using validation::Json;
using validation::Rule;
using validation::Schema;

// Messages for the user, in Arabic. One text often serves several failures of a member, such as a
// wrong kind and a value out of range, so it has to read well for each.
constexpr const char* kAmountPositive = "المبلغ لازم يكون أكبر من صفر";
constexpr const char* kRatePositive = "سعر الصرف لازم يكون أكبر من صفر";
constexpr const char* kCurrencyInvalid = "اختر العملة";
constexpr const char* kDateInvalid = "تاريخ غير صحيح";
constexpr const char* kIdInvalid = "المعرّف غير صحيح";
constexpr const char* kCashboxRequired = "اختر الصندوق";
constexpr const char* kBookingInvalid = "الحجز غير صحيح";
constexpr const char* kPartyInvalid = "الطرف غير صحيح";
constexpr const char* kVoucherTypeInvalid = "نوع السند غير صحيح";
constexpr const char* kActiveInvalid = "الحالة غير صحيحة";
// The 500 in this text repeats the limit in note(); change both together.
constexpr const char* kNoteTooLong = "الملاحظة 500 حرف كحد أقصى";
constexpr const char* kCounted = "المبلغ المعدود لا يكون سالباً";

// Copies the views into strings, the form in which the lists are handed to one_of.
template <std::size_t N>
std::vector<std::string> texts(const std::array<std::string_view, N>& values) {
  return {values.begin(), values.end()};
}

// get would throw on a value that is not text, so the check relies on Rule::string coming first.
Rule currency() {
  return Rule::string(kCurrencyInvalid)
      .check([](const Json& v) { return is_currency_code(v.get<std::string>()); }, kCurrencyInvalid);
}
// Zero fails too: to_base divides by the rate, and transfer_rates can divide by either amount.
Rule positive(const char* message) {
  return Rule::number(message).check([](const Json& v) { return v.get<double>() > 0; }, message);
}
Rule note() { return Rule::string(kNoteTooLong).max_length(500, kNoteTooLong).optional(); }
Rule optional_id() { return Rule::uuid(kIdInvalid).optional(); }
Rule date_filter() { return Rule::iso_date(kDateInvalid).optional(); }
// Has no fallback of its own. The create forms add one, while the update forms leave it out so
// that an omitted flag is not given a value.
Rule active() { return Rule::boolean(kActiveInvalid); }

// name, symbol and decimals of an office currency.
void add_currency_details(Schema& s) {
  // The range in this text repeats the 0 and 4 passed to Rule::integer below.
  constexpr const char* decimals = "الخانات العشرية من 0 إلى 4";
  s.field("name", Rule::string("اسم العملة حرفين على الأقل")
                      .min_length(2, "اسم العملة حرفين على الأقل")
                      .max_length(40, "اسم العملة 40 حرفاً كحد أقصى"))
      .field("symbol", Rule::string("رمز العملة مطلوب")
                           .min_length(1, "رمز العملة مطلوب")
                           .max_length(10, "رمز العملة 10 أحرف كحد أقصى"))
      .field("decimals", Rule::integer(decimals, 0, 4));
}

// Shared by the create and update forms, so a name accepted by one is not refused by the other.
Rule cashbox_name() {
  return Rule::string("اسم الصندوق حرفين على الأقل")
      .min_length(2, "اسم الصندوق حرفين على الأقل")
      .max_length(60, "اسم الصندوق 60 حرفاً كحد أقصى");
}
Rule cashbox_type() {
  constexpr const char* message = "نوع الصندوق غير صحيح";
  return Rule::string(message).one_of(texts(kCashboxTypes), message);
}

// The two kinds of value that voucher_typed has to tell apart.
enum class Kind { Text, Number };

bool of_kind(const Json& value, Kind kind) {
  return kind == Kind::Text ? value.is_string() : value.is_number();
}

// Cross-member rules run once every member holds a value of the right kind (required ones present, optional
// ones absent or of their kind); a member of the wrong kind already has its own message.
bool voucher_typed(const Json& input) {
  // These two lists together name the members of voucher_schema, split the same way into required
  // and optional. A member added there belongs here as well, or the cross-member rules would run
  // without its kind being checked.
  static const std::pair<const char*, Kind> required[] = {
      {"type", Kind::Text},         {"amount", Kind::Number},  {"currency", Kind::Text},
      {"rateToBase", Kind::Number}, {"cashboxId", Kind::Text}, {"partyType", Kind::Text},
      {"date", Kind::Text}};
  static const char* const optional_texts[] = {"id",        "bookingId", "partyId",
                                               "partyName", "note",      "localNumber"};
  for (const auto& [key, kind] : required) {
    const auto found = input.find(key);
    // A required member that is null fails here too, since null is neither text nor number.
    if (found == input.end() || !of_kind(*found, kind)) return false;
  }
  for (const char* key : optional_texts) {
    const auto found = input.find(key);
    const Json* value = found == input.end() ? nullptr : &*found;
    // A missing key reaches is_absent as nullptr, so the pointer is followed only for a value that
    // is there.
    if (!is_absent(value) && !value->is_string()) return false;
  }
  return true;
}

// The pointer leads into `input` and is valid only as long as that is unchanged. It is nullptr for
// a missing key, but not for a key that holds null.
const Json* member(const Json& input, const char* key) {
  const auto found = input.find(key);
  return found == input.end() ? nullptr : &*found;
}

// Throws when the member is missing or not text, so callers test voucher_typed first. Trimming
// lets " expense " match "expense" in the cross-member rules.
std::string trimmed(const Json& input, const char* key) {
  return text::trim(input.at(key).get_ref<const std::string&>());
}

Schema voucher_schema() {
  // A transfer is refused as a type here because it has its own form in validate_transfer_input;
  // the voucher query still accepts it as a filter.
  std::vector<std::string> creatable;
  for (auto type : kVoucherTypes)
    if (type != "transfer") creatable.emplace_back(type);
  constexpr const char* party_type = "نوع الطرف غير صحيح";
  Schema s;
  s.field("id", optional_id())
      .field("type", Rule::string(kVoucherTypeInvalid).one_of(creatable, kVoucherTypeInvalid))
      .field("amount", positive(kAmountPositive))
      .field("currency", currency())
      .field("rateToBase", positive(kRatePositive))
      .field("cashboxId", Rule::uuid(kCashboxRequired))
      .field("bookingId", Rule::uuid(kBookingInvalid).optional())
      .field("partyType", Rule::string(party_type).one_of(texts(kPartyTypes), party_type))
      .field("partyId", Rule::uuid(kPartyInvalid).optional())
      .field("partyName", Rule::string("اسم الطرف 120 حرفاً كحد أقصى")
                              .max_length(120, "اسم الطرف 120 حرفاً كحد أقصى")
                              .optional())
      .field("note", note())
      .field("date", Rule::iso_date(kDateInvalid))
      .field("localNumber", Rule::string("الرقم المؤقت 30 حرفاً كحد أقصى")
                                .max_length(30, "الرقم المؤقت 30 حرفاً كحد أقصى")
                                .optional());
  // A rule's function returns true when the input breaks the rule, the opposite of check, where
  // true means valid. An input with a wrongly typed member returns false, so it gets no second
  // message from here.
  s.rule("partyType", "نوع الطرف لا يناسب نوع السند", [](const Json&, const Json& input) {
    if (!voucher_typed(input)) return false;
    const auto& allowed = allowed_parties(trimmed(input, "type"));
    if (allowed.empty()) return false;  // not a voucher type: the type has its own message
    // Not finding the party type among those allowed for the voucher type is the failure.
    return std::find(allowed.begin(), allowed.end(), trimmed(input, "partyType")) == allowed.end();
  });
  // Only an expense is refused a booking; for the other types a bookingId may be present or
  // absent.
  s.rule("bookingId", "المصروف لا يرتبط بحجز", [](const Json&, const Json& input) {
    return voucher_typed(input) && trimmed(input, "type") == "expense" &&
           !is_absent(member(input, "bookingId"));
  });
  // Either partyId or partyName is enough. With both absent the message goes to partyName, the
  // member the user can type in.
  s.rule("partyName", "اكتب اسم الطرف", [](const Json&, const Json& input) {
    return voucher_typed(input) && is_absent(member(input, "partyId")) &&
           is_absent(member(input, "partyName"));
  });
  return s;
}

}  // namespace

// code and the currency details are required here, while isActive falls back to true.
Result validate_currency_input(const Json& input) {
  static const Schema schema = [] {
    Schema s;
    s.field("code", currency());
    add_currency_details(s);
    s.field("isActive", active().fallback(true));
    return s;
  }();
  return schema.validate(input);
}

// The code is not a member of this form, and isActive carries no fallback.
Result validate_update_currency_input(const Json& input) {
  static const Schema schema = [] {
    Schema s;
    add_currency_details(s);
    s.field("isActive", active());
    return s.partial();
  }();
  return schema.validate(input);
}

// The rate is the divisor in to_base, hence the positive rule; the date is required because rates
// are looked up by day.
Result validate_exchange_rate_input(const Json& input) {
  static const Schema schema = [] {
    Schema s;
    s.field("id", optional_id())
        .field("currency", currency())
        .field("rateToBase", positive(kRatePositive))
        .field("date", Rule::iso_date(kDateInvalid));
    return s;
  }();
  return schema.validate(input);
}

Result validate_exchange_rates_query(const Json& input) {
  static const Schema schema = [] {
    Schema s;
    s.field("date", date_filter());
    return s;
  }();
  return schema.validate(input);
}

// Each of the three filters may be left out on its own.
Result validate_rate_history_query(const Json& input) {
  static const Schema schema = [] {
    Schema s;
    s.field("currency", currency().optional()).field("from", date_filter()).field("to", date_filter());
    return s;
  }();
  return schema.validate(input);
}

// A cashbox sent without a type is taken as "cash", and without isActive as active.
Result validate_cashbox_input(const Json& input) {
  static const Schema schema = [] {
    Schema s;
    s.field("id", optional_id())
        .field("name", cashbox_name())
        .field("currency", currency())
        .field("type", cashbox_type().fallback("cash"))
        .field("isActive", active().fallback(true));
    return s;
  }();
  return schema.validate(input);
}

// The currency is not a member here, unlike in the create form, and neither type nor isActive has
// a fallback.
Result validate_update_cashbox_input(const Json& input) {
  static const Schema schema = [] {
    Schema s;
    s.field("name", cashbox_name()).field("type", cashbox_type()).field("isActive", active());
    return s.partial();
  }();
  return schema.validate(input);
}

Result validate_voucher_input(const Json& input) {
  static const Schema schema = voucher_schema();
  return schema.validate(input);
}

// Unlike the create form this takes every voucher type, transfers included. The numbers given to
// query_int are the lowest value, the highest and the default: page 1 with 50 rows. At both upper
// limits page times size is 200,000,000, which still fits in 32 bits.
Result validate_voucher_query(const Json& input) {
  static const Schema schema = [] {
    Schema s;
    s.field("type",
            Rule::string(kVoucherTypeInvalid).one_of(texts(kVoucherTypes), kVoucherTypeInvalid).optional())
        .field("cashboxId", Rule::uuid(kCashboxRequired).optional())
        .field("bookingId", Rule::uuid(kBookingInvalid).optional())
        .field("partyId", Rule::uuid(kPartyInvalid).optional())
        .field("from", date_filter())
        .field("to", date_filter())
        .field("page", Rule::query_int("رقم الصفحة غير صحيح", 1, 1000000, 1))
        .field("pageSize", Rule::query_int("حجم الصفحة من 1 إلى 200", 1, 200, 50));
    return s;
  }();
  return schema.validate(input);
}

// A reason of fewer than three characters gets the same message as one that is not text; only an
// overlong one has its own.
Result validate_reverse_voucher_input(const Json& input) {
  static const Schema schema = [] {
    constexpr const char* required = "اكتب سبب العكس";
    Schema s;
    s.field("reason",
            Rule::string(required).min_length(3, required).max_length(300, "سبب العكس 300 حرف كحد أقصى"))
        .field("date", date_filter());
    return s;
  }();
  return schema.validate(input);
}

// rateToBase is optional because transfer_rates needs it only when neither side is the base
// currency. Both amounts must be above zero, as the rates are worked out by dividing one by the
// other.
Result validate_transfer_input(const Json& input) {
  static const Schema schema = [] {
    Schema s;
    s.field("id", optional_id())
        .field("toId", optional_id())
        .field("fromCashboxId", Rule::uuid(kCashboxRequired))
        .field("toCashboxId", Rule::uuid(kCashboxRequired))
        .field("amount", positive(kAmountPositive))
        .field("rateToBase", positive(kRatePositive).optional())
        .field("toAmount", positive(kAmountPositive))
        .field("date", Rule::iso_date(kDateInvalid))
        .field("note", note());
    // Testing `from` for text is enough, since an equal `to` is then text as well. Two missing or
    // two null ids are not reported as the same cashbox; they fail their own uuid rules.
    s.rule("toCashboxId", "اختر صندوقين مختلفين", [](const Json&, const Json& input) {
      const Json* from = member(input, "fromCashboxId");
      const Json* to = member(input, "toCashboxId");
      return from != nullptr && to != nullptr && from->is_string() && *from == *to;
    });
    return s;
  }();
  return schema.validate(input);
}

Result validate_cash_closing_input(const Json& input) {
  static const Schema schema = [] {
    Schema s;
    s.field("id", optional_id())
        .field("cashboxId", Rule::uuid(kCashboxRequired))
        .field("date", Rule::iso_date(kDateInvalid))
        .field("counted",
               Rule::number(kCounted).check([](const Json& v) { return v.get<double>() >= 0; }, kCounted))
        .field("note", note());
    return s;
  }();
  return schema.validate(input);
}

// Here the cashbox is only a filter and may be left out.
Result validate_cash_closings_query(const Json& input) {
  static const Schema schema = [] {
    Schema s;
    s.field("cashboxId", Rule::uuid(kCashboxRequired).optional());
    return s;
  }();
  return schema.validate(input);
}

// Both members are required, in contrast to the list query above: a preview is for one cashbox on
// one day.
Result validate_closing_preview_query(const Json& input) {
  static const Schema schema = [] {
    Schema s;
    s.field("cashboxId", Rule::uuid(kCashboxRequired)).field("date", Rule::iso_date(kDateInvalid));
    return s;
  }();
  return schema.validate(input);
}

}  // namespace tarvo::domain::finance
