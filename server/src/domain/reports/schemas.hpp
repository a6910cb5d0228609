#pragma once
// Rule sets of the report queries, with the interface's messages.
#include "domain/validation/rules.hpp"

namespace tarvo::domain::reports {

validation::Result validate_profit_query(const validation::Json& input);
validation::Result validate_cash_movement_query(const validation::Json& input);
validation::Result validate_balances_query(const validation::Json& input);
validation::Result validate_pnl_query(const validation::Json& input);

}  // namespace tarvo::domain::reports
