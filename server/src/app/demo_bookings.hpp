#pragma once
// The demo office's bookings: one in each stage, with their payments and a cancellation's refund.
#include "app/offices.hpp"
#include "store/db.hpp"

namespace tarvo::app {

// Inside the demo's transaction, after its travellers, suppliers, documents and cashboxes.
void seedDemoBookings(store::Connection& conn, store::Dialect dialect, const CreatedOffice& office);

}  // namespace tarvo::app
