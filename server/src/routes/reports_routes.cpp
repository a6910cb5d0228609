// The report routes: the dashboard and five reports computed by the shared report rules over the caller's
// office, each also offered as a PDF or Excel file.
#include "app/finance.hpp"
#include "app/report_files.hpp"
#include "app/reports.hpp"
#include "app/rules.hpp"
#include "app/services.hpp"
#include "domain/reports/dates.hpp"
#include "domain/reports/json.hpp"
#include "domain/reports/schemas.hpp"
#include "util/util.hpp"

namespace tarvo::app {
namespace {

namespace rules = domain::reports;

// kView and kDashboard are asked for at registration. The other two depend on the report or on the
// query, so the handler tests them itself.
constexpr const char* kView = "reports.view";
constexpr const char* kDashboard = "reports.dashboard.view";
constexpr const char* kExport = "reports.export";
constexpr const char* kViewCost = "bookings.view_cost";

bool granted(const Context& ctx, std::string_view key) {
  return domain::auth::has_permission(ctx.principal().permissions, key);
}

// Missing, null and non-text members all become nullopt, so callers can choose a default without
// looking at the query again.
std::optional<std::string> optionalText(const json& query, const char* name) {
  return query.value(name, json{}).is_string() ? std::optional{query[name].get<std::string>()} : std::nullopt;
}

// Either end may be absent; period_or_month gets today's date to settle the period, so reports
// always work with two resolved dates.
rules::Period period(const json& query) {
  return rules::period_or_month(finance::today(), optionalText(query, "from"), optionalText(query, "to"));
}

// A download's name: ASCII for every client, and the Arabic one for those that read it.
struct FileName {
  // Both names are kept without an extension, because the same pair serves PDF and Excel and
  // file() adds the ending.
  std::string ascii;
  std::string text;
};

// The report travels with its name because both come from the same resolved dates; computing the
// name later could pick a different day or month.
template <typename Report>
struct Made {
  Report report;
  FileName file;
};

// Any format other than "pdf" produces an Excel file, so the validators must let through only
// supported values. For a name "payables_X" and format "pdf", the download is "payables_X.pdf" and
// the content type follows the same flag.
template <typename Report>
http::Response file(const Report& report, const FileName& name, const std::string& format,
                    const reports::Head& head) {
  const auto document = reports::document(report, head);
  const bool pdf = format == "pdf";
  const std::string extension = pdf ? ".pdf" : ".xlsx";
  return {200,
          {{"Content-Type", pdf ? "application/pdf"
                                : "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
           {"Content-Disposition", reports::contentDisposition(name.ascii + extension, name.text + extension)},
           {"Cache-Control", "no-store"}},
          pdf ? exports::toPdf(document) : exports::toXlsx(document)};
}

using Validate = domain::validation::Result (*)(const json&);

// A report route: the query checked by the shared rules, the report computed over the caller's office, and
// answered as its record or, with `format`, as a file (which needs the export key). Profit and the monthly
// account show costs, so they need the cost key as well.
template <typename Run>
void reportRoute(Router& router, Services& s, const char* path, bool showsCost, Validate validate,
                 std::vector<const char*> names, Run run) {
  // Everything but `s` is captured by value, since the handler runs long after this function
  // returned. `names` holds bare pointers, so the callers must pass strings that last, such as
  // literals.
  router.add("GET", path, Access::need(kView), [&s, showsCost, validate, names, run](Context& ctx) {
    // Tested before the query is read, so a caller without the cost key gets the refusal and not a
    // validation error.
    if (showsCost && !granted(ctx, kViewCost)) throw forbidden();
    json given = json::object();
    for (const char* name : names)
      if (auto value = ctx.query(name); value && !value->empty()) given[name] = *value;
    const json query = validated(validate(given));
    const auto format = optionalText(query, "format");
    // Only a file needs the export key; the same report without `format` is answered as JSON to
    // those who may view it.
    if (format && !granted(ctx, kExport)) throw forbidden();
    const std::string& tenantId = ctx.principal().tenantId;
    // The file is made after the connection went back to the pool.
    const auto [made, office] = store::read(s.db, [&](store::Connection& c) {
      auto report = run(c, tenantId, query);
      // The office name is looked up only for a file, in the same read as the report, since JSON
      // answers do not use it.
      return std::pair{std::move(report), format ? reports::officeName(c, tenantId) : std::string{}};
    });
    if (!format) return jsonResponse(200, rules::to_json(made.report));
    return file(made.report, made.file, *format, {office, finance::today()});
  });
}

}  // namespace

namespace routes {

void reports(Router& router, Services& s) {
  router.add("GET", "/reports/dashboard", Access::need(kDashboard), [&s](Context& ctx) {
    // Missing finance keys do not refuse the dashboard; the flags tell it what the caller may see.
    const reports::DashboardAccess access{granted(ctx, "finance.view"), granted(ctx, "finance.balances.view")};
    return jsonResponse(200, store::read(s.db, [&](store::Connection& c) {
                          return reports::dashboard(c, ctx.principal().tenantId, finance::today(), access);
                        }));
  });

  using Conn = store::Connection;
  reportRoute(router, s, "/reports/profit", true, rules::validate_profit_query, {"from", "to", "format", "groupBy"},
              [](Conn& c, const std::string& tenantId, const json& q) {
                // The resolved period feeds both the report and the file name, so a download names
                // its real dates even when the request gave none.
                const auto p = period(q);
                return Made<rules::ProfitReport>{
                    reports::profit(c, tenantId, p.from, p.to, q.value("groupBy", "month")),
                    {"profit_" + p.from + "_" + p.to, "ربحية الحجوزات " + p.from + " - " + p.to}};
              });

  reportRoute(router, s, "/reports/cash-movement", false, rules::validate_cash_movement_query,
              {"from", "to", "format", "cashboxId"}, [](Conn& c, const std::string& tenantId, const json& q) {
                // The period is handled as in the profit report. A given cashbox id is lowered
                // before use, and an absent one is passed on as nullopt.
                const auto p = period(q);
                auto cashboxId = optionalText(q, "cashboxId");
                if (cashboxId) cashboxId = util::lowerAscii(*cashboxId);
                return Made<rules::CashMovement>{
                    reports::cashMovement(c, tenantId, p.from, p.to, cashboxId),
                    {"cash-movement_" + p.from + "_" + p.to, "حركة الصناديق " + p.from + " - " + p.to}};
              });

  reportRoute(router, s, "/reports/receivables", false, rules::validate_balances_query, {"format"},
              [](Conn& c, const std::string& tenantId, const json&) {
                // Today is read once, so the figures and the file name carry the same date even if
                // midnight passes in between.
                const std::string asOf = finance::today();
                return Made<rules::Receivables>{reports::receivables(c, tenantId, asOf),
                                                {"receivables_" + asOf, "ذمم العملاء " + asOf}};
              });

  reportRoute(router, s, "/reports/payables", false, rules::validate_balances_query, {"format"},
              [](Conn& c, const std::string& tenantId, const json&) {
                // Held in one variable for the same reason as in the receivables report.
                const std::string asOf = finance::today();
                return Made<rules::Payables>{reports::payables(c, tenantId, asOf),
                                             {"payables_" + asOf, "ذمم الموردين " + asOf}};
              });

  reportRoute(router, s, "/reports/pnl", true, rules::validate_pnl_query, {"month", "format"},
              [](Conn& c, const std::string& tenantId, const json& q) {
                // Without `month` the report covers the month of today's date. The settled value
                // is used for both the figures and the name.
                const std::string month = optionalText(q, "month").value_or(rules::month_of(finance::today()));
                return Made<rules::Pnl>{reports::profitAndLoss(c, tenantId, month),
                                        {"pnl_" + month, "الأرباح والخسائر " + month}};
              });
}

}  // namespace routes
}  // namespace tarvo::app
