// Bookings on the server: the workflow and its document rule, the form's rules and the office's bounds, costs
// hidden from those who may not see them, cancellation with the customer's refund, official numbers given on
// arrival, and edits that change nothing.
#include <regex>
#include <set>
#include <thread>

#include "entities/kinds.hpp"
#include "support.hpp"
#include "util/util.hpp"

namespace tarvo::test {
namespace {

// Drives bookings through the HTTP routes and through sync push and pull, then checks the replies,
// the pulled records and the row counts. SetUp gives each test a new office, its manager's token
// and a map from service type key to id, which input() and pushedBooking() look up. The usual
// order is traveler, documents, booking: the documents a traveler holds when the booking is made
// decide its first status. Calls run as the manager unless another token is passed, and so a test
// can compare what a clerk and the manager see of one record.
constexpr const char* kMissingDocs = "أكمل الأوراق الناقصة أولاً";
constexpr const char* kBadMove = "ما بينتقل الحجز لهالمرحلة";
constexpr const char* kNotEditable = "الحجز ما بينعدّل بعد تأكيده";
// One fixed time for createdAt, updatedAt and clientTs, so pushing a booking a second time sends
// the same times again.
const std::string kTs = "2026-05-01T10:00:00.000Z";

// The first ten characters of an ISO time are its date: 2026-05-01T10:00:00.000Z gives 2026-05-01.
std::string today() { return util::nowIso().substr(0, 10); }

// Negative offsets go back in time: -1 gives the date 24 hours ago.
std::string dayOffset(int days) {
  return util::isoTime(util::Clock::now() + std::chrono::hours(24 * days)).substr(0, 10);
}

struct BookingsTest : ServerTest {
  void SetUp() override {
    office = server.createOffice();
    token = server.manager(office).accessToken;
    // A type's key may be null; such a type is filed under the empty string. Tests look types up
    // with at(), which throws if a default they need is absent.
    for (const auto& type : call("GET", "/service-types").body)
      types[type["key"].is_string() ? type["key"].get<std::string>() : ""] = type["id"];
  }
  // An empty token falls back to the manager's, so this helper cannot make an anonymous call.
  Reply call(const std::string& method, const std::string& path, const json& body = nullptr,
             const std::string& as = {}) {
    return server.call(method, "/api/v1" + path, body, as.empty() ? token : as);
  }
  // The counter gives N1000001, N1000002 and so on, which keeps the passports within a test
  // distinct. It restarts with each test, because googletest builds a new fixture every time.
  std::string traveler() {
    auto reply = call("POST", "/travelers",
                      {{"fullName", "محمد أحمد"},
                       {"fatherName", "أحمد"},
                       {"motherName", "فاطمة"},
                       {"mobile", "0944123456"},
                       {"address", "دمشق"},
                       {"birthDate", "1990-05-01"},
                       {"passportNo", "N" + std::to_string(1000000 + ++travelers)},
                       {"passportExpiry", "2099-01-01"}});
    // EXPECT instead of ASSERT, here and in the other helpers that return a value: a fatal
    // assertion returns nothing and compiles only in void functions. After a failure the caller
    // carries on with the error body.
    EXPECT_EQ(reply.status, 201) << reply.text;
    return reply.body["id"];
  }
  // Not yet uploaded: a document on its way counts as held.
  void document(const std::string& travelerId, const std::string& key, json expiry = nullptr) {
    // Without an expiry the field goes out as null, and such a document counts as held: the visa
    // in the workflow test passes with a passport of this kind.
    auto reply = call("POST", "/documents",
                      {{"id", util::newUuid()},
                       {"travelerId", travelerId},
                       {"typeKey", key},
                       {"mime", "image/jpeg"},
                       {"size", 100},
                       {"expiryDate", expiry}});
    EXPECT_EQ(reply.status, 201) << reply.text;
  }
  json input(const std::string& type, const std::vector<std::string>& travelerIds,
             json extra = json::object()) {
    json body{{"serviceTypeId", types.at(type)},
              {"travelerIds", travelerIds},
              {"travelDate", "2026-08-01"},
              {"saleAmount", 100},
              {"saleCurrency", "USD"},
              {"costAmount", 80},
              {"costCurrency", "USD"}};
    // Keys in extra replace the defaults or are added at the top level, so {"saleAmount": 0} turns
    // the 100 into 0 and leaves the other fields valid. A nested object such as details is taken
    // whole, not merged.
    body.update(extra);
    return body;
  }
  json create(const json& body, const std::string& as = {}) {
    auto reply = call("POST", "/bookings", body, as);
    EXPECT_EQ(reply.status, 201) << reply.text;
    return reply.body;
  }
  // The status is left unchecked because tests use this for refused moves as well as for
  // successful ones.
  Reply move(const json& booking, const std::string& to) {
    return call("POST", "/bookings/" + booking["id"].get<std::string>() + "/status", {{"to", to}});
  }
  // The manager creates a role with exactly these permissions, then a user holding it is added and
  // logged in on a new device id. The result is that user's access token, to be passed as the last
  // argument of the other helpers.
  std::string staff(const json& permissions) {
    auto role = call("POST", "/roles", {{"name", "دور " + server.nextPhone()}, {"permissions", permissions}});
    EXPECT_EQ(role.status, 201) << role.text;
    const std::string phone = server.nextPhone();
    server.addUser(office.tenantId, role.body["id"], phone, "staff-pass-1");
    return server.login(phone, "staff-pass-1", util::newUuid()).accessToken;
  }
  json push(const json& changes, const std::string& as = {}) {
    // A braced single change arrives here as the change itself.
    const json list = changes.is_object() ? json::array({changes}) : changes;
    auto reply = call("POST", "/sync/push", {{"deviceId", util::newUuid()}, {"changes", list}}, as);
    // A push answers 200 even when it turns changes down; the verdict on each change is in
    // accepted and rejected, which callers must check.
    EXPECT_EQ(reply.status, 200) << reply.text;
    return reply.body;
  }
  // Walks the pull pages from version 0, using each page's version as the next starting point,
  // until hasMore is false. A later change for the id replaces an earlier one, and an id that
  // never turns up gives a null json. The token decides whose view of the record comes back.
  json pulled(const std::string& id, const std::string& as = {}) {
    json found;
    std::int64_t since = 0;
    for (;;) {
      auto page = call("GET", "/sync/pull?since=" + std::to_string(since), nullptr, as).body;
      for (const auto& c : page["changes"])
        if (c["id"] == id) found = c["data"];
      if (!page["hasMore"].get<bool>()) return found;
      since = page["version"];
    }
  }
  json pushedBooking(const std::string& id, const std::string& travelerId,
                     const std::string& status = "processing") {
    // Unlike input(), a pushed record carries travelerIds and details as JSON text inside the
    // data, hence the dump() and the raw string.
    return {{"entity", "bookings"},
            {"id", id},
            {"op", "upsert"},
            {"data",
             {{"id", id},
              {"serviceTypeId", types.at("flight")},
              {"travelerIds", json::array({travelerId}).dump()},
              {"travelDate", "2026-07-01"},
              {"details", R"({"destination":"Istanbul"})"},
              {"saleAmount", 250.5},
              {"saleCurrency", "USD"},
              {"costAmount", 200},
              {"costCurrency", "USD"},
              {"status", status},
              {"createdAt", kTs},
              {"updatedAt", kTs}}},
            {"clientTs", kTs}};
  }
  // The office's id is bound as ?1, which keeps the rows of other offices made during a test out
  // of the count.
  std::int64_t count(const std::string& sql) {
    return store::read(
        server.db(), [&](store::Connection& c) { return c.query(sql, {office.tenantId}).one().integer(0); });
  }
  TestServer::Office office;
  std::string token;
  std::map<std::string, std::string> types;
  int travelers = 0;
};

TEST_F(BookingsTest, TheWorkflowWaitsForEveryRequiredDocument) {
  const std::string ready = traveler(), noPhoto = traveler();
  for (const char* key : {"passport", "photo", "visa_doc"}) document(ready, key);
  // One traveler short of one document is enough to hold the whole booking back, although the
  // other has all three.
  for (const char* key : {"passport", "visa_doc"}) document(noPhoto, key);
  json visa = create(input("visa", {ready, noPhoto}));
  EXPECT_EQ(visa["status"], "docs_pending");
  EXPECT_EQ(visa["createdBy"], office.managerId);
  auto refused = move(visa, "processing");
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(refused.body["message"], kMissingDocs);

  document(noPhoto, "photo");
  EXPECT_EQ(move(visa, "processing").body["status"], "processing");
  // Processing cannot skip confirmed: the same move to done succeeds further down, once the
  // booking is confirmed.
  EXPECT_EQ(move(visa, "done").body["message"], kBadMove);
  EXPECT_EQ(move(visa, "cancelled").status, 422);  // only the cancel route cancels
  visa = move(visa, "confirmed").body;
  EXPECT_EQ(visa["status"], "confirmed");
  auto edit = call("PATCH", "/bookings/" + visa["id"].get<std::string>(), {{"saleAmount", 120}});
  EXPECT_EQ(edit.status, 409);
  EXPECT_EQ(edit.body["message"], kNotEditable);
  EXPECT_EQ(move(visa, "done").body["status"], "done");
  // A finished booking cannot step back either.
  EXPECT_EQ(move(visa, "confirmed").body["message"], kBadMove);

  // A passport that expired yesterday is missing; one that has not expired is held.
  const std::string expired = traveler(), valid = traveler();
  document(expired, "passport", dayOffset(-1));
  document(valid, "passport", dayOffset(30));
  EXPECT_EQ(create(input("flight", {expired}))["status"], "docs_pending");
  // With the required passport held at creation, a flight booking starts in processing and never
  // waits in docs_pending.
  EXPECT_EQ(create(input("flight", {valid}))["status"], "processing");
}

TEST_F(BookingsTest, TheFormRulesAndTheOfficeBoundsHoldOnTheRoutes) {
  const std::string t = traveler();
  std::vector<std::string> many;
  // 31 is one over the limit. The ids belong to no traveler, so the expected message also shows
  // that the count is reported ahead of unknown travelers.
  for (int i = 0; i < 31; ++i) many.push_back(util::newUuid());
  // This traveler exists, but in another office, and must be refused with the message for a
  // traveler that does not exist.
  const std::string foreign = server
                                  .call("POST", "/api/v1/travelers",
                                        {{"fullName", "سامر خليل"},
                                         {"fatherName", "خليل"},
                                         {"motherName", "هدى"},
                                         {"mobile", "0944123456"},
                                         {"address", "حمص"},
                                         {"birthDate", "1990-05-01"},
                                         {"passportNo", "N7777777"},
                                         {"passportExpiry", "2099-01-01"}},
                                        server.manager(server.createOffice("مكتب آخر")).accessToken)
                                  .body["id"];
  // The change is laid over an otherwise valid flight booking; field and message are what the
  // first entry of details must say.
  struct Case {
    json change;
    const char* field;
    const char* message;
  };
  const Case cases[] = {
      {{{"travelerIds", many}}, "travelerIds", "30 مسافراً بالكثير في حجز واحد"},
      {{{"travelerIds", {t, t}}}, "travelerIds", "نفس المسافر مكرر في الحجز"},
      {{{"travelerIds", {foreign}}}, "travelerIds", "مسافر غير موجود"},
      {{{"serviceTypeId", util::newUuid()}}, "serviceTypeId", "نوع الخدمة غير موجود"},
      {{{"saleAmount", 0}}, "saleAmount", "سعر البيع لازم يكون أكبر من صفر"},
      {{{"saleAmount", 12.345}}, "saleAmount", "سعر البيع: خانتين عشريتين بالكثير"},
      {{{"costAmount", ""}}, "costAmount", "التكلفة لازم يكون رقماً"},
      {{{"costAmount", -1}}, "costAmount", "التكلفة ما بتكون سالبة"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto reply = call("POST", "/bookings", input("flight", {t}, c.change));
    EXPECT_EQ(reply.status, 422);
    EXPECT_EQ(reply.body["details"][0]["path"], c.field);
    EXPECT_EQ(reply.body["details"][0]["message"], c.message);
  }
  // None of the eight refused posts left a booking. This has to be counted before the next create
  // adds one.
  EXPECT_EQ(count("SELECT COUNT(*) FROM bookings WHERE tenant_id = ?1"), 0);

  // Another office neither sees nor edits the booking.
  const std::string id = create(input("flight", {t}))["id"];
  const std::string other = server.manager(server.createOffice("مكتب ثالث")).accessToken;
  // 404 and not 403: to another office the booking looks the same as one that was never made.
  EXPECT_EQ(call("GET", "/bookings/" + id, nullptr, other).status, 404);
  EXPECT_EQ(call("PATCH", "/bookings/" + id, {{"saleAmount", 5}}, other).status, 404);
  EXPECT_EQ(call("GET", "/bookings", nullptr, other).body["total"], 0);
}

TEST_F(BookingsTest, CostsStayWithThoseWhoMaySeeThem) {
  const std::string t = traveler();
  document(t, "passport");
  // Nothing in this list lets its holder see costs; the rest of the test turns on that.
  const std::string clerk = staff({"bookings.view", "bookings.create", "bookings.update", "bookings.cancel",
                                   "sync.use", "travelers.view"});
  // The clerk sends a cost of 500 USD. What is stored is 0 in the sale currency, EUR: the clerk's
  // reply shows null, the manager's shows the 0.
  json made = create(input("flight", {t}, {{"saleCurrency", "EUR"}, {"costAmount", 500}}), clerk);
  const std::string id = made["id"];
  EXPECT_TRUE(made["costAmount"].is_null());
  json stored = call("GET", "/bookings/" + id).body;
  EXPECT_EQ(stored["costAmount"], 0);
  EXPECT_EQ(stored["costCurrency"], "EUR");

  // The manager sets a real cost first. If 0 were still stored, a clerk's edit that reset the cost
  // would go unnoticed.
  ASSERT_EQ(call("PATCH", "/bookings/" + id, {{"costAmount", 60}, {"costCurrency", "USD"}}).status, 200);
  // The clerk's cost is ignored, the rest of the edit kept.
  auto edited = call("PATCH", "/bookings/" + id, {{"costAmount", 1}, {"travelDate", "2026-09-09"}}, clerk);
  ASSERT_EQ(edited.status, 200) << edited.text;
  EXPECT_EQ(edited.body["travelDate"], "2026-09-09");
  // The test makes no cashbox, yet the cancellation goes through: a refund of 0 has nothing to pay
  // out.
  ASSERT_EQ(call("POST", "/bookings/" + id + "/cancel",
                 {{"reason", "طلب الزبون"}, {"refundToCustomer", 0}, {"supplierPenalty", 15}})
                .status,
            200);
  stored = call("GET", "/bookings/" + id).body;
  EXPECT_EQ(stored["costAmount"], 60);
  EXPECT_EQ(stored["supplierPenalty"], 15);

  // Three ways out of the server: the single record, the list and the pull. Each must give the
  // clerk null and not 0, which would read as a real amount.
  for (const json& seen :
       {call("GET", "/bookings/" + id, nullptr, clerk).body,
        call("GET", "/bookings?status=cancelled", nullptr, clerk).body["items"][0], pulled(id, clerk)}) {
    EXPECT_EQ(seen["id"], id);
    EXPECT_TRUE(seen["costAmount"].is_null()) << seen;
    EXPECT_TRUE(seen["supplierPenalty"].is_null()) << seen;
  }
  // The manager's pull still has the 60, so the hiding depends on the reader and does not touch
  // the stored record.
  EXPECT_EQ(pulled(id)["costAmount"], 60);

  // A clerk's device that pushes a booking with a cost stores 0 in the sale currency.
  const std::string pushedId = util::newUuid();
  json change = pushedBooking(pushedId, t);
  // The pushed cost is in USD, so a sale in SYP lets the check below tell which currency the
  // server took.
  change["data"]["saleCurrency"] = "SYP";
  ASSERT_EQ(push({change}, clerk)["accepted"].size(), 1u);
  EXPECT_EQ(pulled(pushedId)["costAmount"], 0);
  EXPECT_EQ(pulled(pushedId)["costCurrency"], "SYP");
}

TEST_F(BookingsTest, CancellingRecordsTheRefundOrChangesNothing) {
  const std::string t = traveler();
  document(t, "passport");
  // No SYP cashbox has been made, so a refund in this currency has nowhere to be paid from.
  json pounds = create(input("flight", {t}, {{"saleAmount", 1300000}, {"saleCurrency", "SYP"}}));
  const std::string poundsId = pounds["id"];
  // The spaces around the reason are deliberate: the stored text must come back trimmed.
  const json cancelInput{
      {"reason", "  ألغى الزبون السفر  "}, {"refundToCustomer", 40}, {"supplierPenalty", 10}};
  auto refused = call("POST", "/bookings/" + poundsId + "/cancel", cancelInput);
  EXPECT_EQ(refused.status, 422);
  EXPECT_EQ(refused.body["details"][0]["path"], "refundToCustomer");
  EXPECT_NE(refused.body["message"].get<std::string>().find("SYP"), std::string::npos);
  // The whole body is compared, version included, so a refused cancellation may not even touch the
  // record.
  EXPECT_EQ(call("GET", "/bookings/" + poundsId).body, pounds);
  EXPECT_EQ(count("SELECT COUNT(*) FROM vouchers WHERE tenant_id = ?1"), 0);

  // A single letter does not count as a reason, even when there is no money to return.
  EXPECT_EQ(call("POST", "/bookings/" + poundsId + "/cancel",
                 {{"reason", "x"}, {"refundToCustomer", 0}, {"supplierPenalty", 0}})
                .body["details"][0]["message"],
            "اكتب سبب الإلغاء");

  // The cashbox comes only now, after the refusal above, and in USD, so the same cancel input can
  // succeed on a dollar booking.
  const std::string cashbox =
      call("POST", "/cashboxes", {{"name", "الصندوق"}, {"currency", "USD"}}).body["id"];
  json dollars = create(input("flight", {t}));
  const std::string id = dollars["id"];
  auto cancelled = call("POST", "/bookings/" + id + "/cancel", cancelInput);
  ASSERT_EQ(cancelled.status, 200) << cancelled.text;
  EXPECT_EQ(cancelled.body["status"], "cancelled");
  EXPECT_EQ(cancelled.body["cancelReason"], "ألغى الزبون السفر");
  EXPECT_EQ(cancelled.body["refundToCustomer"], 40);
  EXPECT_EQ(cancelled.body["supplierPenalty"], 10);
  EXPECT_TRUE(cancelled.body["cancelledAt"].is_string());

  // The refund becomes one outgoing voucher of 40, drawn on the USD cashbox and made out to the
  // booking's traveler.
  const json vouchers = call("GET", "/vouchers?bookingId=" + id).body["items"];
  ASSERT_EQ(vouchers.size(), 1u);
  EXPECT_EQ(vouchers[0]["type"], "refund");
  EXPECT_EQ(vouchers[0]["direction"], "out");
  EXPECT_EQ(vouchers[0]["amount"], 40);
  EXPECT_EQ(vouchers[0]["cashboxId"], cashbox);
  EXPECT_EQ(vouchers[0]["partyId"], t);
  // The customer never paid anything, so the paid amount is 0 - 40 = -40.
  EXPECT_EQ(call("GET", "/balances/bookings/" + id).body["paid"], -40);

  // A repeated cancellation is refused as a bad move, and the voucher count below stays at 1: the
  // refund is not paid twice.
  EXPECT_EQ(call("POST", "/bookings/" + id + "/cancel", cancelInput).body["message"], kBadMove);
  EXPECT_EQ(count("SELECT COUNT(*) FROM vouchers WHERE tenant_id = ?1"), 1);
  // One entry for the one cancellation that succeeded; the refused attempts leave no status entry.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE tenant_id = ?1 AND entity = 'bookings' AND action = "
                  "'status'"),
            1);
}

TEST_F(BookingsTest, NumbersAreGivenOnArrivalOncePerOfficeAndYear) {
  const std::string t = traveler();
  // Two desktops that worked offline push at the same time.
  constexpr int kDevices = 2, kPushes = 5, kPerPush = 4;
  std::vector<std::string> tokens, ids;
  for (int d = 0; d < kDevices; ++d)
    tokens.push_back(staff({"bookings.create", "bookings.update", "bookings.view", "sync.use"}));
  // Sized before the threads start, and each thread touches only its own made[d], so no lock is
  // needed.
  std::vector<std::vector<std::string>> made(kDevices);
  std::vector<std::thread> devices;
  for (int d = 0; d < kDevices; ++d)
    devices.emplace_back([&, d] {
      for (int p = 0; p < kPushes; ++p) {
        json changes = json::array();
        for (int k = 0; k < kPerPush; ++k) {
          made[d].push_back(util::newUuid());
          changes.push_back(pushedBooking(made[d].back(), t));
        }
        auto reply = server.call("POST", "/api/v1/sync/push",
                                 {{"deviceId", util::newUuid()}, {"changes", changes}}, tokens[d]);
        EXPECT_EQ(reply.status, 200) << reply.text;
        EXPECT_TRUE(reply.body["rejected"].empty()) << reply.text;
      }
    });
  // The join must come before made is read, and before the booking created over the route, which
  // therefore takes the last number.
  for (auto& device : devices) device.join();
  const std::string routed = create(input("flight", {t}))["number"];

  // The set drops repeats, so its size matches the total only if no number was given twice.
  std::set<std::string> numbers{routed};
  for (const auto& list : made)
    for (const auto& id : list) {
      const json booking = pulled(id);
      EXPECT_TRUE(booking["number"].is_string()) << booking;
      numbers.insert(booking.value("number", ""));
    }
  // The expected year is that of the day the test runs, not one taken from the pushed createdAt or
  // travelDate.
  const std::string year = today().substr(0, 4);
  // 2 devices times 5 pushes times 4 bookings, plus the one over the route: 41.
  const std::size_t total = kDevices * kPushes * kPerPush + 1;
  ASSERT_EQ(numbers.size(), total);
  // Gapless, and never of the form of a voucher number.
  EXPECT_EQ(*numbers.begin(), "B" + year + "-00001");
  // With five digits throughout, text order is number order, so 41 distinct numbers from 00001 to
  // 00041 leave no gap. The fixed "-000" fits only a two-digit total; changing the constants
  // beyond that breaks this line.
  EXPECT_EQ(*numbers.rbegin(), "B" + year + "-000" + std::to_string(total));
  EXPECT_FALSE(std::regex_match(routed, std::regex(R"(\d{4}-\d{5,})")));

  // A number stays with its booking: a device that pushes the booking again changes nothing.
  const std::string first = made[0][0];
  const json before = pulled(first);
  // The first push asked for processing but was stored as docs_pending, since the traveler has no
  // passport. The repeat names the stored status; processing would be a request to move.
  ASSERT_EQ(push({pushedBooking(first, t, "docs_pending")}, tokens[0])["accepted"].size(), 1u);
  EXPECT_EQ(pulled(first), before);
}

TEST_F(BookingsTest, AnEditThatChangesNothingWritesNothing) {
  const std::string t = traveler();
  json booking = create(input("flight", {t}, {{"details", {{"destination", "Istanbul"}}}}));
  const std::string id = booking["id"];
  // Taken after the creation, whose own entries are therefore already in the count.
  const auto audits = count("SELECT COUNT(*) FROM audit_log WHERE tenant_id = ?1");
  // The price is the stored one, the destination differs only by outer spaces and the supplier is
  // already null, so after trimming nothing is left to write.
  auto same =
      call("PATCH", "/bookings/" + id,
           {{"saleAmount", 100}, {"details", {{"destination", " Istanbul "}}}, {"supplierId", nullptr}});
  ASSERT_EQ(same.status, 200) << same.text;
  EXPECT_EQ(same.body, booking);
  json change = pushedBooking(id, t, booking["status"].get<std::string>());
  // This replaces the full record with three fields that match what is stored, so the push is a
  // partial edit without effect.
  change["data"] = {{"id", id}, {"travelDate", booking["travelDate"]}, {"saleAmount", 100}};
  ASSERT_EQ(push({change})["accepted"].size(), 1u);
  // Pulls go by version, so an unchanged version means that devices are not sent the booking
  // again.
  EXPECT_EQ(call("GET", "/bookings/" + id).body["version"], booking["version"]);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE tenant_id = ?1"), audits);

  auto edited = call("PATCH", "/bookings/" + id, {{"saleAmount", 110}});
  // The counterpart: going from 100 to 110 must raise the version and add one entry. Without it, a
  // server that never logged anything would pass the checks above.
  EXPECT_GT(edited.body["version"], booking["version"]);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE tenant_id = ?1"), audits + 1);
}

TEST_F(BookingsTest, PushedBookingsFollowTheSameRules) {
  const std::string t = traveler();
  // documents.upload is there for the passport that this clerk pushes further down.
  const std::string clerk =
      staff({"bookings.create", "bookings.update", "bookings.view", "documents.upload", "sync.use"});
  // Made offline in processing while the server knows of no passport: it waits for the documents.
  const std::string id = util::newUuid();
  // The change is accepted, not rejected, although the server stores another status than the one
  // pushed.
  ASSERT_EQ(push({pushedBooking(id, t)}, clerk)["accepted"].size(), 1u);
  json stored = call("GET", "/bookings/" + id).body;
  EXPECT_EQ(stored["status"], "docs_pending");
  EXPECT_EQ(stored["createdBy"], server.call("GET", "/api/v1/auth/me", nullptr, clerk).body["id"]);

  json forward = pushedBooking(id, t);
  // A move by push is a change whose data holds just the id and the new status. It is refused with
  // the same message as the status route.
  forward["data"] = {{"id", id}, {"status", "processing"}};
  EXPECT_EQ(push({forward}, clerk)["rejected"][0]["reason"], kMissingDocs);
  // The document and the move travel in one push, the booking first: the document still counts.
  const std::string doc = util::newUuid();
  const json document{{"entity", "documents"},
                      {"id", doc},
                      {"op", "upsert"},
                      {"data",
                       {{"id", doc},
                        {"travelerId", t},
                        {"typeKey", "passport"},
                        {"mime", "image/jpeg"},
                        {"size", 10},
                        {"updatedAt", kTs}}},
                      {"clientTs", kTs}};
  // The move rejected a moment ago now passes, and the only difference is the document beside it.
  EXPECT_EQ(push({forward, document}, clerk)["accepted"].size(), 2u);
  forward["data"]["status"] = "confirmed";
  ASSERT_EQ(push({forward}, clerk)["accepted"].size(), 1u);

  json edit = forward;
  edit["data"] = {{"id", id}, {"saleAmount", 300}};
  // Confirmation locks the booking against pushed edits just as it does against PATCH.
  EXPECT_EQ(push({edit}, clerk)["rejected"][0]["reason"], kNotEditable);
  edit["data"] = {{"id", id}, {"status", "cancelled"}};
  // Cancelling by push is turned down as well, just as the status route refuses it; the booking
  // stays confirmed.
  EXPECT_EQ(push({edit}, clerk)["rejected"].size(), 1u);
  EXPECT_EQ(call("GET", "/bookings/" + id).body["status"], "confirmed");
}

TEST_F(BookingsTest, TheListFiltersSearchesAndPagesInTheDatabase) {
  const std::string a = traveler(), b = traveler();
  document(a, "passport");
  // Apart in time, so that the newest-first order is the order of making.
  auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
  json istanbul =
      create(input("flight", {a}, {{"details", {{"destination", "Istanbul"}, {"reference", "PNR-77"}}}}));
  pause();
  json dubai = create(
      input("hotel", {a, b},
            {{"details", {{"origin", "دمشق"}, {"destination", "دبي"}}}, {"travelDate", "2026-10-01"}}));
  pause();
  json done = create(input("flight", {a}));
  // The order matters, since done can be reached only from confirmed. The traveler's passport lets
  // the booking start in processing, from where it can be confirmed.
  for (const char* to : {"confirmed", "done"}) move(done, to);

  auto ids = [&](const std::string& query) {
    std::vector<std::string> out;
    // The items are copied into a named value first. Before C++23, a range-for directly over the
    // temporary reply's ["items"] would walk a destroyed object.
    const json items = call("GET", "/bookings" + query).body["items"];
    for (const auto& item : items) out.push_back(item["id"]);
    return out;
  };
  const std::string I = istanbul["id"], D = dubai["id"], F = done["id"];
  EXPECT_EQ(ids(""), (std::vector<std::string>{F, D, I}));
  // "open" is a filter and not a stored status; here it leaves out the finished booking and keeps
  // the other two.
  EXPECT_EQ(ids("?status=open"), (std::vector<std::string>{D, I}));
  EXPECT_EQ(ids("?status=done"), (std::vector<std::string>{F}));
  EXPECT_EQ(ids("?q=ist"), (std::vector<std::string>{I}));
  // The words may match different fields and in any case: ist is in the destination, pnr in the
  // reference.
  EXPECT_EQ(ids("?q=IST%20pnr"), (std::vector<std::string>{I}));
  EXPECT_EQ(ids("?q=" + util::lowerAscii(dubai["number"].get<std::string>())), (std::vector<std::string>{D}));
  EXPECT_EQ(ids("?q=%D8%AF%D8%A8%D9%8A"), (std::vector<std::string>{D}));  // دبي
  // This traveler is the second one on the booking, so the filter has to look through the whole
  // list of travelers.
  EXPECT_EQ(ids("?travelerId=" + b), (std::vector<std::string>{D}));
  EXPECT_EQ(ids("?serviceTypeId=" + types.at("hotel")), (std::vector<std::string>{D}));
  EXPECT_EQ(ids("?from=2026-09-01&to=2026-12-31"), (std::vector<std::string>{D}));
  auto page = call("GET", "/bookings?pageSize=2&page=2").body;
  // The total counts the matches across pages: 3 bookings at 2 per page leave 1 on page 2, and the
  // total is still 3.
  EXPECT_EQ(page["total"], 3);
  EXPECT_EQ(page["page"], 2);
  ASSERT_EQ(page["items"].size(), 1u);
  // An unknown status is an input error, not an empty list.
  EXPECT_EQ(call("GET", "/bookings?status=lost").status, 422);
}

// A word that most of a large office matches is paged by walking the list's order; a rare one by sorting
// its few matches. Either way a page holds the same records.
TEST_F(BookingsTest, ASearchPagesAlikeWhetherManyOrFewMatch) {
  constexpr int kMany = 2100, kFew = 7;
  std::vector<std::string> many, few;
  json batch = json::array();
  for (int i = 0; i < kMany + kFew; ++i) {
    // Rare records fall on i = 0, 300, up to 1800, which makes seven. At i = 2100 the size check
    // keeps out an eighth, leaving exactly 2100 common ones.
    const bool rare = i % 300 == 0 && static_cast<int>(few.size()) < kFew;
    const std::string id = util::newUuid();
    (rare ? few : many).push_back(id);
    char number[24];
    std::snprintf(number, sizeof number, "B2026-%05d", i + 1);
    batch.push_back({{"id", id},
                     {"number", number},
                     {"serviceTypeId", types.at("flight")},
                     {"travelerIds", {util::newUuid()}},
                     {"travelDate", "2026-08-01"},
                     {"details", {{"destination", rare ? "Baku" : "Istanbul"}}},
                     {"saleAmount", 500},
                     {"saleCurrency", "USD"},
                     {"status", "processing"}});
  }
  // Seeding goes straight to the store, so the made-up traveler ids pass here, though POST
  // /bookings would refuse them.
  store::transaction(server.db(), [&](store::Connection& c) {
    app::entities::seed(c, app::entities::bookings(), office.tenantId, batch);
    return 0;
  });
  // One seeding gives every record the same time, so the list's order is by id.
  std::ranges::sort(many);
  std::ranges::sort(few);
  // Returns the total and the ids as a pair, so that one comparison checks both.
  auto page = [&](const std::string& q, int number, int size) {
    const json body = call("GET", "/bookings?q=" + q + "&page=" + std::to_string(number) +
                                      "&pageSize=" + std::to_string(size))
                          .body;
    std::vector<std::string> ids;
    for (const auto& item : body["items"]) ids.push_back(item["id"]);
    return std::pair{body["total"].get<int>(), ids};
  };
  // Only the end is clamped: from 5 with a count of 5, the seven rare ids give the last 2. The
  // start must not lie past the end of the list, so an empty page is compared with an empty vector
  // instead.
  auto slice = [](const std::vector<std::string>& ids, std::size_t from, std::size_t count) {
    return std::vector<std::string>(ids.begin() + static_cast<long>(from),
                                    ids.begin() + static_cast<long>(std::min(ids.size(), from + count)));
  };
  const int manyMatched = static_cast<int>(many.size());
  EXPECT_EQ(page("ist", 1, 20), std::pair(manyMatched, slice(many, 0, 20)));
  // Page 30 starts at index 29 * 50 = 1450, deep inside the 2100 matches, where an order that
  // drifts from the sorted ids would show.
  EXPECT_EQ(page("ist", 30, 50), std::pair(manyMatched, slice(many, 29 * 50, 50)));
  EXPECT_EQ(page("baku", 1, 5), std::pair(kFew, slice(few, 0, 5)));
  EXPECT_EQ(page("baku", 2, 5), std::pair(kFew, slice(few, 5, 5)));
  // Page 3 would start at index 10, past the seven matches: it holds no items, but the total is
  // still 7.
  EXPECT_EQ(page("baku", 3, 5), std::pair(kFew, std::vector<std::string>{}));
}

TEST_F(BookingsTest, ServiceTypesStartWithTheDefaultsAndReachDevices) {
  const json list = call("GET", "/service-types").body;
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0]["key"], "flight");
  // The same three documents that the workflow test uploads for its visa booking.
  EXPECT_EQ(list[1]["requiredDocs"], json({"passport", "photo", "visa_doc"}));

  auto made = call("POST", "/service-types",
                   {{"name", "تأمين سفر"}, {"defaultCurrency", "EUR"}, {"requiredDocs", json::array()}});
  ASSERT_EQ(made.status, 201) << made.text;
  // A type the office adds itself has no key, which is the null that SetUp allows for.
  EXPECT_TRUE(made.body["key"].is_null());
  EXPECT_EQ(made.body["isActive"], true);
  EXPECT_EQ(call("POST", "/service-types",
                 {{"name", "x"}, {"defaultCurrency", "USD"}, {"requiredDocs", json::array()}})
                .body["details"][0]["message"],
            "اكتب اسم الخدمة");
  const std::string id = made.body["id"];
  auto off = call("PATCH", "/service-types/" + id, {{"isActive", false}});
  EXPECT_EQ(off.body["isActive"], false);
  // Switching a type off reaches devices as an ordinary change with isActive false, not as a
  // removal, and the list below still shows it, in last place.
  EXPECT_EQ(pulled(id)["isActive"], false);
  EXPECT_EQ(call("GET", "/service-types").body.back()["name"], "تأمين سفر");
  // Switching isActive is logged under the action 'status'; the creation is not, so there is one
  // entry.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE tenant_id = ?1 AND entity = 'service_types' AND "
                  "action = 'status'"),
            1);
  EXPECT_EQ(call("PATCH", "/service-types/" + util::newUuid(), {{"name", "خدمة"}}).status, 404);
}

}  // namespace
}  // namespace tarvo::test
