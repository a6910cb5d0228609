/*
 * Decides which status a booking may move to and what each status permits. One table of allowed
 * moves answers both can_transition and can_cancel, while next_status, can_edit and needs_all_docs
 * name their statuses directly. A new or renamed status therefore has to be entered in the table,
 * in those functions and in the header's lists.
 */
#include "domain/bookings/workflow.hpp"

#include <algorithm>
#include <map>
#include <vector>

namespace tarvo::domain::bookings {

namespace {

// An unknown status gets the empty list, the same as done and cancelled, so no move is allowed
// from it. Both statics live as long as the program, which keeps the returned reference valid.
const std::vector<std::string_view>& transitions_of(std::string_view status) {
  static const std::map<std::string_view, std::vector<std::string_view>> transitions = {
      {"draft", {"docs_pending", "processing", "cancelled"}},
      {"docs_pending", {"processing", "cancelled"}},
      {"processing", {"docs_pending", "confirmed", "cancelled"}},
      {"confirmed", {"done", "cancelled"}},
      {"done", {}},
      {"cancelled", {}},
  };
  static const std::vector<std::string_view> none;
  const auto found = transitions.find(status);
  return found == transitions.end() ? none : found->second;
}

bool contains(const std::vector<std::string_view>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

bool is_booking_status(std::string_view status) {
  return std::find(kBookingStatuses.begin(), kBookingStatuses.end(), status) != kBookingStatuses.end();
}

bool can_transition(std::string_view from, std::string_view to) { return contains(transitions_of(from), to); }

// Offers a single step although the table may allow more: draft goes straight to processing, and
// the way back from processing to docs_pending is not offered.
std::optional<std::string_view> next_status(std::string_view status) {
  if (status == "draft" || status == "docs_pending") return "processing";
  if (status == "processing") return "confirmed";
  if (status == "confirmed") return "done";
  return std::nullopt;
}

// A confirmed booking can no longer be edited but can still be cancelled.
bool can_edit(std::string_view status) {
  return status == "draft" || status == "docs_pending" || status == "processing";
}

bool can_cancel(std::string_view status) { return contains(transitions_of(status), "cancelled"); }

std::string_view initial_status(int missing_count) {
  return missing_count > 0 ? "docs_pending" : "processing";
}

bool needs_all_docs(std::string_view status) { return status == "processing"; }

}  // namespace tarvo::domain::bookings
