#pragma once
// Bookings on the server: official numbers, the workflow and its document rule, what a viewer without the
// cost permission may see, and the cancellation with its refund voucher. Each writer runs in the caller's
// transaction and first takes the office's lock, so numbers and versions of one office are given in turn.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/api_error.hpp"
#include "entities/entity.hpp"

namespace tarvo::app::bookings {

using nlohmann::json;

inline constexpr const char* kViewCost = "bookings.view_cost";

// "الحجز غير موجود" (404).
ApiError notFound();

bool seesCost(const AccessClaims& who);
// The booking as this viewer may see it: without the cost permission, no cost and no supplier penalty.
json shownTo(json booking, const AccessClaims& who);

// The office's next official booking number of the current year ("B2026-00001"), never given twice.
std::string nextNumber(entities::Writer& w);

// How many required documents of the service type the travellers lack, counted per traveller.
int missingDocuments(entities::Writer& w, const std::string& serviceTypeId, const json& travelerIds);

// The checks a pushed booking passes before it is stored (the entity's last step): the workflow, editing,
// the cost the pusher may set, the document rule and the number of a new booking.
std::optional<std::string> checkPushed(entities::Writer& w, const json* stored, json& record);

// The route writers, with their input as the shared rules answered it (create and update take the body).
json create(entities::Writer& w, const json& body);
json update(entities::Writer& w, const std::string& id, const json& body);
json changeStatus(entities::Writer& w, const std::string& id, const std::string& to);
// Cancels the booking and records the customer's refund voucher in the same transaction.
json cancel(entities::Writer& w, const std::string& id, const json& input);

}  // namespace tarvo::app::bookings
