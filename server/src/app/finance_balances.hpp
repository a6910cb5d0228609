#pragma once
// Customer and supplier balances, a supplier's statement and one booking's money position: the shared balance
// rules over the office's rows, read with only the columns the rules need, then filled with names.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "domain/finance/money.hpp"
#include "domain/finance/vouchers.hpp"
#include "store/db.hpp"

namespace tarvo::app::finance {

// The `Voucher` columns of the office's vouchers (tenant as ?1) that also match `where`, in `order`.
std::vector<domain::finance::Voucher> readVouchers(store::Connection& conn, const std::string& where,
                                                   const store::Params& params,
                                                   std::string_view order = " ORDER BY created_at, id");
// Every dated rate of the office.
std::vector<domain::finance::DatedRate> readRates(store::Connection& conn, const std::string& tenantId);

// List of `CustomerBalance`.
nlohmann::json customerBalances(store::Connection& conn, const std::string& tenantId);
// List of `SupplierBalance`.
nlohmann::json supplierBalances(store::Connection& conn, const std::string& tenantId);
// `SupplierStatement`, or nullopt when the office has no such supplier.
std::optional<nlohmann::json> supplierStatement(store::Connection& conn, const std::string& tenantId,
                                                const std::string& supplierId);
// `BookingPayment`, or nullopt when the office has no such booking. Without `withCost` the cost side
// (cost, its currency, what the supplier was paid) is left empty.
std::optional<nlohmann::json> bookingPayment(store::Connection& conn, const std::string& tenantId,
                                             const std::string& bookingId, bool withCost);

}  // namespace tarvo::app::finance
