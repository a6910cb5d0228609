#pragma once
// The report records laid out for a file: the same titles, columns and notes as the report screens.
#include <string>

#include "domain/reports/reports.hpp"
#include "export/document.hpp"

namespace tarvo::app::reports {

// Who printed it and when: the head of every page.
struct Head {
  std::string office;
  std::string printedOn;
};

exports::Document document(const domain::reports::ProfitReport& report, const Head& head);
exports::Document document(const domain::reports::CashMovement& movement, const Head& head);
exports::Document document(const domain::reports::Receivables& receivables, const Head& head);
exports::Document document(const domain::reports::Payables& payables, const Head& head);
exports::Document document(const domain::reports::Pnl& pnl, const Head& head);

// The Content-Disposition value of a download: an ASCII name for every client and the Arabic one (RFC 5987)
// for those that read it. `name` may hold any text; both forms are made safe here.
std::string contentDisposition(const std::string& asciiName, const std::string& name);

}  // namespace tarvo::app::reports
