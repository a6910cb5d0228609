/*
 * Gives the demo office its currencies, today's exchange rates and three cashboxes, then moves
 * money through them. The set-up rows are seeded directly, while vouchers and transfers go through
 * the finance writers under the manager's claims. Cashbox ids are chosen up front and passed on to
 * those movements. Travellers and suppliers have to be there already, as their ids are looked up
 * by name, and the demo bookings later use the boxes and rates made here.
 */
#include "app/demo_finance.hpp"

#include "app/finance.hpp"
#include "domain/finance/currencies.hpp"
#include "entities/kinds.hpp"
#include "util/util.hpp"

namespace tarvo::app {
namespace {

using nlohmann::json;

// Copies name, symbol and decimals from the domain's currency list, so the code must be one that
// the list knows.
json officeCurrency(const std::string& code) {
  const auto* row = domain::finance::currency_by_code(code);
  return {{"code", code},
          {"name", row->name},
          {"symbol", row->symbol},
          {"decimals", row->decimals},
          {"isActive", true}};
}

// The statement has to select the id first and take the tenant as ?1 and the name as ?2.
std::string idOf(store::Connection& conn, const char* sql, const std::string& tenantId,
                 const std::string& name) {
  return conn.query(sql, {tenantId, name}).one().text(0);
}

}  // namespace

void seedFinanceDemo(store::Connection& conn, store::Dialect dialect, const CreatedOffice& office) {
  const std::string& tenant = office.tenantId;
  const std::string today = finance::today();
  entities::seed(conn, entities::currencies(), tenant,
                 json::array({officeCurrency("SYP"), officeCurrency("EUR"), officeCurrency("TRY")}));
  // A rate says how many units make one unit of the base currency, so an amount is divided by it:
  // 1300000 SYP at 13000 are 100 USD. The USD vouchers below pass a rate of 1.
  entities::seed(conn, entities::exchangeRates(), tenant,
                 json::array({{{"currency", "SYP"}, {"rateToBase", 13000}, {"date", today}},
                              {{"currency", "EUR"}, {"rateToBase", 0.92}, {"date", today}},
                              {{"currency", "TRY"}, {"rateToBase", 34.5}, {"date", today}}}));
  // Made here instead of during seeding, so that the vouchers and transfers below can name their
  // box without a lookup.
  const std::string usd = util::newUuid(), syp = util::newUuid(), bank = util::newUuid();
  entities::seed(
      conn, entities::cashboxes(), tenant,
      json::array(
          {{{"id", usd},
            {"name", "الصندوق الرئيسي"},
            {"currency", "USD"},
            {"type", "cash"},
            {"isActive", true}},
           {{"id", syp}, {"name", "صندوق الليرة"}, {"currency", "SYP"}, {"type", "cash"}, {"isActive", true}},
           {{"id", bank},
            {"name", "حساب البنك"},
            {"currency", "USD"},
            {"type", "bank"},
            {"isActive", true}}}));

  const AccessClaims manager{office.managerId, tenant, "", {"*"}};
  entities::Writer w{conn, dialect, manager};
  const char* travelerSql = "SELECT id FROM travelers WHERE tenant_id = ?1 AND full_name = ?2";
  const std::string ahmad = idOf(conn, travelerSql, tenant, "أحمد محمد الأحمد");
  const std::string khaled = idOf(conn, travelerSql, tenant, "خالد عمر السيد");
  const std::string airline = idOf(conn, "SELECT id FROM suppliers WHERE tenant_id = ?1 AND name = ?2",
                                   tenant, "شركة الأجنحة للطيران");
  auto voucher = [&](const std::string& cashbox, const std::string& currency, const char* type,
                     const char* party, double amount, double rate, json fields) {
    json input{{"type", type},         {"amount", amount},   {"currency", currency}, {"rateToBase", rate},
               {"cashboxId", cashbox}, {"partyType", party}, {"date", today}};
    // Adds the fields that differ from case to case, such as party id, name or note. A key given
    // in both places takes the value from fields.
    input.update(fields);
    finance::recordVoucher(w, input);
  };
  // An advance from a traveller: it names a party but no booking, as the demo bookings do not
  // exist yet.
  voucher(usd, "USD", "in", "traveler", 300, 1, {{"partyId", ahmad}, {"partyName", "أحمد محمد الأحمد"}});
  voucher(syp, "SYP", "in", "traveler", 1300000, 13000,
          {{"partyId", khaled}, {"partyName", "خالد عمر السيد"}});
  // The bank is fed from the main box before it pays the airline, so that no box of the demo runs negative.
  finance::recordTransfer(w, {{"fromCashboxId", usd},
                              {"toCashboxId", bank},
                              {"amount", 500},
                              {"toAmount", 500},
                              {"date", today},
                              {"note", "إيداع في البنك"}});
  // Paid from the bank account, which keeps 300 of the 500 USD moved into it.
  voucher(bank, "USD", "out", "supplier", 200, 1,
          {{"partyId", airline}, {"partyName", "شركة الأجنحة للطيران"}, {"note", "دفعة مقدمة"}});
  // An office expense has no traveller or supplier behind it, so it carries a party name without a
  // partyId.
  voucher(usd, "USD", "expense", "expense", 50, 1, {{"partyName", "إيجار المكتب"}});
  // An exchange between two currencies, so the two amounts differ: 100 USD leave the main box and
  // 100 * 13000 = 1300000 SYP arrive. A change to the seeded SYP rate calls for a new toAmount
  // here.
  finance::recordTransfer(w, {{"fromCashboxId", usd},
                              {"toCashboxId", syp},
                              {"amount", 100},
                              {"toAmount", 1300000},
                              {"date", today},
                              {"note", "صرافة"}});
}

}  // namespace tarvo::app
