// The finance routes: vouchers with their direction and official numbers, reversals, transfers, closings,
// dated rates and the balances, and the finance records a device pulls.
#include <sqlite3.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "app/finance.hpp"
#include "app/finance_balances.hpp"
#include "domain/finance/balances.hpp"
#include "domain/finance/json.hpp"
#include "domain/finance/tests/mixed_office.hpp"
#include "entities/kinds.hpp"
#include "support.hpp"
#include "util/util.hpp"

namespace tarvo::test {
namespace {

// Read once, before any test runs, so the dates sent and the dates expected are the same string
// throughout the run. Its first four characters are also the year that the official numbers begin
// with.
const std::string kToday = app::finance::today();

// Gives each test an office of its own with a manager, three currencies and one cashbox per
// currency. SetUp has an order to keep: the token comes before the first call, because call falls
// back on it, and a currency is added before its cashbox, because a cashbox is refused without an
// active office currency. The dollar is not added, since a new office already has it.
struct Finance : ServerTest {
  void SetUp() override {
    office = server.createOffice();
    token = server.manager(office).accessToken;
    addCurrency("SYP");
    addCurrency("EUR");
    usd = cashbox("الصندوق الرئيسي", "USD");
    syp = cashbox("صندوق الليرة", "SYP");
    eur = cashbox("صندوق اليورو", "EUR");
  }
  // An empty `as` means the manager made in SetUp; a test passes another token to act as another
  // office or as a user with another role. The path is given without the /api/v1 prefix.
  Reply call(const std::string& method, const std::string& path, const json& body = nullptr,
             const std::string& as = {}) {
    return server.call(method, "/api/v1" + path, body, as.empty() ? token : as);
  }
  void addCurrency(const std::string& code) {
    // An assertion that fails here leaves only this helper, not the test that called it, so the
    // reply text is printed to show where the trouble began.
    auto reply = call("POST", "/currencies",
                      {{"code", code}, {"name", "عملة " + code}, {"symbol", code}, {"decimals", 2}});
    ASSERT_EQ(reply.status, 201) << reply.text;
  }
  std::string cashbox(const std::string& name, const std::string& currency) {
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. A reply object without an id gives an empty string, and the test goes on
    // with that.
    auto reply = call("POST", "/cashboxes", {{"name", name}, {"currency", currency}});
    EXPECT_EQ(reply.status, 201) << reply.text;
    return reply.body.value("id", "");
  }
  void setRate(const std::string& currency, double rate, const std::string& date) {
    // Anything below 300 is accepted because a second rate for the same currency and day replaces
    // the first and answers 200. Tests use this helper both to set a rate and to replace one.
    auto reply =
        call("POST", "/exchange-rates", {{"currency", currency}, {"rateToBase", rate}, {"date", date}});
    ASSERT_LT(reply.status, 300) << reply.text;
  }
  // A receipt from a named customer unless `fields` says otherwise.
  Reply voucher(const std::string& cashboxId, double amount, json fields = json::object()) {
    // The defaults make a valid receipt dated today, in the cashbox's own currency and at rate 1.
    // A test for a refusal can therefore spoil one field and know that the message is about that
    // field.
    json body{{"type", "in"},        {"amount", amount},       {"currency", currencyOf(cashboxId)},
              {"rateToBase", 1},     {"cashboxId", cashboxId}, {"partyType", "traveler"},
              {"partyName", "زبون"}, {"date", kToday}};
    // Given fields overwrite the defaults key by key. Passing nullptr sends an explicit null
    // instead of the default, which is how tests leave out the party's name.
    body.update(fields);
    return call("POST", "/vouchers", body);
  }
  std::string currencyOf(const std::string& cashboxId) {
    // Knows only the cashboxes made in SetUp; any other id counts as a dollar cashbox. A voucher
    // for a further cashbox in another currency must pass its currency in `fields`.
    return cashboxId == syp ? "SYP" : cashboxId == eur ? "EUR" : "USD";
  }
  json balance(const std::string& cashboxId) {
    return call("GET", "/cashboxes/" + cashboxId + "/balance").body;
  }
  // Finds the first validation detail reported for the field. When there is none it returns a text
  // holding the whole reply, so a failed comparison shows what the server answered instead of an
  // empty string.
  std::string firstMessage(const Reply& reply, const std::string& field) {
    for (const auto& d : reply.body.value("details", json::array()))
      if (d["path"] == field) return d["message"];
    return "(no message on " + field + "): " + reply.text;
  }
  TestServer::Office office;
  std::string token, usd, syp, eur;
};

// Goes from accepted vouchers to refused ones, then checks the cashbox totals and the audit count
// at the end. Those last figures also prove that no refused voucher was recorded, so a voucher
// added anywhere in this test changes them.
TEST_F(Finance, VouchersTakeTheirDirectionCurrencyAndRateFromTheRules) {
  struct Case {
    std::string type, party, direction;
  };
  // Type alone does not settle the direction of a refund: money given back to a traveller goes
  // out, while money a supplier gives back comes in. For the other types listed here the party
  // makes no difference to the direction.
  const std::vector<Case> cases = {{"in", "traveler", "in"},      {"in", "supplier", "in"},
                                   {"out", "supplier", "out"},    {"expense", "expense", "out"},
                                   {"refund", "traveler", "out"}, {"refund", "supplier", "in"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type + "/" + c.party);
    // Rate 5 is wrong for a dollar voucher on purpose. The request still succeeds, and the stored
    // rate must be 1.
    auto reply = voucher(usd, 10, {{"type", c.type}, {"partyType", c.party}, {"rateToBase", 5}});
    ASSERT_EQ(reply.status, 201) << reply.text;
    EXPECT_EQ(reply.body["direction"], c.direction);
    EXPECT_EQ(reply.body["rateToBase"], 1);  // the dollar's rate, whatever was sent
    EXPECT_EQ(reply.body["createdBy"], office.managerId);
  }
  // For another currency the sent rate is kept: units per dollar, so 130000 pounds at 13000 are
  // worth 10 dollars. The booking id belongs to no stored booking, and the voucher is accepted all
  // the same.
  auto pound = voucher(syp, 130000, {{"rateToBase", 13000}, {"bookingId", util::newUuid()}});
  ASSERT_EQ(pound.status, 201) << pound.text;
  EXPECT_EQ(pound.body["rateToBase"], 13000);
  EXPECT_EQ(pound.body["currency"], "SYP");
  EXPECT_EQ(call("GET", "/vouchers/" + pound.body["id"].get<std::string>()).body, pound.body);

  struct Refusal {
    json fields;
    std::string field, message;
  };
  // Each entry is laid over the valid 10 dollar receipt, so a type that is not overridden stays
  // "in" and the party stays a traveller. The first entry is thus a receipt from an expense party,
  // which no rule allows.
  const std::vector<Refusal> refusals = {
      {{{"partyType", "expense"}}, "partyType", "نوع الطرف لا يناسب نوع السند"},
      {{{"type", "out"}, {"partyType", "traveler"}}, "partyType", "نوع الطرف لا يناسب نوع السند"},
      {{{"type", "expense"}, {"partyType", "expense"}, {"bookingId", util::newUuid()}},
       "bookingId",
       "المصروف لا يرتبط بحجز"},
      {{{"partyName", "   "}}, "partyName", "اكتب اسم الطرف"},
      {{{"amount", 0}}, "amount", "المبلغ لازم يكون أكبر من صفر"},
      {{{"rateToBase", 0}}, "rateToBase", "سعر الصرف لازم يكون أكبر من صفر"},
      {{{"type", "transfer"}}, "type", "نوع السند غير صحيح"},
      {{{"currency", "EUR"}}, "currency", "عملة السند لازم تكون عملة الصندوق"},
      {{{"cashboxId", util::newUuid()}}, "cashboxId", "الصندوق غير موجود"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.fields.dump());
    auto reply = voucher(usd, 10, r.fields);
    EXPECT_EQ(reply.status, 422) << reply.text;
    EXPECT_EQ(firstMessage(reply, r.field), r.message);
  }
  // With a party id the name may be left out.
  EXPECT_EQ(voucher(usd, 10, {{"partyName", nullptr}, {"partyId", util::newUuid()}}).status, 201);

  // The rate sent next is a valid one, so the stopped cashbox is the only reason left for the
  // refusal.
  ASSERT_EQ(call("PATCH", "/cashboxes/" + eur, {{"isActive", false}}).status, 200);
  auto stopped = voucher(eur, 10, {{"rateToBase", 0.9}});
  EXPECT_EQ(stopped.status, 422);
  EXPECT_EQ(firstMessage(stopped, "cashboxId"), "الصندوق «صندوق اليورو» موقوف");

  const json box = balance(usd);
  EXPECT_EQ(box["totalIn"], 40);  // in ×2, refund from the supplier, and the one with a party id
  // Three vouchers of 10 went out: the payment to the supplier, the expense and the refund to the
  // traveller. The pound voucher is in another cashbox and does not count here.
  EXPECT_EQ(box["totalOut"], 30);
  EXPECT_EQ(box["balance"], 10);
  auto audit = call("GET", "/audit?entity=vouchers").body;
  // Six from the cases, one in pounds and one with a party id. The refused requests leave no audit
  // entry.
  EXPECT_EQ(audit["total"], 8);
  EXPECT_EQ(audit["items"][0]["action"], "create");
}

// Four threads record eight vouchers each in one cashbox, so the server has to hand out 32 numbers
// while requests overlap. Afterwards single requests check that the count is kept per year and per
// office.
TEST_F(Finance, OfficialNumbersCountPerYearWithoutGapsEvenUnderConcurrentWriters) {
  constexpr int kClients = 4, kEach = 8;
  std::vector<std::thread> clients;
  // One list per thread, all created before the first thread starts. Each thread appends only to
  // its own list, so no lock is needed.
  std::vector<std::vector<std::string>> numbers(kClients);
  for (int c = 0; c < kClients; ++c)
    clients.emplace_back([&, c] {
      for (int i = 0; i < kEach; ++i) {
        auto reply = voucher(usd, 1 + i);
        // A failed request adds no number, so the set below comes out smaller than 32 and the
        // assertion on its size fails.
        if (reply.status == 201) numbers[c].push_back(reply.body["number"]);
      }
    });
  // The lists may be read only after every thread has finished.
  for (auto& t : clients) t.join();
  std::set<std::string> all;
  for (const auto& list : numbers) all.insert(list.begin(), list.end());
  // A set drops duplicates, so 32 entries mean 32 different numbers. With the lowest at 00001 and
  // the highest at 00032, there is no room for a gap either.
  ASSERT_EQ(all.size(), static_cast<std::size_t>(kClients * kEach));
  const std::string year = kToday.substr(0, 4);
  EXPECT_EQ(*all.begin(), year + "-00001");
  // The highest string is also the highest number because the counter is padded with zeros. The
  // text "-000" before 32 makes the five digits; a product of clients and vouchers with three
  // digits would need one zero less.
  EXPECT_EQ(*all.rbegin(), year + "-000" + std::to_string(kClients * kEach));

  // Another year starts its own count; another office its own.
  EXPECT_EQ(voucher(usd, 5, {{"date", "2020-03-01"}}).body["number"], "2020-00001");
  // The helper voucher() always acts as the first office's manager, so the second office's cashbox
  // and voucher are sent through call() with that office's own token.
  auto other = server.createOffice("مكتب آخر");
  const std::string otherToken = server.manager(other).accessToken;
  const std::string box =
      call("POST", "/cashboxes", {{"name", "صندوق"}, {"currency", "USD"}}, otherToken).body["id"];
  json body{{"type", "expense"},    {"amount", 3},      {"currency", "USD"},
            {"rateToBase", 1},      {"cashboxId", box}, {"partyType", "expense"},
            {"partyName", "إيجار"}, {"date", kToday}};
  EXPECT_EQ(call("POST", "/vouchers", body, otherToken).body["number"], year + "-00001");
  // A voucher id is never taken twice.
  const std::string id = util::newUuid();
  // The client may choose the id. The first use is recorded, and the second is answered with a
  // conflict instead of overwriting the voucher.
  EXPECT_EQ(voucher(usd, 1, {{"id", id}}).status, 201);
  EXPECT_EQ(voucher(usd, 1, {{"id", id}}).status, 409);
}

// First reverses a single expense and tries every way of reversing it again, then reverses a
// transfer through one of its legs. The cashboxes must be back at zero after each part, and the
// audit count at the end covers both.
TEST_F(Finance, AReversalMirrorsItsVoucherOnceAndATransferIsReversedWhole) {
  const json expense =
      voucher(usd, 50, {{"type", "expense"}, {"partyType", "expense"}, {"partyName", "إيجار"}}).body;
  const std::string path = "/vouchers/" + expense["id"].get<std::string>() + "/reverse";
  auto shortReason = call("POST", path, {{"reason", "ab"}});
  EXPECT_EQ(firstMessage(shortReason, "reason"), "اكتب سبب العكس");

  // The reason is trimmed before it is stored as the note: three letters remain here and are
  // enough, while the two letters sent above were refused.
  auto reversal = call("POST", path, {{"reason", "  خطأ  "}});
  ASSERT_EQ(reversal.status, 201) << reversal.text;
  // Only the direction turns round. Type, amount and party stay those of the expense, so the 50
  // that went out comes back in and the balance returns to zero.
  EXPECT_EQ(reversal.body["direction"], "in");
  EXPECT_EQ(reversal.body["type"], "expense");
  EXPECT_EQ(reversal.body["amount"], 50);
  EXPECT_EQ(reversal.body["partyName"], "إيجار");
  EXPECT_EQ(reversal.body["reversesId"], expense["id"]);
  EXPECT_EQ(reversal.body["note"], "خطأ");
  EXPECT_EQ(reversal.body["date"], kToday);
  EXPECT_NE(reversal.body["number"], expense["number"]);
  // The link can be read from both ends: the reversal names its voucher in reversesId, and the
  // voucher, read again, names its reversal in reversedBy.
  EXPECT_EQ(call("GET", "/vouchers/" + expense["id"].get<std::string>()).body["reversedBy"],
            reversal.body["id"]);
  EXPECT_EQ(balance(usd)["balance"], 0);

  // A voucher can be reversed once, and a reversal cannot be reversed itself. Both are conflicts,
  // whereas an id that is not on file gives 404.
  EXPECT_EQ(call("POST", path, {{"reason", "مرة ثانية"}}).status, 409);
  EXPECT_EQ(call("POST", "/vouchers/" + reversal.body["id"].get<std::string>() + "/reverse",
                 {{"reason", "عكس العكس"}})
                .status,
            409);
  EXPECT_EQ(call("POST", "/vouchers/" + util::newUuid() + "/reverse", {{"reason", "سبب"}}).status, 404);

  // A transfer leg takes its pair with it.
  auto transfer = call("POST", "/vouchers/transfer",
                       {{"fromCashboxId", usd},
                        {"toCashboxId", syp},
                        {"amount", 100},
                        {"toAmount", 1250000},
                        {"date", kToday}});
  ASSERT_EQ(transfer.status, 201) << transfer.text;
  const std::string toLeg = transfer.body["to"]["id"];
  // The receiving leg is named on purpose, to show that either leg may be used. The reply holds
  // the reversal of the leg that was asked for, and the pair id on it points to the reversal of
  // the other leg.
  auto undone = call("POST", "/vouchers/" + toLeg + "/reverse", {{"reason", "تحويل خاطئ"}});
  ASSERT_EQ(undone.status, 201) << undone.text;
  EXPECT_EQ(undone.body["reversesId"], toLeg);
  EXPECT_FALSE(undone.body["transferPairId"].is_null());
  EXPECT_FALSE(call("GET", "/vouchers/" + transfer.body["from"]["id"].get<std::string>())
                   .body["reversedBy"]
                   .is_null());
  EXPECT_EQ(balance(usd)["balance"], 0);
  EXPECT_EQ(balance(syp)["balance"], 0);
  // The paying leg was never named in a reversal request, yet it is already reversed along with
  // its pair, so asking for it now is a conflict.
  EXPECT_EQ(call("POST", "/vouchers/" + transfer.body["from"]["id"].get<std::string>() + "/reverse",
                 {{"reason", "مرة ثانية"}})
                .status,
            409);

  std::multiset<std::string> actions;
  // The page size is well above the number of entries, so the whole audit list comes in one page
  // and the counts below are complete.
  const json audit = call("GET", "/audit?entity=vouchers&pageSize=200").body;
  for (const auto& e : audit["items"]) actions.insert(e["action"]);
  // One for the expense and one for each transfer leg, although a single request reversed both
  // legs.
  EXPECT_EQ(actions.count("reverse"), 3u);
  EXPECT_EQ(actions.count("create"), 6u);  // expense, its reversal, two legs and their two reversals
}

// Covers the three ways a transfer gets its rate: from the two amounts when one side is in
// dollars, from the rate sent when neither side is, and from the stored rate of the day when both
// sides share a currency.
TEST_F(Finance, TransfersCarryOneDollarValueOnBothLegs) {
  auto exchange = call("POST", "/vouchers/transfer",
                       {{"fromCashboxId", usd},
                        {"toCashboxId", syp},
                        {"amount", 1000},
                        {"toAmount", 12500000},
                        {"date", kToday},
                        {"note", "صرافة"}});
  ASSERT_EQ(exchange.status, 201) << exchange.text;
  const json from = exchange.body["from"], to = exchange.body["to"];
  EXPECT_EQ(from["direction"], "out");
  EXPECT_EQ(from["rateToBase"], 1);
  EXPECT_EQ(to["direction"], "in");
  // The rate follows from the amounts: 12500000 pounds for 1000 dollars is 12500 per dollar. Each
  // leg is then worth exactly 1000 dollars, and the request needs no rate.
  EXPECT_EQ(to["rateToBase"], 12500);
  EXPECT_EQ(from["transferPairId"], to["id"]);
  EXPECT_EQ(to["transferPairId"], from["id"]);
  EXPECT_EQ(from["partyType"], "cashbox");
  EXPECT_EQ(from["partyId"], syp);
  // On each leg the party is the cashbox at the other end, so the receiving leg carries the name
  // of the dollar cashbox the money came from.
  EXPECT_EQ(to["partyName"], "الصندوق الرئيسي");
  EXPECT_EQ(from["type"], "transfer");

  // Neither side is in dollars, so the amounts alone cannot give a dollar value, and the rate of
  // the paying currency is asked for.
  json cross{
      {"fromCashboxId", syp}, {"toCashboxId", eur}, {"amount", 1400000}, {"toAmount", 90}, {"date", kToday}};
  auto noRate = call("POST", "/vouchers/transfer", cross);
  EXPECT_EQ(noRate.status, 422);
  EXPECT_EQ(firstMessage(noRate, "rateToBase"), "أدخل سعر SYP مقابل USD");
  cross["rateToBase"] = 14000;
  auto priced = call("POST", "/vouchers/transfer", cross);
  ASSERT_EQ(priced.status, 201) << priced.text;
  EXPECT_EQ(priced.body["from"]["rateToBase"], 14000);
  // 1400000 pounds at 14000 are 100 dollars, and 90 euros for 100 dollars give 0.9 on the
  // receiving leg.
  EXPECT_EQ(priced.body["to"]["rateToBase"], 0.9);

  auto same =
      call("POST", "/vouchers/transfer",
           {{"fromCashboxId", usd}, {"toCashboxId", usd}, {"amount", 5}, {"toAmount", 5}, {"date", kToday}});
  EXPECT_EQ(firstMessage(same, "toCashboxId"), "اختر صندوقين مختلفين");
  // Between two pound cashboxes the day's rate stands in; without one the transfer is refused.
  const std::string second = cashbox("صندوق الليرة 2", "SYP");
  json pounds{{"fromCashboxId", syp},
              {"toCashboxId", second},
              {"amount", 100000},
              {"toAmount", 100000},
              {"date", kToday}};
  EXPECT_EQ(call("POST", "/vouchers/transfer", pounds).status, 422);
  // The same request was refused just before; storing a rate for the transfer's date is the only
  // thing that changed.
  setRate("SYP", 13000, kToday);
  auto local = call("POST", "/vouchers/transfer", pounds);
  ASSERT_EQ(local.status, 201) << local.text;
  EXPECT_EQ(local.body["to"]["rateToBase"], 13000);
  // Money moved within one currency must arrive in full: 100000 sent and 90000 received is
  // refused, because there is no exchange to explain the difference.
  pounds["toAmount"] = 90000;
  EXPECT_EQ(firstMessage(call("POST", "/vouchers/transfer", pounds), "toAmount"),
            "المبلغ المستلم يساوي المبلغ المحوّل في العملة نفسها");

  // Only the first transfer touched the dollar cashbox. It held nothing before, so a transfer may
  // take a cashbox below zero.
  EXPECT_EQ(balance(usd)["balance"], -1000);
  EXPECT_EQ(balance(eur)["balance"], 90);
}

TEST_F(Finance, AClosedDayRefusesNewMoneyAndCannotBeClosedTwice) {
  // Two fixed, consecutive days keep the expected figures independent of the clock. Both must lie
  // before today, so that the 70 dated today stays outside the closed day.
  const std::string yesterday = "2026-01-10", day = "2026-01-11";
  voucher(usd, 1000, {{"date", yesterday}});
  voucher(usd, 200.5, {{"date", day}, {"type", "out"}, {"partyType", "supplier"}});
  voucher(usd, 70, {{"date", kToday}});

  auto preview = call("GET", "/cash-closings/preview?cashboxId=" + usd + "&date=" + day);
  ASSERT_EQ(preview.status, 200) << preview.text;
  // Everything up to and including the day counts: 1000 from the day before less 200.5 paid out on
  // the day. The 70 dated today is left out.
  EXPECT_EQ(preview.body["expected"], 799.5);
  EXPECT_TRUE(preview.body["closedUntil"].is_null());
  EXPECT_TRUE(preview.body["closing"].is_null());

  auto closed =
      call("POST", "/cash-closings", {{"cashboxId", usd}, {"date", day}, {"counted", 799}, {"note", "عد"}});
  ASSERT_EQ(closed.status, 201) << closed.text;
  EXPECT_EQ(closed.body["expected"], 799.5);
  // The difference is counted less expected, 799 - 799.5, so a shortage is negative. A cashbox may
  // be closed with a difference.
  EXPECT_EQ(closed.body["difference"], -0.5);
  EXPECT_EQ(closed.body["closedBy"], office.managerId);

  // The same day again is a conflict even with the right count, while a day before the closed one
  // is refused with a message on the date.
  auto again = call("POST", "/cash-closings", {{"cashboxId", usd}, {"date", day}, {"counted", 799.5}});
  EXPECT_EQ(again.status, 409);
  auto earlier = call("POST", "/cash-closings", {{"cashboxId", usd}, {"date", yesterday}, {"counted", 1000}});
  EXPECT_EQ(firstMessage(earlier, "date"), "الصندوق مقفول حتى " + day);
  // The closing covers its own day and the days before it, so both dates are refused. The first
  // date accepted is the day after, as the next check shows.
  for (const std::string& date : {yesterday, day}) {
    auto late = voucher(usd, 5, {{"date", date}});
    EXPECT_EQ(late.status, 422);
    EXPECT_EQ(firstMessage(late, "date"), "الصندوق مقفول حتى " + day + "، اختر تاريخاً بعده");
  }
  EXPECT_EQ(voucher(usd, 5, {{"date", "2026-01-12"}}).status, 201);
  EXPECT_EQ(
      firstMessage(call("POST", "/cash-closings", {{"cashboxId", usd}, {"date", kToday}, {"counted", -1}}),
                   "counted"),
      "المبلغ المعدود لا يكون سالباً");
  // The date lies far in the future so that the check holds whenever the tests run.
  EXPECT_EQ(firstMessage(
                call("POST", "/cash-closings", {{"cashboxId", usd}, {"date", "2999-01-01"}, {"counted", 0}}),
                "date"),
            "لا يُقفل يوم لم ينتهِ بعد");

  // The earlier day lies inside the closed period but has no closing of its own, so closedUntil is
  // filled and closing is null. The closing itself appears only in the preview of its own day.
  const json afterwards = call("GET", "/cash-closings/preview?cashboxId=" + usd + "&date=" + yesterday).body;
  EXPECT_EQ(afterwards["closedUntil"], day);
  EXPECT_TRUE(afterwards["closing"].is_null());
  EXPECT_EQ(call("GET", "/cash-closings/preview?cashboxId=" + usd + "&date=" + day).body["closing"]["id"],
            closed.body["id"]);
  EXPECT_EQ(balance(usd)["closedUntil"], day);
  // The refused closings left nothing behind, so the single accepted one is the whole list.
  EXPECT_EQ(call("GET", "/cash-closings").body.size(), 1u);
  EXPECT_EQ(call("GET", "/cash-closings?cashboxId=" + syp).body.size(), 0u);

  ASSERT_EQ(call("PATCH", "/cashboxes/" + syp, {{"isActive", false}}).status, 200);
  EXPECT_EQ(
      firstMessage(call("POST", "/cash-closings", {{"cashboxId", syp}, {"date", kToday}, {"counted", 0}}),
                   "cashboxId"),
      "الصندوق «صندوق الليرة» موقوف");
}

// Sets two rates for the pound, replaces the first, and reads the rates in force on dates around
// them. The second half turns to which currencies may have a rate, be stopped or be used by a
// cashbox.
TEST_F(Finance, RatesInForceAreTheLatestOnOrBeforeTheDate) {
  setRate("SYP", 13000, "2026-09-01");
  setRate("SYP", 12000, "2026-10-01");
  // The history runs from newest to oldest, so entry 1 is the September rate. Its id is kept to
  // show that replacing the rate does not create another record.
  const std::string first = call("GET", "/exchange-rates/history?currency=SYP").body[1]["id"];
  auto again =
      call("POST", "/exchange-rates", {{"currency", "SYP"}, {"rateToBase", 13100}, {"date", "2026-09-01"}});
  ASSERT_EQ(again.status, 200) << again.text;
  EXPECT_EQ(again.body["id"], first);  // the day's rate replaced, under the same id

  // Puts the rates in force on a date into a map by currency, so the checks do not depend on the
  // order of the list.
  auto on = [&](const std::string& date) {
    std::map<std::string, json> rates;
    for (const auto& r : call("GET", "/exchange-rates?date=" + date).body) rates[r["currency"]] = r;
    return rates;
  };
  auto august = on("2026-08-15");
  // No pound rate had started by mid August, so the value is null rather than the next later rate.
  // The dollar is 1 without anyone having set it.
  EXPECT_TRUE(august["SYP"]["rateToBase"].is_null());
  EXPECT_EQ(august["USD"]["rateToBase"], 1);
  EXPECT_TRUE(august["EUR"]["date"].is_null());
  // A rate holds from its own date until the next one: 30 September still has the September rate,
  // now 13100, and 1 October already has the new one.
  EXPECT_EQ(on("2026-09-30")["SYP"]["rateToBase"], 13100);
  EXPECT_EQ(on("2026-10-01")["SYP"]["rateToBase"], 12000);
  EXPECT_EQ(on("2026-12-31")["SYP"]["date"], "2026-10-01");
  // One row for each active currency. The euro is listed even though it never had a rate.
  EXPECT_EQ(call("GET", "/exchange-rates").body.size(), 3u);

  EXPECT_EQ(call("GET", "/exchange-rates/history?from=2026-09-15").body.size(), 1u);
  EXPECT_EQ(firstMessage(
                call("POST", "/exchange-rates", {{"currency", "SYP"}, {"rateToBase", 0}, {"date", kToday}}),
                "rateToBase"),
            "سعر الصرف لازم يكون أكبر من صفر");
  // The dollar's rate is fixed, so even sending the right value 1 is refused. The lira in the next
  // check is refused because the office has not added it.
  EXPECT_EQ(
      call("POST", "/exchange-rates", {{"currency", "USD"}, {"rateToBase", 1}, {"date", kToday}}).status,
      422);
  EXPECT_EQ(
      call("POST", "/exchange-rates", {{"currency", "TRY"}, {"rateToBase", 30}, {"date", kToday}}).status,
      422);

  // Office currencies: no second SYP, no stopping the dollar, and a stopped one leaves the rates in force.
  EXPECT_EQ(
      call("POST", "/currencies", {{"code", "SYP"}, {"name", "ليرة"}, {"symbol", "ل.س"}, {"decimals", 0}})
          .status,
      409);
  EXPECT_EQ(call("PATCH", "/currencies/USD", {{"isActive", false}}).status, 422);
  EXPECT_EQ(call("PATCH", "/currencies/EUR", {{"isActive", false}}).body["isActive"], false);
  EXPECT_EQ(call("GET", "/exchange-rates").body.size(), 2u);
  EXPECT_EQ(call("PATCH", "/currencies/XXX", {{"isActive", true}}).status, 404);
  const json codes = call("GET", "/currencies").body;
  // Stopping the euro takes it out of the rates in force but not out of the office's list of
  // currencies.
  ASSERT_EQ(codes.size(), 3u);
  EXPECT_EQ(codes[0]["code"], "USD");
  EXPECT_EQ(codes[1]["code"], "EUR");  // picker order
  // A cashbox needs an active office currency and keeps its currency.
  EXPECT_EQ(call("POST", "/cashboxes", {{"name", "يورو"}, {"currency", "EUR"}}).status, 422);
  EXPECT_EQ(call("PATCH", "/cashboxes/" + usd, {{"currency", "SYP"}}).status, 422);
  EXPECT_EQ(call("PATCH", "/cashboxes/" + usd, {{"name", "الخزنة"}}).body["name"], "الخزنة");
}

// The sample of the balance rules, recorded through the routes.
TEST_F(Finance, BalancesAndTheSupplierStatementGiveTheSampleFigures) {
  setRate("SYP", 13000, "2026-09-01");
  setRate("SYP", 12000, "2026-10-01");
  setRate("EUR", 0.9, "2026-09-01");
  // Adds a traveller through the route and returns the id. The passport expires in 2099 so that it
  // stays valid whenever the tests run.
  auto traveler = [&](const std::string& name, const std::string& passport) {
    return call("POST", "/travelers",
                {{"fullName", name},
                 {"fatherName", "أحمد"},
                 {"motherName", "فاطمة"},
                 {"mobile", "0944123456"},
                 {"address", "دمشق"},
                 {"birthDate", "1990-05-01"},
                 {"passportNo", passport},
                 {"passportExpiry", "2099-01-01"}})
        .body["id"]
        .get<std::string>();
  };
  const std::string t = traveler("تامر سالم", "N01234567");
  const std::string s =
      call("POST", "/suppliers", {{"name", "مورد العينة"}, {"type", "agent"}, {"phone", "0944000000"}})
          .body["id"];
  // Nothing is ever stored under x and t2. They stand for money received on a booking, and from a
  // traveller, that the server has no record of.
  const std::string b = util::newUuid(), c = util::newUuid(), x = util::newUuid(), t2 = util::newUuid();
  // The bookings are written straight to the database in one transaction. Only the vouchers have
  // to go through their routes for this test.
  store::transaction(server.db(), [&](store::Connection& conn) {
    auto booking = [&](const std::string& id, double sale, const std::string& currency, double cost,
                       const std::string& status) {
      return json{{"id", id},
                  {"serviceTypeId", util::newUuid()},
                  {"supplierId", s},
                  {"travelerIds", {t}},
                  {"travelDate", "2026-10-10"},
                  {"details", json::object()},
                  {"saleAmount", sale},
                  {"saleCurrency", currency},
                  {"costAmount", cost},
                  {"costCurrency", "USD"},
                  {"status", status}};
    };
    // The first booking sells in pounds and costs dollars, so balancing it needs conversion on
    // both sides. The second is cancelled, and both its sale and its payments must stay out of the
    // balances.
    app::entities::seed(conn, app::entities::bookings(), office.tenantId,
                        json::array({booking(b, 1300000, "SYP", 100, "confirmed"),
                                     booking(c, 500, "USD", 400, "cancelled")}));
  });
  auto pay = [&](const std::string& box, double amount, json fields) {
    auto reply = voucher(box, amount, std::move(fields));
    EXPECT_EQ(reply.status, 201) << reply.text;
    return reply.body;
  };
  // Converted at the rate in force on 15 September: 50 dollars at 13000 are 650000 pounds, half of
  // the sale. With no name sent, the party is known by the id alone.
  pay(usd, 50, {{"partyId", t}, {"partyName", nullptr}, {"bookingId", b}, {"date", "2026-09-15"}});
  // Already in the currency of the sale, so 650000 counts as it is and its own rate of 12500 plays
  // no part. Together with the payment above this makes the full 1300000.
  pay(syp, 650000,
      {{"partyId", t},
       {"partyName", "تامر"},
       {"bookingId", b},
       {"rateToBase", 12500},
       {"date", "2026-10-05"}});
  // 1300000 pounds at 13000 settle the 100 dollar cost exactly. The reply is kept because the
  // statement must later refer to this voucher's id and number.
  const json v3 = pay(syp, 1300000,
                      {{"type", "out"},
                       {"partyType", "supplier"},
                       {"partyId", s},
                       {"partyName", nullptr},
                       {"bookingId", b},
                       {"rateToBase", 13000},
                       {"date", "2026-09-20"}});
  // This payment names no booking, so there is no cost currency to convert it to. It stays in
  // euros and gets a supplier row of its own.
  pay(eur, 200,
      {{"type", "out"},
       {"partyType", "supplier"},
       {"partyId", s},
       {"partyName", nullptr},
       {"rateToBase", 0.9},
       {"date", "2026-10-02"}});
  // This and the next voucher belong to the cancelled booking. If they were counted, there would
  // be a third customer row and the supplier's dollar payments would be 500 instead of 100.
  pay(usd, 500, {{"partyId", t}, {"bookingId", c}});
  pay(usd, 400, {{"type", "out"}, {"partyType", "supplier"}, {"partyId", s}, {"bookingId", c}});
  pay(usd, 120, {{"partyId", t2}, {"partyName", "زبون"}, {"bookingId", x}});

  const json customers = call("GET", "/balances/customers").body;
  ASSERT_EQ(customers.size(), 2u) << customers.dump();
  // The name is the one on the traveller's file, not the shorter name written on the second
  // voucher. A booking that is fully paid still has its row, with 0 remaining.
  EXPECT_EQ(customers[0], json({{"bookingId", b},
                                {"travelerId", t},
                                {"name", "تامر سالم"},
                                {"currency", "SYP"},
                                {"sale", 1300000},
                                {"paid", 1300000},
                                {"remaining", 0}}));
  // Without a stored booking there is no sale to compare with, so sale and remaining are null
  // rather than 0. The currency and the name come from the voucher.
  EXPECT_EQ(customers[1], json({{"bookingId", x},
                                {"travelerId", t2},
                                {"name", "زبون"},
                                {"currency", "USD"},
                                {"sale", nullptr},
                                {"paid", 120},
                                {"remaining", nullptr}}));

  const json suppliers = call("GET", "/balances/suppliers").body;
  ASSERT_EQ(suppliers.size(), 2u) << suppliers.dump();
  EXPECT_EQ(suppliers[0], json({{"supplierId", s},
                                {"name", "مورد العينة"},
                                {"currency", "USD"},
                                {"cost", 100},
                                {"paid", 100},
                                {"remaining", 0}}));
  EXPECT_EQ(suppliers[1]["currency"], "EUR");
  // Nothing was bought in euros, so the 200 paid ahead leave the supplier owing that amount, shown
  // as a negative remainder.
  EXPECT_EQ(suppliers[1]["remaining"], -200);

  const json statement = call("GET", "/balances/suppliers/" + s + "/statement").body;
  EXPECT_EQ(statement["name"], "مورد العينة");
  ASSERT_EQ(statement["currencies"].size(), 2u) << statement.dump();
  const json usdLines = statement["currencies"][0]["lines"];
  ASSERT_EQ(usdLines.size(), 2u);
  EXPECT_EQ(usdLines[0]["refId"], v3["id"]);
  EXPECT_EQ(usdLines[0]["number"], v3["number"]);
  EXPECT_EQ(usdLines[0]["description"], "دفعة للمورد");
  EXPECT_EQ(usdLines[0]["credit"], 100);
  // The balance runs line by line: the payment comes first and takes it to -100, then the
  // booking's cost of 100 brings it back to 0.
  EXPECT_EQ(usdLines[0]["balance"], -100);
  EXPECT_EQ(usdLines[1]["description"], "تكلفة حجز");
  EXPECT_EQ(statement["currencies"][0]["balance"], 0);
  EXPECT_EQ(statement["currencies"][1]["balance"], -200);
  EXPECT_EQ(call("GET", "/balances/suppliers/" + util::newUuid() + "/statement").status, 404);

  const json payment = call("GET", "/balances/bookings/" + b).body;
  // One record joins both sides of the booking, each in its own currency: what the customer paid
  // in pounds and what the supplier was paid in dollars.
  EXPECT_EQ(payment, json({{"bookingId", b},
                           {"currency", "SYP"},
                           {"sale", 1300000},
                           {"paid", 1300000},
                           {"remaining", 0},
                           {"costCurrency", "USD"},
                           {"cost", 100},
                           {"paidToSupplier", 100},
                           {"supplierId", s},
                           {"supplierName", "مورد العينة"},
                           {"travelerId", t},
                           {"travelerName", "تامر سالم"}}));
  // Reception sees what was paid, not what the booking cost.
  const std::string phone = server.nextPhone();
  server.addUser(office.tenantId, "reception", phone, "reception-pass");
  // The same route with another user's token. The cost fields are still in the reply but null,
  // while the customer's side is unchanged.
  const json seen =
      call("GET", "/balances/bookings/" + b, nullptr, server.login(phone, "reception-pass").accessToken).body;
  EXPECT_EQ(seen["paid"], 1300000);
  EXPECT_TRUE(seen["cost"].is_null());
  EXPECT_TRUE(seen["costCurrency"].is_null());
  EXPECT_EQ(call("GET", "/balances/bookings/" + util::newUuid()).status, 404);

  const json page = call("GET", "/vouchers?bookingId=" + b + "&pageSize=2").body;
  // The total counts all vouchers of the booking, two receipts and one payment, while the page
  // holds only the two that were asked for.
  EXPECT_EQ(page["total"], 3);
  EXPECT_EQ(page["items"].size(), 2u);
  EXPECT_EQ(page["items"][0]["date"], "2026-10-05");  // newest first
  // The euro payment of 2 October and the 400 dollars dated today pass the filter; the pound
  // payment of 20 September is too early.
  EXPECT_EQ(call("GET", "/vouchers?partyId=" + s + "&from=2026-10-01").body["total"], 2);
}

// The routes read what the rules need straight from the tables, row by row; over a mixed office they must
// give what the rules give over the same records read whole, on either back end.
TEST_F(Finance, BalanceRoutesGiveWhatTheRulesGiveOverTheWholeRecords) {
  namespace rules = domain::finance;
  // A rate is refused for a currency the office lacks, so the lira has to be added before the
  // mixed office's rates are set below.
  addCurrency("TRY");
  rules::MixedOffice mixed{false};
  // A stored booking always has a sale and a traveller; one without a cost has no cost currency either, and
  // reads as its sale currency.
  for (auto& b : mixed.bookings) {
    if (!b.sale_amount) b.sale_amount = 100;
    if (!b.cost_amount) b.cost_currency = b.sale_currency;
    if (b.traveler_ids.empty()) b.traveler_ids = {rules::MixedOffice::uuid("7a000000", 99)};
  }
  std::vector<std::string> deleted;
  // The second rate of a day replaces the first.
  for (const auto& r : mixed.rates) setRate(r.currency, r.rate_to_base, r.date);
  store::transaction(server.db(), [&](store::Connection& conn) {
    json bookings = json::array();
    // The index does two jobs: it sets the time a booking was made and picks the bookings that are
    // deleted.
    for (std::size_t i = 0; i < mixed.bookings.size(); ++i) {
      const auto& b = mixed.bookings[i];
      char created[48];
      // Spreads the bookings one second apart in list order, so the order they were made in is the
      // order of the list. Index 75 becomes 09:01:15. The times would start again from 09:00:00
      // after 3600 bookings.
      std::snprintf(created, sizeof created, "2026-12-01T09:%02zu:%02zu.000Z", i / 60 % 60, i % 60);
      json record{{"id", b.id},
                  {"serviceTypeId", util::newUuid()},
                  {"travelerIds", b.traveler_ids},
                  {"travelDate", b.date.value_or("2026-10-10")},
                  {"details", json::object()},
                  {"saleAmount", *b.sale_amount},
                  {"saleCurrency", b.sale_currency},
                  {"status", b.status},
                  {"createdAt", created}};
      // The cost amount and its currency are written together or not at all, which matches the
      // adjustment made to the bookings above.
      if (b.cost_amount) record.update({{"costAmount", *b.cost_amount}, {"costCurrency", b.cost_currency}});
      if (b.supplier_id) record["supplierId"] = *b.supplier_id;
      // A deleted booking leaves the list; its money then belongs to a booking the list does not hold.
      if (i % 17 == 3) {
        // Applies to indexes 3, 20, 37 and so on. The ids are remembered so that the same bookings
        // can be left out of the expected result.
        record["deletedAt"] = "2026-12-02T09:00:00.000Z";
        deleted.push_back(b.id);
      }
      bookings.push_back(record);
    }
    app::entities::seed(conn, app::entities::bookings(), office.tenantId, bookings);
    json vouchers = json::array();
    for (const auto& v : mixed.vouchers)
      vouchers.push_back({{"id", v.id},
                          {"type", v.type},
                          {"direction", v.direction},
                          {"amount", v.amount},
                          {"currency", v.currency},
                          {"rateToBase", v.rate_to_base},
                          {"cashboxId", v.currency == "SYP"   ? syp
                                        : v.currency == "EUR" ? eur
                                                              : usd},
                          {"bookingId", rules::nullable(v.booking_id)},
                          {"partyType", v.party_type},
                          {"partyId", rules::nullable(v.party_id)},
                          {"partyName", rules::nullable(v.party_name)},
                          {"reversesId", rules::nullable(v.reverses_id)},
                          {"date", v.date},
                          {"createdAt", v.created_at}});
    // Bookings and vouchers are seeded in the same transaction, so they are stored together or not
    // at all.
    app::entities::seed(conn, app::entities::vouchers(), office.tenantId, vouchers);
  });

  // The rules over the whole records: live bookings in the order they were made, vouchers in the order they
  // were recorded, the rates as stored.
  std::vector<rules::BalanceBooking> bookings;
  // Vouchers of a deleted booking are kept on purpose: the rules then see money for a booking they
  // do not know, as the routes do.
  for (const auto& b : mixed.bookings)
    if (std::ranges::find(deleted, b.id) == deleted.end()) bookings.push_back(b);
  auto vouchers = mixed.vouchers;
  // The id decides between vouchers recorded at the same instant, so the order is the same on
  // every run.
  std::ranges::stable_sort(vouchers, [](const auto& a, const auto& b) {
    return std::tie(a.created_at, a.id) < std::tie(b.created_at, b.id);
  });
  // Read back from the database instead of taken from the sample, because a day with two rates
  // there has only the second one in the table.
  const auto rates = store::read(
      server.db(), [&](store::Connection& conn) { return app::finance::readRates(conn, office.tenantId); });
  // No traveller or supplier of the mixed office is on file, so names come from the vouchers.
  json customers = json::array();
  for (const auto& r : rules::customer_balances(bookings, rules::pointers(vouchers), rates))
    customers.push_back({{"bookingId", r.booking_id},
                         {"travelerId", rules::nullable(r.traveler_id)},
                         {"name", r.party_name.value_or("")},
                         {"currency", r.currency},
                         {"sale", rules::nullable(r.sale)},
                         {"paid", r.paid},
                         {"remaining", rules::nullable(r.remaining)}});
  json suppliers = json::array();
  for (const auto& r : rules::supplier_balances(bookings, rules::pointers(vouchers), rates))
    suppliers.push_back({{"supplierId", r.supplier_id},
                         {"name", r.party_name.value_or("")},
                         {"currency", r.currency},
                         {"cost", r.cost},
                         {"paid", r.paid},
                         {"remaining", r.remaining}});
  // Makes sure the sample is large enough to mean something: two empty lists would be equal as
  // well.
  ASSERT_GT(customers.size(), 100u);
  EXPECT_EQ(call("GET", "/balances/customers").body, customers);
  EXPECT_EQ(call("GET", "/balances/suppliers").body, suppliers);
}

// ---- what devices receive ----

std::string camelCase(const std::string& column) {
  std::string out;
  for (std::size_t i = 0; i < column.size(); ++i) {
    if (column[i] == '_' && i + 1 < column.size()) {
      // The index moves on to the letter after the underscore, so that letter is not copied a
      // second time. The cast is needed because toupper is undefined for negative char values.
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(column[++i])));
    } else {
      out += column[i];
    }
  }
  return out;
}

// The device's finance tables, made from the interface's own first finance migration.
struct DeviceTables {
  DeviceTables() {
    std::ifstream file(std::string{TARVO_SOURCE_DIR} + "/ui/features/finance/migrations.ts");
    std::stringstream text;
    text << file.rdbuf();
    const std::string source = text.str();
    // Takes the text between the first "sql: `" and the next backtick; 6 is the length of that
    // opening. The migration must therefore stay the first one in its file and hold no backtick in
    // its SQL.
    const auto start = source.find("sql: `") + 6;
    std::string sql = source.substr(start, source.find('`', start) - start);
    sqlite3_open(":memory:", &db);
    // SQLite leaves foreign keys unchecked unless a connection turns them on. With them on, a row
    // pointing to a row that has not arrived yet is refused, so the order of the pulled changes is
    // tested too.
    EXPECT_EQ(sqlite3_exec(db, ("PRAGMA foreign_keys = ON; " + sql).c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
  }
  ~DeviceTables() { sqlite3_close(db); }

  std::vector<std::string> columns(const std::string& table) {
    std::vector<std::string> out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, ("PRAGMA table_info(" + table + ")").c_str(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
      out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    return out;
  }

  // Stores a pulled change as the device does: an update of the given columns, or an insert.
  std::string apply(const json& change) {
    // Returns an empty string on success and SQLite's message otherwise, so the caller can compare
    // with "" and see the reason when it fails.
    const std::string table = change["entity"];
    std::vector<std::string> names;
    std::vector<json> values;
    // Goes by the table's columns, not by the keys received. Data without a column is ignored, and
    // a column without data is left out of the statement, so an update keeps its old value.
    for (const auto& column : columns(table))
      if (auto v = change["data"].find(camelCase(column)); v != change["data"].end()) {
        names.push_back(column);
        // SQLite has no boolean type, so true and false are stored as 1 and 0.
        values.push_back(v->is_boolean() ? json(v->get<bool>() ? 1 : 0) : *v);
      }
    // For the columns id and name the statement becomes INSERT INTO t (id, name) VALUES (?, ?) ON
    // CONFLICT (id) DO UPDATE SET id = excluded.id, name = excluded.name. One statement thus
    // serves both a new record and a later version of it.
    std::string sql = "INSERT INTO " + table + " (";
    std::string marks, updates;
    for (std::size_t i = 0; i < names.size(); ++i) {
      sql += (i ? ", " : "") + names[i];
      marks += i ? ", ?" : "?";
      updates += (i ? ", " : "") + names[i] + " = excluded." + names[i];
    }
    sql += ") VALUES (" + marks + ") ON CONFLICT (id) DO UPDATE SET " + updates;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return sqlite3_errmsg(db);
    for (std::size_t i = 0; i < values.size(); ++i) {
      const json& v = values[i];
      // SQLite numbers its parameters from 1, while the vector starts at 0.
      const int at = static_cast<int>(i + 1);
      // The order of the tests matters: an integer is also a number, so it must be caught before
      // the general case or it would be bound as a double. SQLITE_TRANSIENT makes SQLite copy the
      // text, because the temporary string is gone when the call returns.
      if (v.is_null())
        sqlite3_bind_null(st, at);
      else if (v.is_number_integer())
        sqlite3_bind_int64(st, at, v.get<std::int64_t>());
      else if (v.is_number())
        sqlite3_bind_double(st, at, v.get<double>());
      else
        sqlite3_bind_text(st, at, v.get<std::string>().c_str(), -1, SQLITE_TRANSIENT);
    }
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? "" : sqlite3_errmsg(db);
  }

  sqlite3* db = nullptr;
};

// Records one of everything through the routes, pulls it page by page into the device's tables,
// and then tries to push a voucher the other way.
TEST_F(Finance, DevicesPullEveryFinanceRecordAndMayNotPushOne) {
  setRate("SYP", 13000, kToday);
  setRate("SYP", 12900, kToday);
  voucher(syp, 26000, {{"rateToBase", 13000}});
  const json expense =
      voucher(usd, 10, {{"type", "expense"}, {"partyType", "expense"}, {"partyName", "كهرباء"}}).body;
  call("POST", "/vouchers/" + expense["id"].get<std::string>() + "/reverse", {{"reason", "مكرر"}});
  call("POST", "/vouchers/transfer",
       {{"fromCashboxId", usd}, {"toCashboxId", eur}, {"amount", 10}, {"toAmount", 9}, {"date", kToday}});
  // Comes after the vouchers, because closing today would refuse any further voucher dated today
  // in this cashbox.
  call("POST", "/cash-closings", {{"cashboxId", usd}, {"date", kToday}, {"counted", 0}});
  call("PATCH", "/cashboxes/" + eur, {{"name", "اليورو"}});  // a cashbox changed after its vouchers

  DeviceTables device;
  const std::set<std::string> finance{"currencies", "exchange_rates", "cashboxes", "vouchers",
                                      "cash_closings"};
  std::map<std::string, int> stored;
  std::int64_t since = 0;
  // Each page starts from the version the last one ended with, until the server says there is no
  // more. A failed page ends the test, so the loop cannot go on without moving forward.
  for (bool more = true; more;) {
    auto page = call("GET", "/sync/pull?since=" + std::to_string(since));
    ASSERT_EQ(page.status, 200) << page.text;
    for (const auto& change : page.body["changes"]) {
      // The pull carries the office's other records as well, and the device database made here has
      // only the finance tables.
      if (!finance.contains(change["entity"])) continue;
      EXPECT_EQ(device.apply(change), "") << change.dump();
      ++stored[change["entity"]];
    }
    more = page.body["hasMore"];
    since = page.body["version"];
  }
  // One receipt, the expense, its reversal and the two transfer legs. The expense changed when it
  // was reversed but still arrives once, and the rate set twice for one day is likewise a single
  // record.
  EXPECT_EQ(stored["vouchers"], 5);  // each at its latest version
  EXPECT_EQ(stored["exchange_rates"], 1);
  EXPECT_EQ(stored["cash_closings"], 1);

  // Money is the server's: a device's voucher is refused and nothing is stored.
  const std::string id = util::newUuid();
  // Starts from a real voucher so that the data is complete and well formed. A new id, a large
  // amount and no official number make it look like one written on the device.
  json forged = expense;
  forged.update({{"id", id}, {"amount", 1000000}, {"number", nullptr}});
  auto pushed = call("POST", "/sync/push",
                     {{"deviceId", "11111111-2222-4333-8444-555555555555"},
                      {"changes",
                       {{{"entity", "vouchers"},
                         {"id", id},
                         {"op", "upsert"},
                         {"data", forged},
                         {"clientTs", util::nowIso()}}}}});
  // The push as a whole succeeds; the refusal is reported for the single change in the rejected
  // list. The final read confirms that no voucher exists under that id.
  ASSERT_EQ(pushed.status, 200) << pushed.text;
  EXPECT_TRUE(pushed.body["accepted"].empty());
  EXPECT_EQ(pushed.body["rejected"][0]["id"], id);
  EXPECT_EQ(call("GET", "/vouchers/" + id).status, 404);
}

}  // namespace
}  // namespace tarvo::test
