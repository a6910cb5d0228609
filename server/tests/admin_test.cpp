// Staff, roles, the catalogue, office settings and the audit log.
#include <cctype>

#include "support.hpp"

namespace tarvo::test {
namespace {

// Drives the staff, role, permission, settings and audit routes the way an office manager would.
// Before each test the fixture creates a fresh office and signs its manager in, and call() then
// sends requests under /api/v1 with that manager's token. Tests that need another caller add a
// user through the server helper, sign in and pass that person's token to server.call. A role
// belongs to one office, so roleId() finds ids by their Arabic name through the API. Tests write
// first and then read back, often through auditOf(), whose list starts with the newest entry.
struct Admin : ServerTest {
  void SetUp() override {
    office = server.createOffice("مكتب الإدارة");
    token = server.manager(office).accessToken;
  }
  // Paths come without the prefix, so "/roles" goes out as "/api/v1/roles". The body defaults to
  // null for requests that carry none.
  Reply call(const std::string& method, const std::string& path, const json& body = nullptr) {
    return server.call(method, "/api/v1" + path, body, token);
  }
  std::string roleId(const std::string& name) {
    for (const auto& r : call("GET", "/roles").body)
      if (r["name"] == name) return r["id"];
    // A name that matches no role gives an empty id, so a misspelt name shows up later, in the
    // request built from it.
    return {};
  }
  // Sends no page or pageSize, so the server's defaults decide how many entries come back. The
  // tests index into the result, which relies on the newest entry being at 0.
  json auditOf(const std::string& entity) { return call("GET", "/audit?entity=" + entity).body["items"]; }

  TestServer::Office office;
  std::string token;
};

TEST_F(Admin, StaffAreAddedEditedAndUniqueByPhoneAcrossOffices) {
  const std::string phone = server.nextPhone();
  auto created =
      call("POST", "/users",
           {{"name", "  ليلى  "}, {"phone", phone}, {"password", "secret-123"}, {"roleId", roleId("محاسب")}});
  ASSERT_EQ(created.status, 201) << created.text;
  // The name was sent with two spaces on either side; it is stored trimmed.
  EXPECT_EQ(created.body["name"], "ليلى");
  EXPECT_EQ(created.body["roleName"], "محاسب");
  EXPECT_EQ(created.body["isActive"], true);
  const std::string id = created.body["id"];

  auto edited = call("PATCH", "/users/" + id, {{"roleId", roleId("موظف استقبال")}, {"name", "ليلى أحمد"}});
  ASSERT_EQ(edited.status, 200) << edited.text;
  EXPECT_EQ(edited.body["roleName"], "موظف استقبال");
  // Two people: the manager made with the office and the one added here. The edit must not add a
  // third.
  EXPECT_EQ(call("GET", "/users").body.size(), 2u);

  // The phone is taken in another office too.
  auto other = server.createOffice("مكتب ثان");
  auto otherToken = server.manager(other).accessToken;
  auto otherRoles = server.call("GET", "/api/v1/roles", nullptr, otherToken).body;
  auto taken = server.call(
      "POST", "/api/v1/users",
      {{"name", "نسخة"}, {"phone", phone}, {"password", "secret-123"}, {"roleId", otherRoles[0]["id"]}},
      otherToken);
  // Sign-in asks for a phone and a password but no office, so one phone has to name one user
  // across all offices.
  EXPECT_EQ(taken.status, 409);
  EXPECT_EQ(taken.body["code"], "PHONE_TAKEN");
  // A role of another office is not a role here.
  auto foreignRole = call("PATCH", "/users/" + id, {{"roleId", otherRoles[0]["id"]}});
  // The id is real but belongs to another office, so it is answered as invalid input (422), and
  // not as a lack of permission (403).
  EXPECT_EQ(foreignRole.status, 422);
}

// The token in call() belongs to this same manager, so the request is aimed at the caller. The
// answer is 400 with its own code, while suspending someone of wider permissions gives 403 in the
// table further down.
TEST_F(Admin, AManagerCannotSuspendThemself) {
  auto r = call("PATCH", "/users/" + office.managerId, {{"isActive", false}});
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.body["code"], "CANNOT_SUSPEND_SELF");
}

TEST_F(Admin, RolesFollowTheirRules) {
  auto roles = call("GET", "/roles").body;
  // A new office starts with three system roles. The count of 4 at the end of this test builds on
  // it.
  ASSERT_EQ(roles.size(), 3u);
  for (const auto& r : roles) EXPECT_TRUE(r["isSystem"].get<bool>());

  const std::string manager = roleId("مدير المكتب");
  auto locked = call("PATCH", "/roles/" + manager, {{"name", "مدير"}, {"permissions", json::array()}});
  EXPECT_EQ(locked.status, 403);
  // The accountant role is a system role, so it cannot be deleted. Its permissions can still be
  // edited, as ARoleChangeAppliesToTheNextRequest does.
  EXPECT_EQ(call("DELETE", "/roles/" + roleId("محاسب")).status, 403);

  auto created =
      call("POST", "/roles", {{"name", "مندوب"}, {"permissions", {"travelers.*", "travelers.view"}}});
  ASSERT_EQ(created.status, 201) << created.text;
  EXPECT_EQ(created.body["isSystem"], false);
  // The role keeps its keys as they were sent: the wildcard stays a wildcard, and the key it
  // already covers is not dropped.
  EXPECT_EQ(created.body["permissions"], json({"travelers.*", "travelers.view"}));
  const std::string id = created.body["id"];

  // Its staff get the expanded list.
  const std::string phone = server.nextPhone();
  server.addUser(office.tenantId, id, phone, "delegate-pass");
  auto me = server.login(phone, "delegate-pass").user;
  // Two stored keys become a list of five in the user record, because travelers.* is replaced by
  // the keys it stands for.
  EXPECT_EQ(me["permissions"].size(), 5u);
  // The user added above still holds this role, so deleting it is a conflict. The role made
  // further down has no staff and goes with 204.
  EXPECT_EQ(call("DELETE", "/roles/" + id).status, 409);

  auto edited = call("PATCH", "/roles/" + id, {{"name", "مندوب مبيعات"}, {"permissions", {"reports.view"}}});
  EXPECT_EQ(edited.body["usersCount"], 1);
  auto fresh = call("POST", "/roles", {{"name", "مؤقت"}, {"permissions", json::array()}});
  EXPECT_EQ(call("DELETE", "/roles/" + fresh.body["id"].get<std::string>()).status, 204);
  // Three system roles plus the renamed one. The temporary role is gone again.
  EXPECT_EQ(call("GET", "/roles").body.size(), 4u);
}

// Pins the order as well as the content: the first and last groups are checked by index, so moving
// a module or adding a key means changing the numbers here.
TEST_F(Admin, CatalogueComesInItsOrder) {
  auto groups = call("GET", "/permissions").body;
  ASSERT_EQ(groups.size(), 9u);
  EXPECT_EQ(groups[0]["module"], "travelers");
  EXPECT_EQ(groups[0]["permissions"][0], "travelers.view");
  EXPECT_EQ(groups[8]["permissions"], json({"sync.use"}));
  // Sums the keys over the nine groups, so a key added to or lost from a group not named above is
  // noticed too.
  std::size_t keys = 0;
  for (const auto& g : groups) keys += g["permissions"].size();
  EXPECT_EQ(keys, 33u);
}

TEST_F(Admin, OfficeSettingsSaveAndClear) {
  auto saved = call("PATCH", "/settings/office",
                    {{"officeName", "مكتب الياسمين"}, {"address", "حلب"}, {"phone", "021 555"}});
  ASSERT_EQ(saved.status, 200) << saved.text;
  EXPECT_EQ(saved.body["officeName"], "مكتب الياسمين");
  // A patch touches just the fields it names. Blank text and null both clear a field, so the
  // address of three spaces becomes null, while the phone is not sent and keeps its value.
  auto cleared = call("PATCH", "/settings/office", {{"address", "   "}, {"receiptFooter", nullptr}});
  EXPECT_EQ(cleared.body["address"], nullptr);
  EXPECT_EQ(cleared.body["phone"], "021 555");
  EXPECT_EQ(call("GET", "/settings/office").body, cleared.body);
  // One Arabic letter is too short for an office name, although it takes two bytes in UTF-8.
  EXPECT_EQ(call("PATCH", "/settings/office", {{"officeName", "م"}}).status, 422);
  // The token is older than the rename, so the new name shows that the record is read afresh and
  // not taken from the sign-in.
  EXPECT_EQ(server.call("GET", "/api/v1/auth/me", nullptr, token).body["officeName"], "مكتب الياسمين");
}

TEST_F(Admin, EveryWriteIsAuditedWithoutSecrets) {
  const std::string phone = server.nextPhone();
  auto created =
      call("POST", "/users",
           {{"name", "سامي"}, {"phone", phone}, {"password", "very-secret-1"}, {"roleId", roleId("محاسب")}});
  const std::string id = created.body["id"];
  call("PATCH", "/users/" + id, {{"isActive", false}});
  call("POST", "/users/" + id + "/reset-password", {{"password", "very-secret-2"}});
  call("PATCH", "/settings/office", {{"address", "دمشق"}});

  auto users = auditOf("users");
  // One entry for each of the three writes to the user. The newest comes first, so index 2 is the
  // creation, 1 the suspension and 0 the password reset.
  ASSERT_EQ(users.size(), 3u);
  EXPECT_EQ(users[2]["action"], "create");
  EXPECT_EQ(users[2]["before"], nullptr);
  EXPECT_EQ(users[2]["after"]["phone"], phone);
  EXPECT_EQ(users[1]["action"], "status");
  // An edit records just the fields that changed, not the whole user, on both sides.
  EXPECT_EQ(users[1]["before"], json({{"isActive", true}}));
  EXPECT_EQ(users[1]["after"], json({{"isActive", false}}));
  // A reset is recorded as a flag, since neither the password nor its hash may enter the log.
  EXPECT_EQ(users[0]["after"], json({{"passwordReset", true}}));
  EXPECT_EQ(users[0]["userName"], "مدير مكتب الإدارة");
  auto all = call("GET", "/audit?pageSize=200");
  // Holds while the office has at most 200 entries. With more, the page would be shorter than the
  // total, and the searches below would miss what lies on later pages.
  EXPECT_EQ(all.body["total"], all.body["items"].size());
  // Both passwords begin with this text, so one search covers the creation and the reset. The next
  // one looks for the algorithm name that an encoded Argon2 hash carries.
  EXPECT_EQ(all.text.find("very-secret"), std::string::npos);
  EXPECT_EQ(all.text.find("argon2"), std::string::npos);

  EXPECT_EQ(auditOf("office_settings")[0]["after"], json({{"address", "دمشق"}}));
}

TEST_F(Admin, AuditPagesAndFilters) {
  for (int i = 0; i < 5; ++i)
    call("POST", "/roles", {{"name", "دور " + std::to_string(i)}, {"permissions", json::array()}});
  // Five entries in pages of two: page 2 holds the third and fourth, and the total still counts
  // all five.
  auto page = call("GET", "/audit?entity=roles&page=2&pageSize=2");
  ASSERT_EQ(page.status, 200) << page.text;
  EXPECT_EQ(page.body["total"], 5);
  EXPECT_EQ(page.body["page"], 2);
  EXPECT_EQ(page.body["items"].size(), 2u);
  EXPECT_EQ(call("GET", "/audit?entity=roles&from=2000-01-01&to=2000-12-31").body["total"], 0);
  // Too large a page is refused and not cut down to the limit. A size of 200 is accepted in the
  // test above.
  EXPECT_EQ(call("GET", "/audit?pageSize=500").status, 422);
  EXPECT_EQ(call("GET", "/audit?from=yesterday").status, 422);
  EXPECT_EQ(call("GET", "/audit?userId=" + office.managerId).body["total"], 5 + 1);  // the device sign-in too
}

// Nobody climbs through administration: every case is one request of a caller with a narrow role.
TEST_F(Admin, NoCallerReachesBeyondHisOwnPermissions) {
  // Uses EXPECT and not ASSERT because the lambda returns a value, and ASSERT needs a function
  // returning void.
  auto roleWith = [&](const std::string& name, const json& keys) {
    auto r = call("POST", "/roles", {{"name", name}, {"permissions", keys}});
    EXPECT_EQ(r.status, 201) << r.text;
    return r.body["id"].get<std::string>();
  };
  const std::string staffAdmins = roleWith("مسؤول الموظفين", {"auth.users.manage"});
  const std::string roleAdmins = roleWith("مسؤول الأدوار", {"auth.roles.manage"});
  const std::string bare = roleWith("بلا صلاحيات", json::array());
  const std::string manager = roleId("مدير المكتب"), reception = roleId("موظف استقبال");
  struct Person {
    std::string id, token;
  };
  // Adds a user with the given role and signs in. Each person has a new phone, so the sign-ins
  // stay apart although the password is shared.
  auto person = [&](const std::string& role) {
    const std::string phone = server.nextPhone();
    Person p{server.addUser(office.tenantId, role, phone, "person-pass-1"), {}};
    p.token = server.login(phone, "person-pass-1").accessToken;
    return p;
  };
  const Person usersAdmin = person(staffAdmins), rolesAdmin = person(roleAdmins), clerk = person(reception),
               junior = person(bare);
  // The manager's device record exists because SetUp signed the manager in.
  std::string managerDevice;
  for (const auto& d : call("GET", "/devices").body)
    if (d["userId"] == office.managerId) managerDevice = d["id"];

  // Each case: who calls (null: the manager), the request, its body, and the error code or status expected.
  struct Case {
    // Points at one of the Person locals above, which outlive the table.
    const Person* caller;
    std::string request;
    json body;
    std::string expected;
  };
  // The cases run in order against one office, so the ones that succeed come last and cannot
  // disturb the refusals. BEYOND_YOUR_PERMISSIONS means that the target already holds more than
  // the caller, even if the request would only rename it or take keys away. PERMISSION_NOT_HELD
  // means that the request would hand out a key the caller lacks: the junior has no permissions
  // and is within reach, but cannot be given the manager role.
  const Case cases[] = {
      // Moves himself to the manager role, then takes the manager's account.
      {&usersAdmin, "PATCH /users/" + usersAdmin.id, {{"roleId", manager}}, "CANNOT_CHANGE_OWN_ROLE"},
      {&usersAdmin,
       "POST /users/" + office.managerId + "/reset-password",
       {{"password", "taken-over-1"}},
       "BEYOND_YOUR_PERMISSIONS"},
      {&usersAdmin, "PATCH /users/" + office.managerId, {{"isActive", false}}, "BEYOND_YOUR_PERMISSIONS"},
      {&usersAdmin, "POST /devices/" + managerDevice + "/revoke", nullptr, "BEYOND_YOUR_PERMISSIONS"},
      {&usersAdmin, "PATCH /users/" + clerk.id, {{"name", "اسم آخر"}}, "BEYOND_YOUR_PERMISSIONS"},
      {&usersAdmin, "PATCH /users/" + junior.id, {{"roleId", manager}}, "PERMISSION_NOT_HELD"},
      {&usersAdmin,
       "POST /users",
       {{"name", "جديد"}, {"phone", server.nextPhone()}, {"password", "new-staff-1"}, {"roleId", reception}},
       "PERMISSION_NOT_HELD"},
      // Gives his own role everything, or makes a role with keys he lacks.
      {&rolesAdmin,
       "PATCH /roles/" + roleAdmins,
       {{"name", "مسؤول الأدوار"}, {"permissions", {"*"}}},
       "CANNOT_EDIT_OWN_ROLE"},
      {&rolesAdmin, "POST /roles", {{"name", "الكل"}, {"permissions", {"*"}}}, "PERMISSION_NOT_HELD"},
      {&rolesAdmin,
       "POST /roles",
       {{"name", "مالية"}, {"permissions", {"finance.*"}}},
       "PERMISSION_NOT_HELD"},
      {&rolesAdmin,
       "PATCH /roles/" + bare,
       {{"name", "بلا صلاحيات"}, {"permissions", {"travelers.view"}}},
       "PERMISSION_NOT_HELD"},
      {&rolesAdmin,
       "PATCH /roles/" + reception,
       {{"name", "استقبال"}, {"permissions", json::array()}},
       "BEYOND_YOUR_PERMISSIONS"},
      // The manager role is locked, for the manager too; nobody leaves their own role.
      {&rolesAdmin,
       "PATCH /roles/" + manager,
       {{"name", "مدير"}, {"permissions", json::array()}},
       "ROLE_LOCKED"},
      {nullptr, "PATCH /roles/" + manager, {{"name", "مدير"}, {"permissions", {"*"}}}, "ROLE_LOCKED"},
      {nullptr, "DELETE /roles/" + manager, nullptr, "ROLE_SYSTEM"},
      {nullptr, "PATCH /users/" + office.managerId, {{"roleId", reception}}, "CANNOT_CHANGE_OWN_ROLE"},
      // Within reach, the same callers may act.
      {&usersAdmin,
       "PATCH /users/" + usersAdmin.id,
       {{"name", "اسمي الجديد"}, {"roleId", staffAdmins}},
       "200"},
      {&usersAdmin, "POST /users/" + junior.id + "/reset-password", {{"password", "junior-pass-2"}}, "204"},
      {&usersAdmin,
       "POST /users",
       {{"name", "زميل"},
        {"phone", server.nextPhone()},
        {"password", "new-staff-1"},
        {"roleId", staffAdmins}},
       "201"},
      {&rolesAdmin, "POST /roles", {{"name", "أدوار"}, {"permissions", {"auth.roles.manage"}}}, "201"},
      {nullptr,
       "PATCH /roles/" + reception,
       {{"name", "موظف استقبال"}, {"permissions", {"travelers.*"}}},
       "200"},
      {nullptr, "PATCH /users/" + clerk.id, {{"roleId", manager}}, "200"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    // Splits at the first space: "PATCH /roles/x" gives the method "PATCH" and the path
    // "/roles/x".
    const auto space = c.request.find(' ');
    auto r = server.call(c.request.substr(0, space), "/api/v1" + c.request.substr(space + 1), c.body,
                         c.caller ? c.caller->token : token);
    // A leading digit marks an expected status, such as "204"; otherwise the text is an error code
    // and the status must be 403. The cast is needed because isdigit is undefined for negative
    // char values.
    if (std::isdigit(static_cast<unsigned char>(c.expected[0]))) {
      EXPECT_EQ(std::to_string(r.status), c.expected) << r.text;
    } else {
      EXPECT_EQ(r.status, 403) << r.text;
      EXPECT_EQ(r.body["code"], c.expected);
    }
  }
  // The refusals changed nothing: the manager still signs in, and the staff admin is still what he was.
  EXPECT_EQ(server.login(office.managerPhone, office.managerPassword).user["roleName"], "مدير المكتب");
  // The rename and the refused attempts leave one key in the list. A wildcard or a second key here
  // would mean that a refused change got through.
  EXPECT_EQ(server.call("GET", "/api/v1/auth/me", nullptr, usersAdmin.token).body["permissions"],
            json({"auth.users.manage"}));
}

// One access token is used from start to end. It is accepted, refused and accepted again as the
// permissions behind it change, so the server must look them up for each request and not trust a
// list fixed at sign-in.
TEST_F(Admin, ARoleChangeAppliesToTheNextRequest) {
  const std::string phone = server.nextPhone();
  // The role is given by the name "accountant" here, while other tests pass a role id to the same
  // helper.
  const std::string id = server.addUser(office.tenantId, "accountant", phone, "accountant-1");
  const std::string staff = server.login(phone, "accountant-1").accessToken;
  EXPECT_EQ(server.call("GET", "/api/v1/sync/status", nullptr, staff).status, 200);
  // Replaces the role's whole list with finance.view, which does not open the sync status.
  ASSERT_EQ(call("PATCH", "/roles/" + roleId("محاسب"), {{"name", "محاسب"}, {"permissions", {"finance.view"}}})
                .status,
            200);
  EXPECT_EQ(server.call("GET", "/api/v1/sync/status", nullptr, staff).status, 403);
  ASSERT_EQ(call("PATCH", "/users/" + id, {{"roleId", roleId("موظف استقبال")}}).status, 200);
  EXPECT_EQ(server.call("GET", "/api/v1/sync/status", nullptr, staff).status, 200);
}

}  // namespace
}  // namespace tarvo::test
