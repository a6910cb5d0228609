// The traveller routes and the traveller checks of the sync push.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

#include "support.hpp"
#include "util/util.hpp"

namespace tarvo::test {
namespace {

// Compared as exact text with the 409 reply, so a change of the server's wording has to be
// repeated here.
const char* kPassportTaken = "رقم الجواز مسجّل لمسافر آخر بالمكتب";

// Builds a complete body that the create route accepts. Overrides replace values key by key, so a
// null override stays in the body as an explicit null instead of dropping the field. The default
// passport number is N01234567, so a second traveller in the same office needs its own number or
// the create route answers 409.
json traveler(json overrides = json::object()) {
  json t{{"fullName", "محمد أحمد"},   {"fatherName", "أحمد"},
         {"motherName", "فاطمة"},     {"mobile", "0944123456"},
         {"address", "دمشق"},         {"birthDate", "1990-05-01"},
         {"passportNo", "N01234567"}, {"passportExpiry", "2099-01-01"}};
  t.update(overrides);
  return t;
}

// Each test gets two new offices and a manager's token for the first one. The exact totals the
// tests expect count on the office starting without travellers.
struct TravelersTest : ServerTest {
  void SetUp() override {
    office = server.createOffice();
    other = server.createOffice("مكتب آخر");
    token = server.manager(office).accessToken;
  }

  // An empty `as` falls back to the first office's manager, so this helper cannot send a request
  // without a token. Checks for other roles or offices pass their own token.
  Reply call(const std::string& method, const std::string& path, const json& body = nullptr,
             const std::string& as = {}) {
    return server.call(method, "/api/v1" + path, body, as.empty() ? token : as);
  }

  // A member of the office with a built-in role ("reception", "accountant").
  std::string staff(const std::string& role) {
    const std::string phone = server.nextPhone();
    server.addUser(office.tenantId, role, phone, "staff-pass-1");
    return server.login(phone, "staff-pass-1").accessToken;
  }

  // The status check does not stop the test, so after a failure the returned body is the error
  // reply and later checks on its fields fail too.
  json create(json overrides = json::object()) {
    auto reply = call("POST", "/travelers", traveler(std::move(overrides)));
    EXPECT_EQ(reply.status, 201) << reply.text;
    return reply.body;
  }

  // Each push carries a fresh device id, so two pushes in one test look like two devices. The
  // reply is 200 even when single changes are refused, which is why callers must look at
  // "accepted" and "rejected".
  json push(const json& changes) {
    auto reply = call("POST", "/sync/push", {{"deviceId", util::newUuid()}, {"changes", changes}});
    EXPECT_EQ(reply.status, 200) << reply.text;
    return reply.body;
  }

  TestServer::Office office, other;
  std::string token;
};

// The id goes into both the envelope and the data. `data` is a copy, so the caller's object stays
// as it was. The client time is the same for each change built here.
json change(const std::string& id, json data, const std::string& op = "upsert") {
  data["id"] = id;
  return {{"entity", "travelers"},
          {"id", id},
          {"op", op},
          {"data", data},
          {"clientTs", "2026-01-01T10:00:00.000Z"}};
}

// Keeps the order of the page, so comparing the result with a list checks order as well as
// content.
std::vector<std::string> names(const json& page) {
  std::vector<std::string> out;
  for (const auto& t : page["items"]) out.push_back(t["fullName"]);
  return out;
}

TEST_F(TravelersTest, CreatesNormalisedRecordsAndReadsThemBack) {
  // One request covers several clean-ups: runs of spaces collapse, the passport number is put in
  // capitals and blank notes become null. Nationality is not sent at all, so SYR is the server's
  // default.
  json created = create({{"fullName", "  سامر    خليل "}, {"passportNo", "ab123456"}, {"notes", " "}});
  EXPECT_EQ(created["fullName"], "سامر خليل");
  EXPECT_EQ(created["passportNo"], "AB123456");
  EXPECT_EQ(created["nationality"], "SYR");
  EXPECT_TRUE(created["notes"].is_null());
  EXPECT_TRUE(created["duplicateOf"].is_null());
  EXPECT_GT(created["version"].get<int>(), 0);
  auto one = call("GET", "/travelers/" + created["id"].get<std::string>());
  EXPECT_EQ(one.status, 200);
  EXPECT_EQ(one.body["passportNo"], "AB123456");
  // A malformed id is answered like an unknown one, not as invalid input.
  EXPECT_EQ(call("GET", "/travelers/not-a-uuid").status, 404);
}

TEST_F(TravelersTest, RefusesInvalidInputWithTheSharedMessages) {
  // Two fields are wrong at once, so the reply has to report both instead of stopping at the
  // first.
  auto reply = call("POST", "/travelers", traveler({{"fullName", "محمد"}, {"mobile", "+9631234567890"}}));
  EXPECT_EQ(reply.status, 422);
  // Keyed by path, so the checks do not depend on the order of the details.
  std::map<std::string, std::string> details;
  for (const auto& d : reply.body["details"]) details[d["path"]] = d["message"];
  EXPECT_EQ(details["fullName"], "الاسم الكامل كلمتين على الأقل");
  EXPECT_EQ(details["mobile"], "رقم الموبايل غير صحيح");
  EXPECT_EQ(
      call("POST", "/travelers", traveler({{"passportExpiry", "2001-01-01"}})).body["details"][0]["message"],
      "الجواز منتهي");
}

TEST_F(TravelersTest, SearchesLikeTheDeviceAndPages) {
  create({{"fullName", "فاطمة محمد"}, {"passportNo", "P0000001"}});
  create({{"fullName", "محمد فاطمة"}, {"passportNo", "P0000002"}});
  create({{"fullName", "أحمد سعيد"}, {"passportNo", "P0000003"}, {"mobile", "0933111222"}});
  // All three travellers have أحمد as fatherName from traveler(), yet only the one with it in
  // fullName may come back.
  EXPECT_EQ(names(call("GET", "/travelers?q=%D8%A7%D8%AD%D9%85%D8%AF").body),
            std::vector<std::string>{"أحمد سعيد"});
  auto both =
      call("GET", "/travelers?q=" + std::string{"%D9%81%D8%A7%D8%B7%D9%85%D9%87+%D9%85%D8%AD%D9%85%D8%AF"});
  // The first two names hold the same two words in opposite order and both match, so word order in
  // the query does not matter.
  EXPECT_EQ(both.body["total"], 2);
  // The stored number is P0000003, so the passport search ignores case. The next query matches the
  // start of a mobile number; the other two travellers have 0944 numbers.
  EXPECT_EQ(call("GET", "/travelers?q=p0000003").body["total"], 1);
  EXPECT_EQ(call("GET", "/travelers?q=0933").body["total"], 1);
  auto second = call("GET", "/travelers?page=2&pageSize=2");
  // The total counts all matches, not the page: with 3 travellers at 2 per page, page 2 holds 3 -
  // 2 = 1. A page size that is too large is refused with 422, not reduced.
  EXPECT_EQ(second.body["total"], 3);
  EXPECT_EQ(second.body["page"], 2);
  EXPECT_EQ(second.body["items"].size(), 1u);
  EXPECT_EQ(call("GET", "/travelers?pageSize=500").status, 422);
}

// Percent-encodes each byte that is not an ASCII letter or digit, so an Arabic letter, two bytes
// in UTF-8, becomes two %XX groups.
std::string encoded(const std::string& text) {
  std::string out;
  // The unsigned type matters: a negative char would be undefined for isalnum and would print more
  // than two hex digits.
  for (unsigned char c : text) {
    // Exactly room for the percent sign, two digits and the terminating null.
    char hex[4];
    std::snprintf(hex, sizeof hex, "%%%02X", c);
    out += std::isalnum(c) ? std::string(1, static_cast<char>(c)) : std::string{hex};
  }
  return out;
}

// The word index must follow edits, deletes and offices, and read search characters literally.
TEST_F(TravelersTest, SearchFollowsEditsAndReadsItsCharactersLiterally) {
  json samer = create({{"fullName", "سامر خليل"}, {"passportNo", "P0000011"}});
  create({{"fullName", "علي حسن"}, {"passportNo", "P0000012"}});
  // Same first name in the other office; if the search crossed offices, the first total below
  // would be 2.
  server.call("POST", "/api/v1/travelers", traveler({{"fullName", "سامر نديم"}}),
              server.manager(other).accessToken);
  auto total = [&](const std::string& q) { return call("GET", "/travelers?q=" + encoded(q)).body["total"]; };
  EXPECT_EQ(total("سامر"), 1);
  EXPECT_EQ(total("عل"), 1);  // shorter than the index's pieces
  // Starts inside one word and ends inside the next, so the match is on any part of the name,
  // spaces included.
  EXPECT_EQ(total("امر خلي"), 1);
  // The edit must both remove the old name from the index and add the new one, hence the two
  // totals after it.
  call("PATCH", "/travelers/" + samer["id"].get<std::string>(), {{"fullName", "سامي خليل"}});
  EXPECT_EQ(total("سامر"), 0);
  EXPECT_EQ(total("سامي"), 1);
  // As SQL wildcards, "%" would match every name and "سا_ي" would match سامي. No stored name
  // contains these characters, so each query must find nothing.
  for (const char* literal : {"%", "_", "%%%", "\\", "\"", "سا_ي"}) EXPECT_EQ(total(literal), 0) << literal;
  call("DELETE", "/travelers/" + samer["id"].get<std::string>());
  EXPECT_EQ(total("سامي"), 0);
}

TEST_F(TravelersTest, KeepsPassportNumbersUniqueAmongLiveTravellers) {
  json first = create();
  // The number differs from the first only in case, so it must be normalised before the uniqueness
  // check.
  auto taken = call("POST", "/travelers", traveler({{"passportNo", "n01234567"}}));
  EXPECT_EQ(taken.status, 409);
  EXPECT_EQ(taken.body["message"], kPassportTaken);
  json second = create({{"passportNo", "X1234567"}});
  const std::string secondPath = "/travelers/" + second["id"].get<std::string>();
  EXPECT_EQ(call("PATCH", secondPath, {{"passportNo", "N01234567"}}).status, 409);
  // The same PATCH is refused before this delete and accepted after it: a deleted traveller no
  // longer holds its number.
  EXPECT_EQ(call("DELETE", "/travelers/" + first["id"].get<std::string>()).status, 204);
  EXPECT_EQ(call("PATCH", secondPath, {{"passportNo", "N01234567"}}).status, 200);
}

TEST_F(TravelersTest, PatchesOnlyWhatChangedAndDeletesSoftly) {
  json created = create({{"notes", "قديم"}});
  const std::string path = "/travelers/" + created["id"].get<std::string>();
  // After clean-up the name equals the stored one, and nationalId was already null, so nothing
  // changes. Version and updatedAt must then stay as they were.
  auto same = call("PATCH", path, {{"fullName", "محمد  أحمد"}, {"nationalId", nullptr}});
  EXPECT_EQ(same.body["version"], created["version"]);
  EXPECT_EQ(same.body["updatedAt"], created["updatedAt"]);
  // An empty string clears the notes to null, and a real change raises the version.
  auto edited = call("PATCH", path, {{"mobile", "0999888777"}, {"notes", ""}});
  EXPECT_EQ(edited.body["mobile"], "0999888777");
  EXPECT_TRUE(edited.body["notes"].is_null());
  EXPECT_GT(edited.body["version"].get<int>(), created["version"].get<int>());
  EXPECT_EQ(call("DELETE", path).status, 204);
  EXPECT_EQ(call("GET", path).status, 404);
  EXPECT_EQ(call("PATCH", path, {{"mobile", "0999888777"}}).status, 404);
  EXPECT_EQ(call("GET", "/travelers").body["total"], 0);
}

TEST_F(TravelersTest, ChecksPermissionsAndKeepsOfficesApart) {
  json created = create();
  const std::string path = "/travelers/" + created["id"].get<std::string>();
  const std::string viewer = staff("accountant");
  EXPECT_EQ(call("GET", path, nullptr, viewer).status, 200);
  // Uses a free passport number, so the refusal can only come from the role and not from a
  // conflict.
  EXPECT_EQ(call("POST", "/travelers", traveler({{"passportNo", "Y1234567"}}), viewer).status, 403);
  EXPECT_EQ(call("DELETE", path, nullptr, viewer).status, 403);
  const std::string outsider = server.manager(other).accessToken;
  // Another office's traveller is answered with 404, just like an id that does not exist.
  EXPECT_EQ(call("GET", path, nullptr, outsider).status, 404);
  EXPECT_EQ(call("DELETE", path, nullptr, outsider).status, 404);
  EXPECT_EQ(call("GET", "/travelers", nullptr, outsider).body["total"], 0);
  // The same passport number in another office is no conflict.
  EXPECT_EQ(call("POST", "/travelers", traveler(), outsider).status, 201);
}

TEST_F(TravelersTest, MarksTheLaterOfTwoOfflineRecordsAsDuplicateAndMerges) {
  const std::string first = util::newUuid(), second = util::newUuid();
  json reply =
      push(json::array({change(first, traveler({{"nationalId", nullptr}, {"notes", "من الجهاز الأول"}}))}));
  EXPECT_EQ(reply["accepted"], json::array({first}));
  // Both records carry N01234567. The create route would answer 409, but a push accepts the second
  // and marks it as a duplicate of the first.
  reply = push(json::array({change(second, traveler({{"fullName", "محمد أحمد علي"},
                                                     {"nationalId", "12345678"},
                                                     {"notes", "من الجهاز الثاني"}}))}));
  EXPECT_EQ(reply["accepted"], json::array({second}));

  auto duplicates = call("GET", "/travelers/duplicates").body;
  // Must stop the test here, since the next lines index the first element.
  ASSERT_EQ(duplicates.size(), 1u);
  EXPECT_EQ(duplicates[0]["id"], second);
  EXPECT_EQ(duplicates[0]["duplicateOf"], first);
  bool pulledMark = false;
  const json pulled = call("GET", "/sync/pull?since=0").body;
  // The mark also has to reach the devices, so it is looked for in the pulled changes and not just
  // in the duplicates list.
  for (const auto& c : pulled["changes"])
    if (c["id"] == second) pulledMark = c["data"]["duplicateOf"] == first;
  EXPECT_TRUE(pulledMark);

  // Merging into itself and merging without the right are both refused and must leave the two
  // records as they are, or the real merge below would fail.
  EXPECT_EQ(call("POST", "/travelers/" + second + "/merge", {{"intoId", second}}).status, 400);
  EXPECT_EQ(call("POST", "/travelers/" + second + "/merge", {{"intoId", first}}, staff("accountant")).status,
            403);
  auto kept = call("POST", "/travelers/" + second + "/merge", {{"intoId", first}});
  EXPECT_EQ(kept.status, 200);
  EXPECT_EQ(kept.body["id"], first);
  // The kept record's own values win: its name stays. Its empty nationalId is filled from the
  // other record, and the two notes are joined with a line break.
  EXPECT_EQ(kept.body["fullName"], "محمد أحمد");
  EXPECT_EQ(kept.body["nationalId"], "12345678");
  EXPECT_EQ(kept.body["notes"], "من الجهاز الأول\nمن الجهاز الثاني");
  EXPECT_EQ(call("GET", "/travelers/" + second).status, 404);
  EXPECT_EQ(call("GET", "/travelers/duplicates").body.size(), 0u);
  EXPECT_EQ(call("GET", "/travelers?q=N01234567").body["total"], 1);
  EXPECT_EQ(call("GET", "/travelers?q=").status, 200);

  // Read straight from the database; only the presence of a "merge" entry is checked, not its
  // place among the others.
  auto actions = store::read(server.db(), [&](store::Connection& c) {
    return c.query(
        "SELECT action FROM audit_log WHERE entity = 'travelers' AND tenant_id = ?1 ORDER BY created_at",
        {office.tenantId});
  });
  std::vector<std::string> logged;
  for (const auto& row : actions.rows) logged.push_back(row.text(0));
  EXPECT_NE(std::find(logged.begin(), logged.end(), "merge"), logged.end());
}

TEST_F(TravelersTest, ValidatesPushedTravellers) {
  const std::string id = util::newUuid();
  json reply = push(json::array({change(id, traveler({{"mobile", "123"}}))}));
  ASSERT_EQ(reply["rejected"].size(), 1u);
  EXPECT_EQ(reply["rejected"][0]["reason"], "رقم الموبايل غير صحيح");

  // An edit of a traveller whose passport has since expired goes through; its own fields are still checked.
  reply = push(
      json::array({change(id, traveler({{"passportExpiry", "2001-01-01"}, {"passportNo", "ab123456"}}))}));
  // The create route refuses this same expiry date, while a push accepts it.
  EXPECT_EQ(reply["accepted"], json::array({id}));
  reply =
      push(json::array({change(id, {{"mobile", "0999888777"}, {"updatedAt", "2026-01-02T00:00:00.000Z"}})}));
  EXPECT_EQ(reply["accepted"], json::array({id}));
  reply = push(json::array({change(id, {{"fullName", "واحد"}})}));
  EXPECT_EQ(reply["rejected"][0]["reason"], "الاسم الكامل كلمتين على الأقل");
  // Read after the refused one-word name, so it also shows that the earlier accepted edit still
  // stands.
  auto stored = call("GET", "/travelers/" + id).body;
  EXPECT_EQ(stored["passportNo"], "AB123456");
  EXPECT_EQ(stored["mobile"], "0999888777");

  reply = push(json::array({change(id, {{"deletedAt", "2026-01-03T00:00:00.000Z"}}, "delete")}));
  EXPECT_EQ(reply["accepted"], json::array({id}));
  EXPECT_EQ(call("GET", "/travelers/" + id).status, 404);
}

}  // namespace
}  // namespace tarvo::test
