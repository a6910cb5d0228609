#pragma once
// JSON forms (camelCase fields) of the report inputs and results, for the server and the vector runner.
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "domain/reports/reports.hpp"

namespace tarvo::domain::reports {

using Json = nlohmann::json;

void from_json(const Json& j, ReportBooking& b);
void from_json(const Json& j, ReportCashbox& c);
void from_json(const Json& j, ReportTraveler& t);
void from_json(const Json& j, ReportDocument& d);

Json to_json(const ProfitReport& report);
Json to_json(const ProfitTotals& totals);
Json to_json(const CashMovement& movement);
Json to_json(const Receivables& receivables);
Json to_json(const Payables& payables);
Json to_json(const Pnl& pnl);
Json to_json(const Dashboard& dashboard);

// The reference data set with every symbolic id passed through id_of (identity when empty).
Json reports_sample(const std::function<std::string(std::string_view)>& id_of = {});

}  // namespace tarvo::domain::reports
