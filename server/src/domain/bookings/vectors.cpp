/*
 * Makes the booking workflow, the derived money values and the booking validators callable by name
 * with JSON values. The function entries unpack a JSON argument array, call the function in
 * bookings and wrap its result as JSON again. The validators are registered through add_schemas
 * without a wrapper.
 */
#include "domain/bookings/bookings.hpp"
#include "domain/bookings/workflow.hpp"
#include "domain/validation/vector_schemas.hpp"

namespace tarvo::domain::vectors {

namespace {

// Throws when the argument is absent or not text, so a malformed call fails instead of running
// with a default.
std::string text_arg(const Json& args, std::size_t index) { return args.at(index).get<std::string>(); }

}  // namespace

void register_bookings_vectors(Registry& registry) {
  // Argument 0 is the current status and argument 1 the target; swapping them changes the answer,
  // because most moves go one way.
  registry.functions["canTransition"] = [](const Json& args) {
    return Json(bookings::can_transition(text_arg(args, 0), text_arg(args, 1)));
  };
  registry.functions["canEdit"] = [](const Json& args) {
    return Json(bookings::can_edit(text_arg(args, 0)));
  };
  registry.functions["canCancel"] = [](const Json& args) {
    return Json(bookings::can_cancel(text_arg(args, 0)));
  };
  registry.functions["needsAllDocs"] = [](const Json& args) {
    return Json(bookings::needs_all_docs(text_arg(args, 0)));
  };
  registry.functions["initialStatus"] = [](const Json& args) {
    return Json(bookings::initial_status(args.at(0).get<int>()));
  };
  // Takes one booking object instead of separate arguments. All four keys must exist, since at()
  // throws otherwise, but costAmount may be null: cost then stays unset and the result is null. A
  // costCurrency that is not text is passed on as empty text. A missing profit is returned as JSON
  // null, which keeps it apart from a profit of 0.
  registry.functions["expectedProfit"] = [](const Json& args) -> Json {
    const Json& booking = args.at(0);
    std::optional<double> cost;
    if (booking.at("costAmount").is_number()) cost = booking["costAmount"].get<double>();
    const Json& cost_currency = booking.at("costCurrency");
    const auto profit = bookings::expected_profit(
        booking.at("saleAmount").get<double>(), booking.at("saleCurrency").get<std::string>(), cost,
        cost_currency.is_string() ? cost_currency.get<std::string>() : "");
    return profit ? Json(*profit) : Json(nullptr);
  };
  registry.functions["remainingToPay"] = [](const Json& args) {
    return Json(bookings::remaining_to_pay(args.at(0).get<double>(), args.at(1).get<double>()));
  };

  add_schemas(registry, {
                            {"BookingInput", bookings::validate_booking_input},
                            {"UpdateBookingInput", bookings::validate_update_booking_input},
                            {"BookingQuery", bookings::validate_booking_query},
                            {"ChangeStatusInput", bookings::validate_change_status_input},
                            {"CancelBookingInput", bookings::validate_cancel_booking_input},
                            {"ServiceTypeInput", bookings::validate_service_type_input},
                            {"UpdateServiceTypeInput", bookings::validate_update_service_type_input},
                        });
}

}  // namespace tarvo::domain::vectors
