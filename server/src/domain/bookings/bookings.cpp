/*
 * Checks the JSON input of bookings and service types and derives expected profit and the amount
 * left to pay. Small helpers build the rules for money, currency and short text, and the field
 * lists combine them with their Arabic messages. Each validator builds its schema once, on its
 * first call, and keeps it in a function-local static. The create and update validators start from
 * the same field list, so a change to a shared limit reaches both.
 */
#include "domain/bookings/bookings.hpp"

#include <algorithm>
#include <set>
#include <string>

#include "domain/bookings/workflow.hpp"
#include "domain/data/tables.hpp"
#include "domain/finance/currencies.hpp"
#include "domain/finance/money.hpp"
#include "domain/validation/text.hpp"

namespace tarvo::domain::bookings {

using validation::Rule;
using validation::Schema;

namespace {

constexpr const char* kCurrencyRequired = "اختر العملة";
constexpr const char* kTravelersRequired = "اختر مسافراً واحداً على الأقل";
constexpr const char* kTravelerInvalid = "مسافر غير صحيح";
constexpr const char* kStatusInvalid = "المرحلة غير صحيحة";
constexpr const char* kRequiredDocsInvalid = "الأوراق المطلوبة غير صحيحة";

// Borrows the string inside the value without copying it. get_ref throws when the value is not a
// string, so use it only behind a rule that has already required text.
const std::string& str(const Json& value) { return value.get_ref<const std::string&>(); }

// The money rule of bookings, by label; `sign` adds the amount's own bound.
Rule money(const std::string& label) {
  // The label opens both messages, so a caller passes only the Arabic name of the amount. No sign
  // is checked here: -5 has at most two decimals and passes.
  return Rule::number(label + " لازم يكون رقماً")
      .check([](const Json& v) { return has_two_decimals(v.get<double>()); },
             label + ": خانتين عشريتين بالكثير");
}

// Zero passes, which allows a booking without cost or a cancellation without refund or penalty.
Rule not_negative(const std::string& label, const std::string& message) {
  return money(label).check([](const Json& v) { return v.get<double>() >= 0; }, message);
}

// A value that is not text and a code that is_currency_code rejects both give the same message.
Rule currency() {
  return Rule::raw_string(kCurrencyRequired)
      .check([](const Json& v) { return finance::is_currency_code(str(v)); }, kCurrencyRequired);
}

// One message serves both a value that is not text and a text that is too long.
Rule max_text(std::size_t max, const char* message) {
  return Rule::string(message).max_length(max, message).optional();
}

// Checks the nested "details" object; booking_fields hands this function to Rule::object, so the
// inner limits live here and not in the booking schema.
Result validate_details(const Json& input) {
  static const Schema schema = [] {
    Schema s;
    s.field("origin", max_text(120, "نقطة الانطلاق 120 حرفاً كحد أقصى"))
        .field("destination", max_text(120, "الوجهة 120 حرفاً كحد أقصى"))
        .field("reference", max_text(60, "مرجع المورد 60 حرفاً كحد أقصى"))
        .field("notes", max_text(500, "الملاحظات 500 حرف كحد أقصى"));
    return s;
  }();
  return schema.validate(input);
}

// Returns a new schema by value on each call, so the update validator can apply partial() to its
// own copy while the create validator keeps the full one.
Schema booking_fields() {
  Schema s;
  s.field("serviceTypeId", Rule::uuid("اختر نوع الخدمة"))
      .field("supplierId", Rule::uuid("اختر المورد").or_null())
      .field(
          "travelerIds",
          Rule::string_array(kTravelersRequired, kTravelerInvalid)
              .min_items(1, kTravelersRequired)
              .max_items(30, "30 مسافراً بالكثير في حجز واحد")
              .check([](const Json& ids) { return std::all_of(ids.begin(), ids.end(), validation::is_uuid); },
                     kTravelerInvalid)
              .check(
                  [](const Json& ids) {
                    // A set drops repeats, so the sizes differ when an id occurs twice: for the
                    // ids A, B, A the set holds 2 and the list 3, and the check fails.
                    return std::set<std::string>(ids.begin(), ids.end()).size() == ids.size();
                  },
                  "نفس المسافر مكرر في الحجز"))
      .field("travelDate", Rule::iso_date("تاريخ غير صحيح"))
      .field("details", Rule::object("تفاصيل الحجز غير صحيحة", validate_details).fallback(Json::object()))
      .field("saleAmount",
             money("سعر البيع")
                 .check([](const Json& v) { return v.get<double>() > 0; }, "سعر البيع لازم يكون أكبر من صفر"))
      .field("saleCurrency", currency())
      .field("costAmount", not_negative("التكلفة", "التكلفة ما بتكون سالبة"))
      .field("costCurrency", currency());
  return s;
}

// Shared by creating and updating a service type; isActive is left out here because only the
// update validator adds it.
Schema service_type_fields() {
  Schema s;
  s.field("name", Rule::string("اكتب اسم الخدمة")
                      .min_length(2, "اكتب اسم الخدمة")
                      .max_length(60, "اسم الخدمة 60 حرفاً كحد أقصى"))
      .field("defaultCurrency", currency())
      .field("requiredDocs", Rule::string_array(kRequiredDocsInvalid, kRequiredDocsInvalid)
                                 .max_items(20, "20 ورقة بالكثير")
                                 .check(
                                     [](const Json& keys) {
                                       // An empty list passes, since all_of is true without
                                       // elements. Each key must have 1 to 40 characters by
                                       // text::length; whether a document type with that key
                                       // exists is not checked here.
                                       return std::all_of(keys.begin(), keys.end(), [](const Json& key) {
                                         const auto length = text::length(str(key));
                                         return length >= 1 && length <= 40;
                                       });
                                     },
                                     kRequiredDocsInvalid));
  return s;
}

// Rounds by the base currency whatever currency the amounts are in, so both derived values below
// share one precision.
double to_hundredth(double value) { return finance::round_money(value, finance::kBaseCurrency); }

}  // namespace

bool has_two_decimals(double value) { return finance::round_half_up(value * 100) / 100 == value; }

Result validate_booking_input(const Json& input) {
  static const Schema schema = booking_fields();
  return schema.validate(input);
}

Result validate_update_booking_input(const Json& input) {
  static const Schema schema = booking_fields().partial();
  return schema.validate(input);
}

Result validate_booking_query(const Json& input) {
  static const Schema schema = [] {
    // The filter accepts the six real statuses and also "open", which is a search word and not a
    // status: is_booking_status("open") is false.
    std::vector<std::string> statuses(kBookingStatuses.begin(), kBookingStatuses.end());
    statuses.emplace_back("open");
    Schema s;
    s.field("status", Rule::raw_string(kStatusInvalid).one_of(statuses, kStatusInvalid).optional())
        .field("travelerId", Rule::uuid("مسافر غير صحيح").optional())
        .field("supplierId", Rule::uuid("مورد غير صحيح").optional())
        .field("serviceTypeId", Rule::uuid("نوع خدمة غير صحيح").optional())
        .field("from", Rule::iso_date("تاريخ البداية غير صحيح").optional())
        .field("to", Rule::iso_date("تاريخ النهاية غير صحيح").optional())
        .field("q", max_text(100, "نص البحث 100 حرف كحد أقصى"))
        .field("page", Rule::query_int("رقم الصفحة غير صحيح", 1, 1'000'000, 1))
        .field("pageSize", Rule::query_int("حجم الصفحة من 1 إلى 200", 1, 200, 50));
    return s;
  }();
  return schema.validate(input);
}

// Draft and cancelled are not accepted as targets. Cancelling has its own input below, with a
// reason and two amounts. Only the target is checked here; whether the move is allowed from the
// current status is the question can_transition answers.
Result validate_change_status_input(const Json& input) {
  static const Schema schema = [] {
    Schema s;
    s.field("to", Rule::raw_string(kStatusInvalid)
                      .one_of({"docs_pending", "processing", "confirmed", "done"}, kStatusInvalid));
    return s;
  }();
  return schema.validate(input);
}

// Both amounts may be zero but not negative. They are not compared with the booking's sale or
// cost, which this input does not carry.
Result validate_cancel_booking_input(const Json& input) {
  static const Schema schema = [] {
    Schema s;
    s.field("reason", Rule::string("اكتب سبب الإلغاء")
                          .min_length(2, "اكتب سبب الإلغاء")
                          .max_length(300, "سبب الإلغاء 300 حرف كحد أقصى"))
        .field("refundToCustomer", not_negative("المبلغ المسترد", "المبلغ المسترد ما بيكون سالباً"))
        .field("supplierPenalty", not_negative("غرامة المورد", "غرامة المورد ما بتكون سالبة"));
    return s;
  }();
  return schema.validate(input);
}

Result validate_service_type_input(const Json& input) {
  static const Schema schema = service_type_fields();
  return schema.validate(input);
}

Result validate_update_service_type_input(const Json& input) {
  // isActive must be added before partial() is called, so that it is treated like the other fields
  // of an update.
  static const Schema schema =
      service_type_fields().field("isActive", Rule::boolean("حالة الخدمة غير صحيحة")).partial();
  return schema.validate(input);
}

const Json& default_service_types() { return data::table("service-types"); }

// With sale 150 and cost 120.25 in one currency the result is 29.75. A loss comes back as a
// negative number, and nothing is converted: two different currencies give no value at all.
std::optional<double> expected_profit(double sale_amount, std::string_view sale_currency,
                                      std::optional<double> cost_amount, std::string_view cost_currency) {
  if (!cost_amount || cost_currency != sale_currency) return std::nullopt;
  return to_hundredth(sale_amount - *cost_amount);
}

double remaining_to_pay(double sale_amount, double paid) {
  return to_hundredth(std::max(0.0, sale_amount - paid));
}

}  // namespace tarvo::domain::bookings
