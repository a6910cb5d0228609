/*
 * Each function takes the raw JSON of one finance input or query and returns a Result, so a caller
 * checks the JSON first and reads the outcome from that Result.
 */
#pragma once
// Rule sets of the finance inputs and queries, with the interface's messages.
#include "domain/validation/rules.hpp"

namespace tarvo::domain::finance {

using validation::Result;

Result validate_currency_input(const validation::Json& input);
Result validate_update_currency_input(const validation::Json& input);
Result validate_exchange_rate_input(const validation::Json& input);
Result validate_exchange_rates_query(const validation::Json& input);
Result validate_rate_history_query(const validation::Json& input);
Result validate_cashbox_input(const validation::Json& input);
Result validate_update_cashbox_input(const validation::Json& input);
Result validate_voucher_input(const validation::Json& input);
Result validate_voucher_query(const validation::Json& input);
Result validate_reverse_voucher_input(const validation::Json& input);
Result validate_transfer_input(const validation::Json& input);
Result validate_cash_closing_input(const validation::Json& input);
Result validate_cash_closings_query(const validation::Json& input);
// Each validator declared here also has a row in the schema table of vectors.cpp; a new one needs
// its own row there to be reachable by name.
Result validate_closing_preview_query(const validation::Json& input);

}  // namespace tarvo::domain::finance
