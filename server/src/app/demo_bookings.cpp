/*
 * Fills the demo office with five bookings by calling the booking and finance writers rather than
 * inserting rows, so numbers, stages and vouchers come out of the ordinary rules. Local helpers
 * look up ids by name, create a booking and receive a payment for it; the scenarios then chain
 * them with status changes and one cancellation. All of it shares one Writer acting as the
 * office's manager. Travellers, suppliers, service types, cashboxes and rates have to exist before
 * it starts.
 */
#include "app/demo_bookings.hpp"

#include <nlohmann/json.hpp>

#include "app/bookings.hpp"
#include "app/finance.hpp"
#include "domain/reports/dates.hpp"

namespace tarvo::app {
namespace {

using nlohmann::json;

// Table and column are joined into the SQL text, since names cannot be bound as parameters; pass
// literals from this code. The tenant and the value are bound.
std::string idOf(store::Connection& conn, const char* table, const char* column, const std::string& tenantId,
                 const std::string& value) {
  return conn
      .query(std::string{"SELECT id FROM "} + table + " WHERE tenant_id = ?1 AND " + column + " = ?2",
             {tenantId, value})
      .one()
      .text(0);
}

}  // namespace

void seedDemoBookings(store::Connection& conn, store::Dialect dialect, const CreatedOffice& office) {
  const std::string& tenant = office.tenantId;
  // The writers act on behalf of these claims: the user is the new office's manager, and "*" is
  // the whole permission list.
  const AccessClaims manager{office.managerId, tenant, "", {"*"}};
  entities::Writer w{conn, dialect, manager};
  auto traveler = [&](const char* name) { return idOf(conn, "travelers", "full_name", tenant, name); };
  auto supplier = [&](const char* name) { return idOf(conn, "suppliers", "name", tenant, name); };
  auto service = [&](const char* key) { return idOf(conn, "service_types", "key", tenant, key); };
  const std::string ahmad = traveler("أحمد محمد الأحمد"), khaled = traveler("خالد عمر السيد"),
                    sara = traveler("سارة أحمد النجار");
  const std::string airline = supplier("شركة الأجنحة للطيران"), hotel = supplier("فندق الشام الدولي"),
                    visas = supplier("مكتب التأشيرات المركزي");
  // Taken once, so that travel dates, rates and vouchers are all reckoned from the same day.
  const std::string today = finance::today();

  // The stage follows the documents the demo travellers hold: Ahmad has his passport and photo, the others
  // have no passport scan yet.
  auto book = [&](const char* type, json travelerIds, const std::string& supplierId, int inDays, double sale,
                  const char* currency, double cost, json details) {
    // Sale and cost share one currency, so the margin is a plain difference: 450 less 380 leaves
    // 70 USD on the first booking. A negative inDays gives a travel date in the past.
    return bookings::create(w, {{"serviceTypeId", service(type)},
                                {"supplierId", supplierId},
                                {"travelerIds", std::move(travelerIds)},
                                {"travelDate", domain::reports::add_days(today, inDays)},
                                {"details", std::move(details)},
                                {"saleAmount", sale},
                                {"saleCurrency", currency},
                                {"costAmount", cost},
                                {"costCurrency", currency}});
  };
  // Takes the booking as create answered it, reading its id and sale currency. The money goes into
  // a cash box of that currency, and the voucher carries the booking's id, which ties the payment
  // to it.
  auto receive = [&](const json& booking, const std::string& travelerId, const char* name, double amount) {
    const json cashboxes = finance::cashboxBalances(conn, dialect, tenant);
    std::string cashbox;
    // The type is compared as well because the demo has two USD boxes, the main cash box and the
    // bank account. With several matches the last one would win.
    for (const auto& c : cashboxes)
      if (c["currency"] == booking["saleCurrency"] && c["type"] == "cash")
        cashbox = c["id"].get<std::string>();
    const std::string currency = booking["saleCurrency"];
    // SYP has a rate of 13000 seeded for today. No rate is seeded for USD, and 1.0 stands in when
    // none is in force.
    const auto rate = finance::rateInForce(conn, tenant, currency, today);
    finance::recordVoucher(w, {{"type", "in"},
                               {"amount", amount},
                               {"currency", booking["saleCurrency"]},
                               {"rateToBase", rate ? rate->rateToBase : 1.0},
                               {"cashboxId", cashbox},
                               {"bookingId", booking["id"]},
                               {"partyType", "traveler"},
                               {"partyId", travelerId},
                               {"partyName", name},
                               {"date", today}});
  };

  // Partly paid: 200 of 450 USD, which leaves 250 open.
  const json istanbul = book("flight", {ahmad}, airline, 12, 450, "USD", 380,
                             {{"origin", "دمشق"}, {"destination", "إسطنبول"}, {"reference", "PNR-K7X2Q"}});
  receive(istanbul, ahmad, "أحمد محمد الأحمد", 200);

  // One booking for two travellers, with the payment recorded under the first. 650000 of 2600000
  // SYP is a quarter of the price, worth 50 USD at the seeded rate.
  const json visa = book("visa", {khaled, sara}, visas, 30, 2600000, "SYP", 1950000,
                         {{"destination", "دبي"}, {"notes", "ينقص جواز السفر والصورة"}});
  receive(visa, khaled, "خالد عمر السيد", 650000);

  // Confirmed and paid in full, 600 of 600 USD.
  const json dubai = book("hotel", {ahmad}, hotel, 20, 600, "USD", 480,
                          {{"destination", "دبي"}, {"reference", "HTL-5531"}, {"notes", "غرفة مزدوجة"}});
  bookings::changeStatus(w, dubai["id"].get<std::string>(), "confirmed");
  receive(dubai, ahmad, "أحمد محمد الأحمد", 600);

  // The trip lies ten days back, which suits a finished booking. It goes through confirmed on its
  // way to done.
  const json beirut =
      book("flight", {ahmad}, airline, -10, 150, "USD", 120, {{"origin", "دمشق"}, {"destination", "بيروت"}});
  bookings::changeStatus(w, beirut["id"].get<std::string>(), "confirmed");
  bookings::changeStatus(w, beirut["id"].get<std::string>(), "done");
  receive(beirut, ahmad, "أحمد محمد الأحمد", 150);

  const json cairo =
      book("flight", {ahmad}, airline, 40, 320, "USD", 250, {{"origin", "دمشق"}, {"destination", "القاهرة"}});
  // The payment comes before the cancellation so that there is money to give back.
  receive(cairo, ahmad, "أحمد محمد الأحمد", 100);
  // Returns the whole 100 USD received. The refund voucher is recorded by cancel itself, so adding
  // one here would pay the customer twice. The supplier's penalty of 30 is a separate figure in
  // the same input.
  bookings::cancel(w, cairo["id"].get<std::string>(),
                   {{"reason", "ألغى المسافر رحلته"}, {"refundToCustomer", 100}, {"supplierPenalty", 30}});
}

}  // namespace tarvo::app
