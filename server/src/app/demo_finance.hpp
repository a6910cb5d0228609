#pragma once
// The demo office's money: office currencies, today's rates, cashboxes and a few vouchers.
#include <string>

#include "app/offices.hpp"
#include "store/db.hpp"

namespace tarvo::app {

// Inside the demo's transaction, after its travellers and suppliers.
void seedFinanceDemo(store::Connection& conn, store::Dialect dialect, const CreatedOffice& office);

}  // namespace tarvo::app
