#pragma once
// The booking workflow: statuses, allowed moves and the rules built on them.
#include <array>
#include <optional>
#include <string_view>

namespace tarvo::domain::bookings {

inline constexpr std::array<std::string_view, 6> kBookingStatuses = {
    "draft", "docs_pending", "processing", "confirmed", "done", "cancelled"};
inline constexpr std::array<std::string_view, 4> kOpenStatuses = {"draft", "docs_pending", "processing",
                                                                  "confirmed"};
inline constexpr std::string_view kStatusChangedEvent = "bookings.status_changed";
inline constexpr std::string_view kCancelledEvent = "bookings.cancelled";

bool is_booking_status(std::string_view status);
bool can_transition(std::string_view from, std::string_view to);
// The forward step the details page offers; none for done and cancelled.
std::optional<std::string_view> next_status(std::string_view status);
bool can_edit(std::string_view status);
bool can_cancel(std::string_view status);
// docs_pending when any required document is missing, else processing.
std::string_view initial_status(int missing_count);
bool needs_all_docs(std::string_view status);

}  // namespace tarvo::domain::bookings
