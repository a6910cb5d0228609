// Sign-in, tokens, sign-out, the user record and password changes.
#include <barrier>
#include <thread>

#include "support.hpp"
#include "util/util.hpp"

namespace tarvo::test {
namespace {

// Checks how sessions begin, renew and end, and how guessing is slowed down. Most tests create an
// office, sign in through the server helper or loginBody(), cause one event such as a logout,
// reset or revocation, and then try the old tokens again. Throttling depends on where a request
// comes from, so those tests use loginFrom(), which hands the application a request with a chosen
// peer address. The two device ids stand for two installations; loginBody() uses the first unless
// told otherwise, so a test about a second device must name it.
const std::string kDevice = "11111111-2222-4333-8444-555555555555";
const std::string kOtherDevice = "99999999-2222-4333-8444-555555555555";

// The device matters as much as the password in several tests: a known one passes the phone's
// limit, a revoked one is barred. Leaving it out means kDevice.
json loginBody(const std::string& phone, const std::string& password, const std::string& device = kDevice) {
  return {{"phone", phone}, {"password", password}, {"deviceId", device}, {"deviceName", "تارفو · Linux"}};
}

// A sign-in as it arrives from a client at `address`, answered by the application in-process.
Reply loginFrom(app::App& app, const std::string& address, const json& body) {
  http::Request request;
  request.method = "POST";
  request.path = "/api/v1/auth/login";
  request.headers = {{"content-type", "application/json"}};
  request.body = body.dump();
  // The throttle tells clients apart by this address, so one test can play several clients without
  // opening connections.
  request.peer = address;
  auto response = app.handle(request);
  // With exceptions turned off, a body that is not JSON gives a discarded value instead of
  // throwing. The raw text is kept beside it for failure messages.
  return {response.status, json::parse(response.body, nullptr, false), response.body, {}};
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
  // The manager's wildcard is passed on as it is, unlike travelers.*, which reaches the user
  // record as a list of keys.
  EXPECT_EQ(user["permissions"], json::array({"*"}));
  EXPECT_EQ(user["mustChangePassword"], false);

  auto me = server.call("GET", "/api/v1/auth/me", nullptr, r.body["accessToken"]);
  ASSERT_EQ(me.status, 200);
  // Clients may use either answer, so the record from sign-in and the one from /auth/me must be
  // equal field by field.
  EXPECT_EQ(me.body, user);

  auto devices = server.call("GET", "/api/v1/devices", nullptr, r.body["accessToken"]);
  // Signing in registered the device; the office had no other.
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
  // The same words for a wrong password and an unknown phone, so the answer does not tell whether
  // a phone has an account.
  EXPECT_EQ(wrong.body["message"], unknown.body["message"]);

  // The wrong password above was the first failure, and these four bring the phone to five. The
  // unknown phone is a different number and does not count towards it.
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

// A refresh token is good for one use: each refresh answers with a new one, and the chain
// continues from there.
TEST_F(ServerTest, RefreshRotatesAndLogoutRevokes) {
  auto office = server.createOffice();
  auto session = server.manager(office);
  auto first = server.call("POST", "/api/v1/auth/refresh", {{"refreshToken", session.refreshToken}});
  ASSERT_EQ(first.status, 200) << first.text;
  EXPECT_NE(first.body["refreshToken"], session.refreshToken);
  EXPECT_EQ(server.call("GET", "/api/v1/auth/me", nullptr, first.body["accessToken"]).status, 200);

  const std::string current = first.body["refreshToken"];
  EXPECT_EQ(server.call("POST", "/api/v1/auth/logout", {{"refreshToken", current}}).status, 204);
  EXPECT_EQ(server.call("POST", "/api/v1/auth/refresh", {{"refreshToken", current}}).status, 401);
  // The access token has not run out yet. It is refused because its session has ended, so a logout
  // does not have to wait for the expiry.
  EXPECT_EQ(server.call("GET", "/api/v1/auth/me", nullptr, first.body["accessToken"]).status, 401);
}

TEST_F(ServerTest, ExpiredOrForgedAccessTokensAreRefused) {
  auto office = server.createOffice();
  auto session = server.manager(office);
  app::AccessClaims claims{office.managerId, office.tenantId, "", {"*"}};
  // A lifetime of minus five seconds gives a token that carries the server's own signature but has
  // already run out when it is issued.
  const auto expired = server.app().services().tokens.issue(claims, std::chrono::seconds(-5));
  EXPECT_EQ(server.call("GET", "/api/v1/auth/me", nullptr, expired).status, 401);
  // The same claims signed with a different key, so the difference from a token of the server lies
  // in the signature.
  const auto forged = app::AccessTokens{"another-key-another-key-another-key"}.issue(claims);
  EXPECT_EQ(server.call("GET", "/api/v1/auth/me", nullptr, forged).status, 401);
  // alg "none": header {"alg":"none"}, same claims, no signature.
  const std::string token = session.accessToken;
  // Takes the payload together with the dot after it and leaves the signature out. For "h.ppp.s"
  // the dots are at 1 and 5, so substr(2, 4) gives "ppp." and the token ends in an empty
  // signature. The payload comes from a live session, so its claims give no reason for a refusal.
  const std::string unsigned_ = "eyJhbGciOiJub25lIiwidHlwIjoiSldUIn0." +
                                token.substr(token.find('.') + 1, token.rfind('.') - token.find('.'));
  EXPECT_EQ(server.call("GET", "/api/v1/auth/me", nullptr, unsigned_).status, 401);
}

// Two sessions of one user on two devices. The change must end the one elsewhere and keep the one
// that asked for it.
TEST_F(ServerTest, PasswordChangeChecksTheCurrentOneAndSignsOutOtherDevices) {
  auto office = server.createOffice();
  auto here = server.login(office.managerPhone, office.managerPassword, kDevice);
  auto elsewhere = server.login(office.managerPhone, office.managerPassword, kOtherDevice);

  auto wrong = server.call("POST", "/api/v1/auth/password",
                           {{"currentPassword", "not-it-at-all"}, {"newPassword", "brand-new-pass"}},
                           here.accessToken);
  // 400 and not 401: the access token is valid, and it is the current password in the body that is
  // wrong. A client can then tell this from a session that has ended.
  EXPECT_EQ(wrong.status, 400);
  EXPECT_EQ(wrong.body["code"], "WRONG_PASSWORD");
  auto same =
      server.call("POST", "/api/v1/auth/password",
                  {{"currentPassword", office.managerPassword}, {"newPassword", office.managerPassword}},
                  here.accessToken);
  // Repeating the old password is refused as invalid input, so a forced change cannot be met by
  // keeping the same one.
  EXPECT_EQ(same.status, 422);

  auto ok = server.call("POST", "/api/v1/auth/password",
                        {{"currentPassword", office.managerPassword}, {"newPassword", "brand-new-pass"}},
                        here.accessToken);
  ASSERT_EQ(ok.status, 204) << ok.text;
  // The refresh token is tried because it would otherwise keep the other device signed in.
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
  // Any role would do here; the test just needs a valid role id for the new user.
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
  // The token from before the change still works and already shows the flag cleared, so no new
  // sign-in is needed.
  EXPECT_EQ(server.call("GET", "/api/v1/auth/me", nullptr, staff.accessToken).body["mustChangePassword"],
            false);

  // A reset by the manager sets the flag again and ends every session.
  ASSERT_EQ(server
                .call("POST", "/api/v1/users/" + created.body["id"].get<std::string>() + "/reset-password",
                      {{"password", "temporary-2"}}, manager.accessToken)
                .status,
            204);
  // This session survived the user's own password change above, but not the manager's reset.
  EXPECT_EQ(server.call("POST", "/api/v1/auth/refresh", {{"refreshToken", staff.refreshToken}}).status, 401);
  EXPECT_EQ(server.login(phone, "temporary-2").user["mustChangePassword"], true);
}

// Two separate bars, told apart by their codes: first the device is revoked, then the user is
// suspended.
TEST_F(ServerTest, SuspendedUsersAndRevokedDevicesAreRefused) {
  auto office = server.createOffice();
  auto manager = server.manager(office);
  const std::string phone = server.nextPhone();
  const std::string userId = server.addUser(office.tenantId, "reception", phone, "reception-pass");
  auto staff = server.login(phone, "reception-pass", kOtherDevice);

  auto devices = server.call("GET", "/api/v1/devices", nullptr, manager.accessToken).body;
  // The revoke route takes the id given by the device list, so the record is found through the
  // user it belongs to.
  std::string staffDevice;
  for (const auto& d : devices)
    if (d["userId"] == userId) staffDevice = d["id"];
  ASSERT_EQ(
      server.call("POST", "/api/v1/devices/" + staffDevice + "/revoke", nullptr, manager.accessToken).status,
      204);
  EXPECT_EQ(server.call("POST", "/api/v1/auth/refresh", {{"refreshToken", staff.refreshToken}}).status, 401);
  EXPECT_EQ(server.call("GET", "/api/v1/auth/me", nullptr, staff.accessToken).status, 401);
  // The password is right, and the answer still names the device. A revoked installation cannot be
  // brought back by signing in.
  auto again = server.call("POST", "/api/v1/auth/login", loginBody(phone, "reception-pass", kOtherDevice));
  EXPECT_EQ(again.status, 403);
  EXPECT_EQ(again.body["code"], "DEVICE_REVOKED");

  ASSERT_EQ(
      server.call("PATCH", "/api/v1/users/" + userId, {{"isActive", false}}, manager.accessToken).status,
      200);
  // Uses the default device, which was not revoked, so the refusal can come from the suspension
  // alone.
  auto suspended = server.call("POST", "/api/v1/auth/login", loginBody(phone, "reception-pass"));
  EXPECT_EQ(suspended.status, 403);
  EXPECT_EQ(suspended.body["code"], "USER_SUSPENDED");
}

// Real hashing, slow enough for guesses to overlap, and a pool wide enough to admit them all: only the
// throttle stands between the guesses and the password checks.
TEST_F(ServerTest, FortyParallelGuessesOnOnePhoneMakeAtMostFivePasswordChecks) {
  app::AppOptions options;
  options.logRequests = false;
  // The shared test server has no place left after two reservations, as the next test shows. Its
  // SERVER_BUSY answers would mix with the throttle's, so this test builds its own App with more
  // room.
  options.hashPool = {2, 64};
  // Works on the same database as the test server, so the office created below is visible to it,
  // but has its own secrets and options.
  app::App app{server.db(), app::generateSecrets(), options};
  auto office = server.createOffice();
  // The stored hash is replaced by one from this App's own hasher, which gives the slow checks the
  // test depends on.
  const std::string hash = app.services().passwords.hash(office.managerPassword);
  store::transaction(server.db(), [&](store::Connection& c) {
    // Parameters are bound by number and not by their place in the text: ?1 is the id and ?2 the
    // hash, though ?2 appears first.
    c.query("UPDATE users SET password_hash = ?2 WHERE id = ?1", {office.managerId, hash});
  });
  constexpr int kGuesses = 40;
  // Holds the threads until the fortieth arrives and then lets them go together, so that the
  // guesses overlap.
  std::barrier start{kGuesses};
  // Sized before the threads start. Each thread writes just the element with its own index, so no
  // lock is needed and the vector never moves.
  std::vector<Reply> replies(kGuesses);
  std::vector<std::jthread> threads;
  for (int i = 0; i < kGuesses; ++i)
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      replies[i] =
          loginFrom(app, "198.51.100.7", loginBody(office.managerPhone, "guess-" + std::to_string(i)));
    });
  // Destroying a jthread joins it, so after this line all replies are written and may be read.
  threads.clear();
  int checked = 0;
  for (const auto& r : replies) {
    if (r.status == 401) {
      EXPECT_EQ(r.body["code"], "INVALID_CREDENTIALS");
      ++checked;
    } else {
      EXPECT_EQ(r.status, 429) << r.text;
      EXPECT_EQ(r.body["code"], "TOO_MANY_ATTEMPTS");
    }
  }
  // Exactly five. A throttle that counted a failure only after its slow check had finished would
  // let more of the overlapping guesses through.
  EXPECT_EQ(checked, 5);
}

TEST_F(ServerTest, ASignInFindingEveryHashingPlaceTakenIsRefusedAtOnce) {
  auto office = server.createOffice();
  auto& hasher = server.app().services().passwords;
  // Two reservations fill the test server's pool. They are held in optionals so that the first can
  // be given back early; the second stays taken until the test ends.
  std::optional<app::PasswordHasher::Slot> first{hasher.reserve()}, second{hasher.reserve()};
  auto busy =
      server.call("POST", "/api/v1/auth/login", loginBody(office.managerPhone, office.managerPassword));
  EXPECT_EQ(busy.status, 429);
  // The message is copied from the answer itself, so the wording is free, while the status, the
  // code and the absence of other fields are fixed.
  EXPECT_EQ(busy.body,
            json({{"statusCode", 429}, {"code", "SERVER_BUSY"}, {"message", busy.body["message"]}}));
  // One free place is enough for a sign-in. The next request succeeds although the second slot is
  // still held.
  first.reset();
  // Refused before anything was counted against the phone.
  EXPECT_EQ(server.call("POST", "/api/v1/auth/login", loginBody(office.managerPhone, office.managerPassword))
                .status,
            200);
}

TEST_F(ServerTest, AStrangerGuessingCannotLockTheOwnerOut) {
  auto office = server.createOffice();
  const std::string stranger = "203.0.113.50", owner = "198.51.100.20";
  // Differs from kDevice, the installation the owner signs in with, because a device the owner has
  // used is treated differently below.
  const std::string strangersDevice = "abcdefab-2222-4333-8444-555555555555";
  std::vector<long> answers;
  for (int i = 0; i < 7; ++i)
    answers.push_back(loginFrom(server.app(), stranger,
                                loginBody(office.managerPhone, "guess-" + std::to_string(i), strangersDevice))
                          .status);
  // Five guesses are checked and answered 401. From the sixth on, this address is refused for this
  // phone without regard to the password.
  EXPECT_EQ(answers, (std::vector<long>{401, 401, 401, 401, 401, 429, 429}));
  // The guesser stays limited, even with the right password; the owner at her own address is not.
  EXPECT_EQ(loginFrom(server.app(), stranger, loginBody(office.managerPhone, office.managerPassword)).status,
            429);
  // This success also makes kDevice a device the owner has used. The last check of the test relies
  // on it, so it must come before the spread guesses.
  EXPECT_EQ(loginFrom(server.app(), owner, loginBody(office.managerPhone, office.managerPassword)).status,
            200);

  // Guessing spread over many addresses meets the phone's own limit, except on a device the owner used.
  for (int a = 0; a < 5; ++a)
    for (int i = 0; i < 5; ++i)
      loginFrom(server.app(), "192.0.2." + std::to_string(a),
                loginBody(office.managerPhone, "spread-guess", strangersDevice));
  // An address not seen before and the right password, but a device the owner never used: the
  // limit on the phone applies.
  auto fresh = loginFrom(server.app(), "192.0.2.200",
                         loginBody(office.managerPhone, office.managerPassword, strangersDevice));
  EXPECT_EQ(fresh.status, 429) << fresh.text;
  // Again a new address, but now with the owner's device, so the right password is let in while
  // the phone is under its limit.
  EXPECT_EQ(
      loginFrom(server.app(), "192.0.2.201", loginBody(office.managerPhone, office.managerPassword)).status,
      200);
}

// Each phone is tried once, so no limit on a single phone comes into play and the refusals come
// from the address alone.
TEST_F(ServerTest, OneAddressCannotSprayManyPhones) {
  server.createOffice();
  int refused = 0;
  for (int i = 0; i < 25; ++i) {
    // Eight fixed characters, two digits and the closing zero take 11 of the 16 bytes; i = 7 gives
    // "0966600007".
    char phone[16];
    std::snprintf(phone, sizeof phone, "09666000%02d", i);
    // The comparison adds 1 for each 429 and 0 for anything else.
    refused += loginFrom(server.app(), "203.0.113.9", loginBody(phone, "whatever-pass")).status == 429;
  }
  // Of 25 tries the first 20 are answered as ordinary failures, and the last five meet the limit
  // of the address.
  EXPECT_EQ(refused, 5);
}

// Each way the office ends a session, and what the session's access token answers afterwards.
TEST_F(ServerTest, SessionsEndWhenTheOfficeSaysSo) {
  auto office = server.createOffice();
  const std::string managerToken = server.manager(office).accessToken;
  struct Staff {
    std::string phone, id;
    TestServer::Session session;
  };
  // Returns nothing, which ASSERT requires. A failed ASSERT leaves just this lambda, and the test
  // itself goes on.
  auto manager = [&](const std::string& method, const std::string& path, const json& body = nullptr) {
    auto r = server.call(method, "/api/v1" + path, body, managerToken);
    ASSERT_LT(r.status, 300) << r.text;
  };
  // Takes the first device listed for the user, which is enough because each case creates a new
  // user who signs in on one device. Without a match the id is empty.
  auto deviceOf = [&](const std::string& userId) {
    for (const auto& d : server.call("GET", "/api/v1/devices", nullptr, managerToken).body)
      if (d["userId"] == userId) return d["id"].get<std::string>();
    return std::string{};
  };
  // Each entry is a label for the failure trace and the action that should end the session. The
  // action gets the staff member, so it can use the id, the phone or the tokens.
  const std::pair<const char*, std::function<void(const Staff&)>> cases[] = {
      {"suspended",
       [&](const Staff& s) {
         manager("PATCH", "/users/" + s.id, {{"isActive", false}});
       }},
      {"password reset",
       [&](const Staff& s) {
         manager("POST", "/users/" + s.id + "/reset-password", {{"password", "fresh-pass-1"}});
       }},
      {"signed out",
       [&](const Staff& s) {
         EXPECT_EQ(
             server.call("POST", "/api/v1/auth/logout", {{"refreshToken", s.session.refreshToken}}).status,
             204);
       }},
      {"signed in again on the device",
       [&](const Staff& s) { server.login(s.phone, "reception-pass", kOtherDevice); }},
      // Last: the installation stays barred in this office.
      {"device revoked", [&](const Staff& s) { manager("POST", "/devices/" + deviceOf(s.id) + "/revoke"); }},
  };
  for (const auto& [name, end] : cases) {
    SCOPED_TRACE(name);
    // A new user for each case, so an earlier suspension or reset has no effect here. The office
    // and the installation are shared by all cases.
    Staff staff{server.nextPhone(), {}, {}};
    staff.id = server.addUser(office.tenantId, "reception", staff.phone, "reception-pass");
    staff.session = server.login(staff.phone, "reception-pass", kOtherDevice);
    const std::string token = staff.session.accessToken;
    // An empty list of changes lets the push route be tried without writing any records.
    const json push{{"deviceId", kOtherDevice}, {"changes", json::array()}};
    // The token has to work before the action. Otherwise the 401 afterwards would prove nothing.
    ASSERT_EQ(server.call("POST", "/api/v1/sync/push", push, token).status, 200);
    end(staff);
    // The same request as before, now refused. The checks below cover an ordinary read and the
    // refresh token, so no way back into the session is left.
    EXPECT_EQ(server.call("POST", "/api/v1/sync/push", push, token).status, 401);
    EXPECT_EQ(server.call("GET", "/api/v1/auth/me", nullptr, token).status, 401);
    EXPECT_EQ(
        server.call("POST", "/api/v1/auth/refresh", {{"refreshToken", staff.session.refreshToken}}).status,
        401);
  }
}

// A used refresh token coming back means that two parties hold the chain, and the server cannot
// tell which is the rightful one. It therefore ends the newer tokens as well, and the user has to
// sign in again.
TEST_F(ServerTest, AReusedRefreshTokenEndsTheDevicesWholeChain) {
  auto office = server.createOffice();
  auto session = server.manager(office);
  auto next = server.call("POST", "/api/v1/auth/refresh", {{"refreshToken", session.refreshToken}});
  ASSERT_EQ(next.status, 200) << next.text;
  // The first token shows up again: someone kept a copy. Nothing of the chain answers any more.
  EXPECT_EQ(server.call("POST", "/api/v1/auth/refresh", {{"refreshToken", session.refreshToken}}).status,
            401);
  // This token was never used and would have been good, had the old one not been shown again.
  EXPECT_EQ(server.call("POST", "/api/v1/auth/refresh", {{"refreshToken", next.body["refreshToken"]}}).status,
            401);
  EXPECT_EQ(server.call("GET", "/api/v1/auth/me", nullptr, next.body["accessToken"]).status, 401);
  // Signing in again starts a new chain.
  EXPECT_EQ(server.call("GET", "/api/v1/auth/me", nullptr, server.manager(office).accessToken).status, 200);
}

// The bar lies on the installation within one office, not on the user whose device record was
// revoked.
TEST_F(ServerTest, ARevokedInstallationSignsInForNobodyOfItsOffice) {
  auto office = server.createOffice();
  auto managerToken = server.manager(office).accessToken;
  const std::string phone = server.nextPhone();
  const std::string userId = server.addUser(office.tenantId, "reception", phone, "reception-pass");
  // The session is not needed; the sign-in is there to register the installation for this user.
  server.login(phone, "reception-pass", kOtherDevice);
  std::string device;
  for (const auto& d : server.call("GET", "/api/v1/devices", nullptr, managerToken).body)
    if (d["userId"] == userId) device = d["id"];
  ASSERT_EQ(server.call("POST", "/api/v1/devices/" + device + "/revoke", nullptr, managerToken).status, 204);

  // The second pair is the manager, who is refused too, although the revoked record is the
  // receptionist's. The password is made a std::string so that both pairs have the same type,
  // which the braced list needs.
  for (const auto& [who, password] : {std::pair{phone, std::string{"reception-pass"}},
                                      std::pair{office.managerPhone, office.managerPassword}}) {
    auto again = server.call("POST", "/api/v1/auth/login", loginBody(who, password, kOtherDevice));
    EXPECT_EQ(again.status, 403) << who;
    EXPECT_EQ(again.body["code"], "DEVICE_REVOKED");
  }
  // Another office's staff on that installation are not concerned.
  auto other = server.createOffice("مكتب آخر");
  EXPECT_EQ(server
                .call("POST", "/api/v1/auth/login",
                      loginBody(other.managerPhone, other.managerPassword, kOtherDevice))
                .status,
            200);
}

// The client could ignore the mustChangePassword flag, so the server itself holds back the other
// routes until the password has been changed.
TEST_F(ServerTest, AForcedPasswordChangeIsEnforcedByTheServer) {
  auto office = server.createOffice();
  const std::string phone = server.nextPhone();
  // The last argument sets the flag that a password given by the manager would set.
  server.addUser(office.tenantId, "reception", phone, "temporary-1", true);
  auto staff = server.login(phone, "temporary-1");
  auto refused = server.call("GET", "/api/v1/travelers", nullptr, staff.accessToken);
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.body["code"], "PASSWORD_CHANGE_REQUIRED");
  // Reading one's own record stays open, so a client can still learn why it is being refused. The
  // password route has to stay open too, or the user could never get out of this state.
  EXPECT_EQ(server.call("GET", "/api/v1/auth/me", nullptr, staff.accessToken).status, 200);
  ASSERT_EQ(
      server
          .call("POST", "/api/v1/auth/password",
                {{"currentPassword", "temporary-1"}, {"newPassword", "my-own-secret"}}, staff.accessToken)
          .status,
      204);
  // The same access token as in the refused request: the change lifts the bar at once and does not
  // end the session that made it.
  EXPECT_EQ(server.call("GET", "/api/v1/travelers", nullptr, staff.accessToken).status, 200);
}

}  // namespace
}  // namespace tarvo::test
