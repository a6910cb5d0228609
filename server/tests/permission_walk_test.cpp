// Walks the routes with a user holding exactly the route's permission, a user holding every other one, the
// manager of another office, no token and an expired token.
#include <set>

#include "domain/auth/permissions.hpp"
#include "entities/kinds.hpp"
#include "support.hpp"
#include "util/util.hpp"

namespace tarvo::test {
namespace {

// One row of the walk: a request, the permission that guards it and what a successful call needs.
// Paths leave out the /api/v1 prefix and may carry a query; names in braces are replaced by ids
// just before the call.
struct RouteCase {
  std::string method;
  std::string path;  // {user}, {role}, {device}, {traveler}, {duplicate}, {supplier}, {document}, {type},
                     // finance rows: of the first office
  std::string permission;  // empty: any signed-in user
  // Null for routes called without a body, and also for the two whose body is made afresh on each
  // call.
  json body;
  // The user refused for lacking the route's own key does hold these, so his 403 can only come
  // from that key. The allowed user gets them on top of it.
  std::vector<std::string> alsoNeeds = {};  // keys the route checks besides its own
};

// The rest of the traveller is fixed, so callers tell travellers apart by passport number alone.
json travelerBody(const std::string& passportNo) {
  return {{"fullName", "محمد أحمد"},  {"fatherName", "أحمد"},
          {"motherName", "فاطمة"},    {"mobile", "0944123456"},
          {"address", "دمشق"},        {"birthDate", "1990-05-01"},
          {"passportNo", passportNo}, {"passportExpiry", "2099-01-01"}};
}

// Replaces the first occurrence of each known name, braces included, so {type} is not found inside
// {serviceType}. A name without an id stays in the path as it is, and the request then goes out
// with the braces in it.
std::string fill(std::string path, const std::map<std::string, std::string>& ids) {
  for (const auto& [name, id] : ids) {
    const std::string mark = "{" + name + "}";
    if (auto at = path.find(mark); at != std::string::npos) path.replace(at, mark.size(), id);
  }
  return path;
}

// Sets up office A with one row for each kind of target, then sends every route through the
// refused callers before the allowed one, and finally compares the table with the router, so that
// a route added without a row fails the test. The setup goes mostly through the API as A's
// manager, and the rows share that data as they run.
TEST_F(ServerTest, EveryRouteChecksItsPermissionAndTheOffice) {
  auto a = server.createOffice("المكتب أ");
  auto b = server.createOffice("المكتب ب");
  // Holds a manager's rights, but in the other office, so a refusal he meets on A's rows comes
  // from the office boundary and not from a missing permission.
  const std::string bManager = server.manager(b).accessToken;
  const std::string victimPhone = server.nextPhone(), victimRole = util::newUuid();
  // The victim holds nothing, so that a walker holding only the route's key still has him within reach.
  store::transaction(server.db(), [&](store::Connection& c) {
    c.query(
        "INSERT INTO roles (id, tenant_id, name, permissions, is_system, created_at) "
        "VALUES (?1, ?2, ?3, '[]', 0, ?4)",
        {victimRole, a.tenantId, std::string{"دور الضحية"}, util::nowIso()});
  });
  std::map<std::string, std::string> ids{
      {"user", server.addUser(a.tenantId, victimRole, victimPhone, "victim-pass")}};
  // Signing in is what registers a device for the victim; the query below needs that row for the
  // revoke route.
  server.login(victimPhone, "victim-pass", "aaaaaaaa-2222-4333-8444-555555555555");
  store::read(server.db(), [&](store::Connection& c) {
    ids["device"] = c.query("SELECT id FROM devices WHERE user_id = ?1", {ids["user"]}).one().text(0);
  });
  auto managerToken = server.manager(a).accessToken;
  // A role of its own that no user is given, because the walk deletes it near the end; the
  // victim's role must outlive the walk.
  ids["role"] = server
                    .call("POST", "/api/v1/roles", {{"name", "دور للحذف"}, {"permissions", json::array()}},
                          managerToken)
                    .body["id"];

  auto newTraveler = [&](const std::string& passportNo) {
    return server.call("POST", "/api/v1/travelers", travelerBody(passportNo), managerToken)
        .body["id"]
        .get<std::string>();
  };
  // Two travellers are needed because the merge row folds the duplicate into this one, and a later
  // row deletes this one.
  ids["traveler"] = newTraveler("N01234567");
  ids["duplicate"] = newTraveler("N07654321");
  ids["supplier"] =
      server
          .call("POST", "/api/v1/suppliers",
                {{"name", "مورد الجولة"}, {"type", "agent"}, {"phone", "0944000000"}}, managerToken)
          .body["id"];

  // Finance rows of office A: a second currency, two cashboxes, a voucher and a booking.
  auto financeCall = [&](const std::string& path, const json& body) {
    return server.call("POST", "/api/v1" + path, body, managerToken).body;
  };
  // The currency is addressed by its code, not by a uuid. The leak check below searches office B's
  // answers for this value too, so it must be a code that B does not have itself.
  ids["currency"] = "GBP";
  financeCall("/currencies", {{"code", "GBP"}, {"name", "جنيه"}, {"symbol", "£"}, {"decimals", 2}});
  ids["cashbox"] = financeCall("/cashboxes", {{"name", "صندوق"}, {"currency", "USD"}})["id"];
  // The receiving side of the transfer row. It stays out of ids because no path names it.
  const std::string secondCashbox = financeCall("/cashboxes", {{"name", "البنك"}, {"currency", "USD"}})["id"];
  // Used twice: for the voucher made here, which the walk reads and then reverses, and as the body
  // of the row that creates one. The first ten characters of the timestamp are the date, as in
  // 2026-07-01.
  const json voucherBody{{"type", "in"},
                         {"amount", 10},
                         {"currency", "USD"},
                         {"rateToBase", 1},
                         {"cashboxId", ids["cashbox"]},
                         {"partyType", "traveler"},
                         {"partyName", "زبون"},
                         {"date", util::nowIso().substr(0, 10)}};
  ids["voucher"] = financeCall("/vouchers", voucherBody)["id"];
  ids["booking"] = util::newUuid();
  store::transaction(server.db(), [&](store::Connection& c) {
    // Written straight to the store, which lets it start as confirmed and carry a service type id
    // that belongs to no type. The walk reads it and its balance, then moves it to done.
    app::entities::seed(c, app::entities::bookings(), a.tenantId,
                        json::array({{{"id", ids["booking"]},
                                      {"serviceTypeId", util::newUuid()},
                                      {"travelerIds", {ids["traveler"]}},
                                      {"travelDate", "2026-07-01"},
                                      {"details", json::object()},
                                      {"saleAmount", 100},
                                      {"saleCurrency", "USD"},
                                      {"status", "confirmed"}}}));
  });
  // Documents: a traveller of their own, one uploaded document and an office type.
  ids["docTraveler"] = newTraveler("N05550001");
  // The client chooses the document's id and sends it in the body, so it is known before the call.
  ids["document"] = util::newUuid();
  server.call("POST", "/api/v1/documents",
              {{"id", ids["document"]},
               {"travelerId", ids["docTraveler"]},
               {"typeKey", "passport"},
               {"mime", "image/jpeg"},
               {"size", 4}},
              managerToken);
  // The address comes back absolute, while send takes a path, so the server's base address is cut
  // from its front.
  const std::string putUrl =
      server.call("POST", "/api/v1/documents/" + ids["document"] + "/upload-url", nullptr, managerToken)
          .body["url"];
  // These four bytes open a JPEG file, and they agree with the image/jpeg type and the size of 4
  // declared above.
  server.send("PUT", putUrl.substr(server.baseUrl().size()), "\xFF\xD8\xFF\xE0");
  // The document is already confirmed when the walk begins, so the rows that ask for an upload
  // address and confirm again must also succeed on a confirmed document.
  server.call("POST", "/api/v1/documents/" + ids["document"] + "/confirm", nullptr, managerToken);
  // Bookings: a built-in service type and a booking that may still be edited and cancelled.
  for (const auto& type : server.call("GET", "/api/v1/service-types", nullptr, managerToken).body)
    if (type["key"] == "flight") ids["serviceType"] = type["id"];
  // Kept apart from the seeded booking, which the walk moves to done; this one is edited first and
  // cancelled afterwards. It uses the document traveller because the other traveller is deleted
  // before the booking rows run.
  ids["openBooking"] = server
                           .call("POST", "/api/v1/bookings",
                                 {{"serviceTypeId", ids["serviceType"]},
                                  {"travelerIds", {ids["docTraveler"]}},
                                  {"travelDate", "2026-07-01"},
                                  {"saleAmount", 100},
                                  {"saleCurrency", "USD"},
                                  {"costAmount", 80},
                                  {"costCurrency", "USD"}},
                                 managerToken)
                           .body["id"];
  // The target of the row that renames a type; its key differs from the walk_type that the
  // creating row sends, so the two do not clash.
  ids["type"] = server
                    .call("POST", "/api/v1/document-types", {{"key", "walk_setup"}, {"name", "نوع الجولة"}},
                          managerToken)
                    .body["id"];

  // This is the victim's role, which holds no permissions. The users created by the walk get it,
  // so a caller with only auth.users.manage hands out nothing that he lacks himself.
  const std::string staffRole = store::read(server.db(), [&](store::Connection& c) {
    return c.query("SELECT role_id FROM users WHERE id = ?1", {ids["user"]}).one().text(0);
  });
  const std::string deviceId = "11111111-2222-4333-8444-555555555555";
  // Rows run from top to bottom on the same data, so their order matters. The duplicate is merged
  // before its target is deleted, the open booking is edited before it is cancelled, and the
  // document and the role are deleted after the rows that use them. Bodies take their ids while
  // this table is built, so ids must be complete by now; paths are filled in only when a row runs.
  const std::vector<RouteCase> cases = {
      {"GET", "/auth/me", "", nullptr},
      {"POST", "/auth/password", "", {{"currentPassword", "wrong-one"}, {"newPassword", "new-password-1"}}},
      {"GET", "/permissions", "", nullptr},
      {"GET", "/settings/office", "", nullptr},
      {"GET", "/users", "auth.users.manage", nullptr},
      {"POST", "/users", "auth.users.manage", nullptr},  // body made per call: phones are unique
      {"PATCH", "/users/{user}", "auth.users.manage", {{"name", "اسم جديد"}}},
      {"POST", "/users/{user}/reset-password", "auth.users.manage", {{"password", "reset-pass-1"}}},
      {"GET", "/roles", "auth.users.manage", nullptr},
      {"POST", "/roles", "auth.roles.manage", {{"name", "دور جديد"}, {"permissions", json::array()}}},
      {"PATCH", "/roles/{role}", "auth.roles.manage", {{"name", "دور معدل"}, {"permissions", json::array()}}},
      {"GET", "/devices", "auth.users.manage", nullptr},
      {"PATCH", "/settings/office", "auth.settings.manage", {{"address", "حمص"}}},
      {"GET", "/audit", "audit.view", nullptr},
      {"POST", "/sync/push", "sync.use", {{"deviceId", deviceId}, {"changes", json::array()}}},
      {"GET", "/sync/pull?since=0", "sync.use", nullptr},
      {"GET", "/sync/status", "sync.use", nullptr},
      {"GET", "/travelers", "travelers.view", nullptr},
      {"GET", "/travelers/duplicates", "travelers.view", nullptr},
      {"GET", "/travelers/{traveler}", "travelers.view", nullptr},
      {"POST", "/travelers", "travelers.create", travelerBody("P11223344")},
      {"PATCH", "/travelers/{traveler}", "travelers.update", {{"mobile", "0944999888"}}},
      {"POST", "/travelers/{duplicate}/merge", "travelers.merge", {{"intoId", ids["traveler"]}}},
      {"DELETE", "/travelers/{traveler}", "travelers.delete", nullptr},
      {"GET", "/suppliers", "suppliers.view", nullptr},
      {"GET", "/suppliers/{supplier}", "suppliers.view", nullptr},
      {"POST", "/suppliers", "suppliers.manage", nullptr},  // body made per call: names are unique
      {"PATCH", "/suppliers/{supplier}", "suppliers.manage", {{"notes", "ملاحظة"}}},
      {"POST", "/suppliers/{supplier}/deactivate", "suppliers.manage", nullptr},
      {"POST", "/suppliers/{supplier}/activate", "suppliers.manage", nullptr},
      {"GET", "/currencies", "finance.view", nullptr},
      {"POST",
       "/currencies",
       "finance.rates.manage",
       {{"code", "TRY"}, {"name", "ليرة تركية"}, {"symbol", "₺"}, {"decimals", 2}}},
      {"PATCH", "/currencies/{currency}", "finance.rates.manage", {{"symbol", "GBP"}}},
      {"GET", "/exchange-rates?date=2026-01-01", "finance.view", nullptr},
      {"GET", "/exchange-rates/history?currency=GBP", "finance.view", nullptr},
      {"POST",
       "/exchange-rates",
       "finance.rates.manage",
       {{"currency", "GBP"}, {"rateToBase", 0.8}, {"date", "2026-01-01"}}},
      {"GET", "/cashboxes", "finance.view", nullptr},
      {"POST", "/cashboxes", "finance.cashboxes.manage", {{"name", "صندوق جديد"}, {"currency", "USD"}}},
      {"PATCH", "/cashboxes/{cashbox}", "finance.cashboxes.manage", {{"name", "الصندوق"}}},
      {"GET", "/cashboxes/{cashbox}/balance", "finance.view", nullptr},
      {"GET", "/vouchers", "finance.view", nullptr},
      {"GET", "/vouchers/{voucher}", "finance.view", nullptr},
      {"POST", "/vouchers", "finance.vouchers.create", voucherBody},
      {"POST",
       "/vouchers/transfer",
       "finance.vouchers.create",
       {{"fromCashboxId", ids["cashbox"]},
        {"toCashboxId", secondCashbox},
        {"amount", 5},
        {"toAmount", 5},
        {"date", voucherBody["date"]}}},
      {"POST", "/vouchers/{voucher}/reverse", "finance.vouchers.reverse", {{"reason", "سند خاطئ"}}},
      {"GET", "/cash-closings", "finance.view", nullptr},
      {"GET", "/cash-closings/preview?cashboxId={cashbox}&date=2026-01-01", "finance.view", nullptr},
      {"POST",
       "/cash-closings",
       "finance.closing.create",
       {{"cashboxId", ids["cashbox"]}, {"date", "2026-01-01"}, {"counted", 0}}},
      {"GET", "/balances/customers", "finance.balances.view", nullptr},
      {"GET", "/balances/suppliers", "finance.balances.view", nullptr},
      {"GET", "/balances/suppliers/{supplier}/statement", "finance.balances.view", nullptr},
      {"GET", "/balances/bookings/{booking}", "finance.view", nullptr},
      {"GET", "/reports/dashboard", "reports.dashboard.view", nullptr},
      {"GET",
       "/reports/profit?from=2026-01-01&to=2026-01-31",
       "reports.view",
       nullptr,
       {"bookings.view_cost"}},
      {"GET", "/reports/cash-movement?from=2026-01-01", "reports.view", nullptr},
      {"GET", "/reports/receivables", "reports.view", nullptr},
      {"GET", "/reports/payables", "reports.view", nullptr},
      {"GET", "/reports/payables?format=xlsx", "reports.export", nullptr, {"reports.view"}},
      {"GET",
       "/reports/pnl?month=2026-01&format=pdf",
       "reports.view",
       nullptr,
       {"bookings.view_cost", "reports.export"}},
      {"GET", "/bookings?status=open&q=b20", "bookings.view", nullptr},
      {"GET", "/bookings/{booking}", "bookings.view", nullptr},
      {"POST",
       "/bookings",
       "bookings.create",
       {{"serviceTypeId", ids["serviceType"]},
        {"travelerIds", {ids["docTraveler"]}},
        {"travelDate", "2026-07-01"},
        {"saleAmount", 100},
        {"saleCurrency", "USD"}}},
      {"PATCH", "/bookings/{openBooking}", "bookings.update", {{"details", {{"notes", "ملاحظة"}}}}},
      {"POST", "/bookings/{booking}/status", "bookings.change_status", {{"to", "done"}}},
      {"POST",
       "/bookings/{openBooking}/cancel",
       "bookings.cancel",
       {{"reason", "طلب الزبون"}, {"refundToCustomer", 0}, {"supplierPenalty", 0}}},
      {"GET", "/service-types", "bookings.view", nullptr},
      {"POST",
       "/service-types",
       "bookings.service_types.manage",
       {{"name", "خدمة جديدة"}, {"defaultCurrency", "USD"}, {"requiredDocs", {"passport"}}}},
      {"PATCH", "/service-types/{serviceType}", "bookings.service_types.manage", {{"name", "خدمة معدلة"}}},
      {"GET", "/documents?travelerId=" + ids["docTraveler"], "documents.view", nullptr},
      {"GET", "/documents/expiring", "documents.view", nullptr},
      {"GET", "/documents/{document}", "documents.view", nullptr},
      {"POST",
       "/documents",
       "documents.upload",
       {{"id", util::newUuid()},
        {"travelerId", ids["docTraveler"]},
        {"typeKey", "photo"},
        {"mime", "image/png"},
        {"size", 10}}},
      {"PATCH", "/documents/{document}", "documents.upload", {{"expiryDate", "2030-01-01"}}},
      {"POST", "/documents/{document}/upload-url", "documents.upload", nullptr},
      {"POST", "/documents/{document}/confirm", "documents.upload", nullptr},
      {"GET", "/documents/{document}/download-url", "documents.view", nullptr},
      {"GET", "/document-types", "documents.view", nullptr},
      {"POST", "/document-types", "documents.types.manage", {{"key", "walk_type"}, {"name", "نوع جديد"}}},
      {"PATCH", "/document-types/{type}", "documents.types.manage", {{"name", "نوع معدل"}}},
      {"DELETE", "/documents/{document}", "documents.delete", nullptr},
      {"DELETE", "/roles/{role}", "auth.roles.manage", nullptr},
      {"POST", "/devices/{device}/revoke", "auth.users.manage", nullptr},
  };

  // A signed-in user of office A whose role holds exactly `keys`.
  auto userWith = [&](const std::vector<std::string>& keys) {
    // Each call makes a new role and a new user with an unused phone, so no walker inherits a
    // permission from an earlier row.
    const std::string roleId = util::newUuid(), phone = server.nextPhone();
    store::transaction(server.db(), [&](store::Connection& c) {
      // Inserted directly, since the role must hold exactly these keys whatever the roles route
      // would accept. An empty list is stored as [], a role that permits nothing.
      c.query(
          "INSERT INTO roles (id, tenant_id, name, permissions, is_system, created_at) VALUES (?1, ?2, ?3, "
          "?4, 0, ?5)",
          {roleId, a.tenantId, std::string{"دور اختبار"}, json(keys).dump(), util::nowIso()});
    });
    server.addUser(a.tenantId, roleId, phone, "walker-pass");
    // Signs in only after the role and the user are stored, so the token is issued for the
    // finished role.
    return server.login(phone, "walker-pass").accessToken;
  };
  // Issued by the server's own token service for A's real manager, with a lifetime of minus one
  // second. Everything but its age is in order, so a 401 can only mean that the expiry was
  // checked.
  const auto expired =
      server.app().services().tokens.issue({a.managerId, a.tenantId, "", {"*"}}, std::chrono::seconds(-1));

  // The allowed call comes last in each turn because it may use up the target. After a successful
  // DELETE, office B would get its 404 for a row that no longer exists, and the check would say
  // nothing about the offices.
  for (const auto& route : cases) {
    SCOPED_TRACE(route.method + " " + route.path);
    const std::string path = "/api/v1" + fill(route.path, ids);
    // Called anew for each request, so a user or supplier created by one caller does not make the
    // next caller's request fail as a repeat.
    auto body = [&] {
      if (route.method == "POST" && route.path == "/users")
        return json{{"name", "موظف"},
                    {"phone", server.nextPhone()},
                    {"password", "staff-pass-1"},
                    {"roleId", staffRole}};
      if (route.method == "POST" && route.path == "/suppliers")
        return json{{"name", "مورد " + server.nextPhone()}, {"type", "hotel"}, {"email", "a@b.co"}};
      return route.body;
    };
    // The path and the body are the same ones the allowed caller sends, so only the missing token
    // can explain the refusal.
    EXPECT_EQ(server.call(route.method, path, body()).status, 401);
    EXPECT_EQ(server.call(route.method, path, body(), expired).status, 401);
    // Routes open to any signed-in user have no key to leave out, so there is no 403 to look for.
    if (!route.permission.empty()) {
      std::vector<std::string> others;
      for (const auto& key : domain::auth::all_permissions())
        if (key != route.permission) others.push_back(key);
      // This user holds every known permission but one. A route guarded by the wrong key, or by
      // none, would let him in and fail here.
      EXPECT_EQ(server.call(route.method, path, body(), userWith(others)).status, 403);
    }
    auto foreign = server.call(route.method, path, body(), bManager);
    // Looks at the path as written in the table, before the ids go in. A brace in the query counts
    // as well: the closing preview names its cashbox there, and office B must get 404 for it. The
    // answer is 404 and not 403, so that it does not tell B that the row exists.
    if (route.path.find('{') != std::string::npos) {
      EXPECT_EQ(foreign.status, 404) << foreign.text;
    } else {
      // Without an id in the path, office B may well succeed on its own data, so the status is
      // left open and the text is searched instead. Some of these bodies carry A's ids, such as
      // the transfer's cashboxes, and the answer must not repeat those either.
      for (const auto& [name, id] : ids) EXPECT_EQ(foreign.text.find(id), std::string::npos) << name;
      EXPECT_EQ(foreign.text.find(a.tenantId), std::string::npos);
    }
    // The smallest set that should do: the route's own key, if it has one, plus the extra ones.
    // For the profit report that is reports.view and bookings.view_cost; for /auth/me it is a role
    // with no keys at all.
    auto granted = route.permission.empty() ? std::vector<std::string>{} : std::vector{route.permission};
    granted.insert(granted.end(), route.alsoNeeds.begin(), route.alsoNeeds.end());
    auto allowed = server.call(route.method, path, body(), userWith(granted));
    EXPECT_NE(allowed.status, 401) << allowed.text;
    EXPECT_NE(allowed.status, 403) << allowed.text;
    // Passing the permission check is not enough: a 400 or 404 here would mean that the row's data
    // is wrong and the handler was never really reached. The password row is the exception, since
    // it sends a wrong current password on purpose; it may be refused, though not with 401 or 403
    // and not with a server error.
    EXPECT_LT(allowed.status, route.path == "/auth/password" ? 500 : 300) << allowed.text;
  }

  // Every route but the three that sign in and out must have a row above. The signed file addresses carry no
  // token: their signature guards them (documents_test).
  const std::set<std::string> publicRoutes{"POST /auth/login", "POST /auth/refresh", "POST /auth/logout",
                                           "PUT /documents/:id/file", "GET /documents/:id/file"};
  // Goes from the router to the table, since the walk above can only test the routes it has rows
  // for.
  for (const auto& r : server.app().router().routes()) {
    std::string pattern;
    for (const auto& s : r.segments) pattern += "/" + s;
    bool covered = false;
    for (const auto& c : cases) {
      // The router's pattern has no query, so it is cut off here: /sync/pull?since=0 becomes
      // /sync/pull. Without a question mark, find gives npos and the whole path stays.
      std::string p = c.path.substr(0, c.path.find('?'));
      // Brings a row into the router's form, so /users/{user}/reset-password becomes
      // /users/:id/reset-password. A new name used in a row's path must be added here too, or its
      // route is reported as missing although it has a row.
      for (const char* name :
           {"{user}", "{role}", "{device}", "{traveler}", "{duplicate}", "{supplier}", "{cashbox}",
            "{voucher}", "{booking}", "{document}", "{type}", "{openBooking}", "{serviceType}"})
        if (auto at = p.find(name); at != std::string::npos)
          p.replace(at, std::string_view{name}.size(), ":id");
      // The router calls this parameter :code, not :id; 10 is the length of {currency} with its
      // braces.
      if (auto at = p.find("{currency}"); at != std::string::npos) p.replace(at, 10, ":code");
      // The method must match as well, so a row for GET /users does not cover POST /users. Several
      // rows may cover one route, as the two for payables do.
      covered = covered || (c.method == r.method && p == pattern);
    }
    // Records the failure and goes on, so one run names all the routes without a row.
    if (!covered && !publicRoutes.contains(r.method + " " + pattern))
      ADD_FAILURE() << "route missing from the walk: " << r.method << " " << pattern;
  }
}

}  // namespace
}  // namespace tarvo::test
