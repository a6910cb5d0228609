#pragma once
// The inputs of the report rules gathered from one office's rows (only the columns and rows a report needs,
// in the order the device reads them, so both sides give the same figures), and the rules run over them.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "domain/reports/reports.hpp"
#include "store/db.hpp"

namespace tarvo::app::reports {

namespace rules = domain::reports;

rules::ProfitReport profit(store::Connection& conn, const std::string& tenantId, const std::string& from,
                           const std::string& to, const std::string& groupBy);
rules::CashMovement cashMovement(store::Connection& conn, const std::string& tenantId, const std::string& from,
                                 const std::string& to, const std::optional<std::string>& cashboxId);
rules::Receivables receivables(store::Connection& conn, const std::string& tenantId, const std::string& asOf);
rules::Payables payables(store::Connection& conn, const std::string& tenantId, const std::string& asOf);
rules::Pnl profitAndLoss(store::Connection& conn, const std::string& tenantId, const std::string& month);

// What of the dashboard the caller may see: the money part, and within it the receivables total.
struct DashboardAccess {
  bool finance = false;
  bool receivables = false;
};
// `Dashboard`.
nlohmann::json dashboard(store::Connection& conn, const std::string& tenantId, const std::string& today,
                         DashboardAccess access);

// The office's name, for the head of a printed report.
std::string officeName(store::Connection& conn, const std::string& tenantId);

}  // namespace tarvo::app::reports
