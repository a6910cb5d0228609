#pragma once
// What the receivables read of bookings and vouchers, gathered in one pass over the vouchers. On a long
// voucher list a pass costs more in memory traffic than the work done in it, so a caller that needs its own
// figures from every voucher (the dashboard's cashbox balances) hands a visitor that runs in that same pass.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "domain/finance/customer_payments.hpp"
#include "domain/finance/rate_table.hpp"
#include "domain/reports/reports.hpp"

namespace tarvo::domain::reports {

struct CustomerMoney {
  CustomerMoney(const std::vector<ReportBooking>& bookings, const std::vector<Voucher>& vouchers,
                const std::vector<DatedRate>& rates, const finance::VoucherVisitor& also = {});

  finance::RateTable rates;
  finance::CustomerPayments payments;  // transfers left out
};

// receivables() over money gathered for these bookings.
Receivables receivables_of(const std::vector<ReportBooking>& bookings, CustomerMoney& money,
                           const std::vector<DatedRate>& rates, const std::string& as_of,
                           const std::unordered_map<std::string, ReportTraveler>& travelers);

}  // namespace tarvo::domain::reports
