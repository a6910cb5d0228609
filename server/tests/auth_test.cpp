// Sign-in, tokens, sign-out, the user record and password changes.
#include "support.hpp"
#include "util/util.hpp"

namespace tarvo::test {
namespace {

const std::string kDevice = "11111111-2222-4333-8444-555555555555";
const std::string kOtherDevice = "99999999-2222-4333-8444-555555555555";

json loginBody(const std::string& phone, const std::string& password, const std::string& device = kDevice) {
  return {{"phone", phone}, {"password", password}, {"deviceId", device}, {"deviceName", "تارفو · Linux"}};
}

TEST_F(ServerTest, LoginAnswersTokensAndTheUserRecord) {
  auto office = server.createOffice("مكتب النور");
  auto r = server.call("POST", "/api/v1/auth/login", loginBody(office.managerPhone, office.managerPassword));
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(r.body["expiresIn"], 900);
  EXPECT_GE(r.body["refreshToken"].get<std::string>().size(), 20u);
  const json& user = r.body["user"];
  EXPECT_EQ(user["id"], office.managerId);
  EXPECT_EQ(user["tenantId"], office.tenantId);
  EXPECT_EQ(user["officeName"], "مكتب النور");
  EXPECT_EQ(user["roleName"], "مدير المكتب");
  EXPECT_EQ(user["permissions"], json::array({"*"}));
  EXPECT_EQ(user["mustChangePassword"], false);

  auto me = server.call("GET", "/api/v1/auth/me", nullptr, r.body["accessToken"]);
  ASSERT_EQ(me.status, 200);
  EXPECT_EQ(me.body, user);

  auto devices = server.call("GET", "/api/v1/devices", nullptr, r.body["accessToken"]);
  ASSERT_EQ(devices.body.size(), 1u);
  EXPECT_EQ(devices.body[0]["name"], "تارفو · Linux");
  EXPECT_TRUE(devices.body[0]["lastSeenAt"].is_string());
}

TEST_F(ServerTest, WrongCredentialsAreRefusedAlikeAndThrottled) {
  auto office = server.createOffice();
  auto wrong = server.call("POST", "/api/v1/auth/login", loginBody(office.managerPhone, "not-the-password"));
  auto unknown = server.call("POST", "/api/v1/auth/login", loginBody("0999999999", "whatever-pass"));
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(unknown.status, 401);
  EXPECT_EQ(wrong.body["message"], unknown.body["message"]);

  for (int i = 0; i < 4; ++i)
    server.call("POST", "/api/v1/auth/login", loginBody(office.managerPhone, "wrong-again"));
  // Locked now: even the right password waits.
  auto locked =
      server.call("POST", "/api/v1/auth/login", loginBody(office.managerPhone, office.managerPassword));
  EXPECT_EQ(locked.status, 429) << locked.text;
  EXPECT_EQ(locked.body["code"], "TOO_MANY_ATTEMPTS");
  // Other phones are not affected.
  auto other = server.createOffice("مكتب آخر");
  EXPECT_EQ(
      server.call("POST", "/api/v1/auth/login", loginBody(other.managerPhone, other.managerPassword)).status,
      200);
}

TEST_F(ServerTest, RefreshRotatesAndLogoutRevokes) {
  auto office = server.createOffice();
  auto session = server.manager(office);
  auto first = server.call("POST", "/api/v1/auth/refresh", {{"refreshToken", session.refreshToken}});
  ASSERT_EQ(first.status, 200) << first.text;
  EXPECT_NE(first.body["refreshToken"], session.refreshToken);
  EXPECT_EQ(server.call("GET", "/api/v1/auth/me", nullptr, first.body["accessToken"]).status, 200);
  // The used token is dead.
  EXPECT_EQ(server.call("POST", "/api/v1/auth/refresh", {{"refreshToken", session.refreshToken}}).status,
            401);

  const std::string current = first.body["refreshToken"];
  EXPECT_EQ(server.call("POST", "/api/v1/auth/logout", {{"refreshToken", current}}).status, 204);
  EXPECT_EQ(server.call("POST", "/api/v1/auth/refresh", {{"refreshToken", current}}).status, 401);
}

TEST_F(ServerTest, ExpiredOrForgedAccessTokensAreRefused) {
  auto office = server.createOffice();
  auto session = server.manager(office);
  app::AccessClaims claims{office.managerId, office.tenantId, "", {"*"}};
  const auto expired = server.app().services().tokens.issue(claims, std::chrono::seconds(-5));
  EXPECT_EQ(server.call("GET", "/api/v1/auth/me", nullptr, expired).status, 401);
  const auto forged = app::AccessTokens{"another-key-another-key-another-key"}.issue(claims);
  EXPECT_EQ(server.call("GET", "/api/v1/auth/me", nullptr, forged).status, 401);
  // alg "none": header {"alg":"none"}, same claims, no signature.
  const std::string token = session.accessToken;
  const std::string unsigned_ = "eyJhbGciOiJub25lIiwidHlwIjoiSldUIn0." +
                                token.substr(token.find('.') + 1, token.rfind('.') - token.find('.'));
  EXPECT_EQ(server.call("GET", "/api/v1/auth/me", nullptr, unsigned_).status, 401);
}

TEST_F(ServerTest, PasswordChangeChecksTheCurrentOneAndSignsOutOtherDevices) {
  auto office = server.createOffice();
  auto here = server.login(office.managerPhone, office.managerPassword, kDevice);
  auto elsewhere = server.login(office.managerPhone, office.managerPassword, kOtherDevice);

  auto wrong = server.call("POST", "/api/v1/auth/password",
                           {{"currentPassword", "not-it-at-all"}, {"newPassword", "brand-new-pass"}},
                           here.accessToken);
  EXPECT_EQ(wrong.status, 400);
  EXPECT_EQ(wrong.body["code"], "WRONG_PASSWORD");
  auto same =
      server.call("POST", "/api/v1/auth/password",
                  {{"currentPassword", office.managerPassword}, {"newPassword", office.managerPassword}},
                  here.accessToken);
  EXPECT_EQ(same.status, 422);

  auto ok = server.call("POST", "/api/v1/auth/password",
                        {{"currentPassword", office.managerPassword}, {"newPassword", "brand-new-pass"}},
                        here.accessToken);
  ASSERT_EQ(ok.status, 204) << ok.text;
  EXPECT_EQ(server.call("POST", "/api/v1/auth/refresh", {{"refreshToken", elsewhere.refreshToken}}).status,
            401);
  EXPECT_EQ(server.call("POST", "/api/v1/auth/refresh", {{"refreshToken", here.refreshToken}}).status, 200);
  EXPECT_EQ(
      server.call("POST", "/api/v1/auth/login", loginBody(office.managerPhone, "brand-new-pass")).status,
      200);
}

TEST_F(ServerTest, ManagerSetPasswordsMustBeChangedByTheUser) {
  auto office = server.createOffice();
  auto manager = server.manager(office);
  auto roles = server.call("GET", "/api/v1/roles", nullptr, manager.accessToken).body;
  const std::string phone = server.nextPhone();
  auto created = server.call(
      "POST", "/api/v1/users",
      {{"name", "سلمى"}, {"phone", phone}, {"password", "temporary-1"}, {"roleId", roles[1]["id"]}},
      manager.accessToken);
  ASSERT_EQ(created.status, 201) << created.text;
  auto staff = server.login(phone, "temporary-1");
  EXPECT_EQ(staff.user["mustChangePassword"], true);
  ASSERT_EQ(
      server
          .call("POST", "/api/v1/auth/password",
                {{"currentPassword", "temporary-1"}, {"newPassword", "my-own-secret"}}, staff.accessToken)
          .status,
      204);
  EXPECT_EQ(server.call("GET", "/api/v1/auth/me", nullptr, staff.accessToken).body["mustChangePassword"],
            false);

  // A reset by the manager sets the flag again and ends every session.
  ASSERT_EQ(server
                .call("POST", "/api/v1/users/" + created.body["id"].get<std::string>() + "/reset-password",
                      {{"password", "temporary-2"}}, manager.accessToken)
                .status,
            204);
  EXPECT_EQ(server.call("POST", "/api/v1/auth/refresh", {{"refreshToken", staff.refreshToken}}).status, 401);
  EXPECT_EQ(server.login(phone, "temporary-2").user["mustChangePassword"], true);
}

TEST_F(ServerTest, SuspendedUsersAndRevokedDevicesAreRefused) {
  auto office = server.createOffice();
  auto manager = server.manager(office);
  const std::string phone = server.nextPhone();
  const std::string userId = server.addUser(office.tenantId, "reception", phone, "reception-pass");
  auto staff = server.login(phone, "reception-pass", kOtherDevice);

  auto devices = server.call("GET", "/api/v1/devices", nullptr, manager.accessToken).body;
  std::string staffDevice;
  for (const auto& d : devices)
    if (d["userId"] == userId) staffDevice = d["id"];
  ASSERT_EQ(
      server.call("POST", "/api/v1/devices/" + staffDevice + "/revoke", nullptr, manager.accessToken).status,
      204);
  EXPECT_EQ(server.call("POST", "/api/v1/auth/refresh", {{"refreshToken", staff.refreshToken}}).status, 401);
  EXPECT_EQ(server.call("GET", "/api/v1/auth/me", nullptr, staff.accessToken).status, 401);
  auto again = server.call("POST", "/api/v1/auth/login", loginBody(phone, "reception-pass", kOtherDevice));
  EXPECT_EQ(again.status, 403);
  EXPECT_EQ(again.body["code"], "DEVICE_REVOKED");

  ASSERT_EQ(
      server.call("PATCH", "/api/v1/users/" + userId, {{"isActive", false}}, manager.accessToken).status,
      200);
  auto suspended = server.call("POST", "/api/v1/auth/login", loginBody(phone, "reception-pass"));
  EXPECT_EQ(suspended.status, 403);
  EXPECT_EQ(suspended.body["code"], "USER_SUSPENDED");
}

}  // namespace
}  // namespace tarvo::test
