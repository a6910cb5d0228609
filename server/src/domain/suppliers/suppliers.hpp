#pragma once
// Supplier rule sets with the interface's messages.
#include <array>
#include <string_view>

#include "domain/validation/rules.hpp"

namespace tarvo::domain::suppliers {

using validation::Json;
using validation::Result;

inline constexpr std::array<std::string_view, 5> kSupplierTypes = {"airline", "hotel", "agent", "embassy",
                                                                   "other"};

// An optional "+", a digit, 5 to 18 digits, spaces or dashes, and a final digit.
bool is_supplier_phone(std::string_view text);
// The e-mail form the interface accepts (lower-case it first).
bool is_email(std::string_view text);

// SupplierInput: the fields, and a phone or an e-mail.
Result validate_supplier_input(const Json& input);
// Every field optional, without the contact rule.
Result validate_update_supplier_input(const Json& input);
// type, q, includeInactive ("true"/"false" → boolean), page, pageSize.
Result validate_supplier_query(const Json& input);

}  // namespace tarvo::domain::suppliers
