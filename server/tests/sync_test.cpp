// Push and pull of the sync feed, and the office boundary around it.
#include <map>
#include <set>

#include "records.hpp"
#include "support.hpp"
#include "util/util.hpp"

namespace tarvo::test {
namespace {

// The same id that TestServer::login sends by default, so pushes name the device the token was
// obtained for.
const std::string kDevice = "11111111-2222-4333-8444-555555555555";

// The timestamp is fixed by default, so changes built without one all carry the same client time
// and tests stay repeatable.
json change(const std::string& entity, const std::string& id, const std::string& op, json data,
            const std::string& ts = "2026-05-01T10:00:00.000Z") {
  return {{"entity", entity}, {"id", id}, {"op", op}, {"data", std::move(data)}, {"clientTs", ts}};
}

// Tests count versions from base, the feed's position once the office is set up. Expected values
// such as base + 2 therefore hold however many built-in rows a new office starts with.
struct Sync : ServerTest {
  void SetUp() override {
    office = server.createOffice();
    token = server.manager(office).accessToken;
    // A new office already holds its built-in types in the feed.
    base = server.call("GET", "/api/v1/sync/status", nullptr, token).body["latestVersion"];
  }
  Reply push(const json& changes, const std::string& as = {}) {
    // A braced single change arrives here as the change itself.
    const json list = changes.is_object() ? json::array({changes}) : changes;
    return server.call("POST", "/api/v1/sync/push", {{"deviceId", kDevice}, {"changes", list}},
                       as.empty() ? token : as);
  }
  Reply pull(const std::string& query, const std::string& as = {}) {
    return server.call("GET", "/api/v1/sync/pull" + query, nullptr, as.empty() ? token : as);
  }
  // Every change after `since`, page by page, as the client would apply them.
  std::map<std::string, json> pullAll(std::int64_t since = 0, const std::string& as = {}) {
    std::map<std::string, json> rows;
    for (;;) {
      auto page = pull("?since=" + std::to_string(since) + "&deviceId=" + kDevice, as);
      EXPECT_EQ(page.status, 200) << page.text;
      for (const auto& c : page.body["changes"]) rows[c["id"]] = c;
      if (!page.body["hasMore"].get<bool>()) break;
      // The page's version becomes the next since. If it didn't grow while hasMore is true, the
      // loop would request the same page again without end.
      EXPECT_GT(page.body["version"].get<std::int64_t>(), since);
      since = page.body["version"];
    }
    return rows;
  }
  TestServer::Office office;
  std::string token;
  std::int64_t base = 0;
};

TEST_F(Sync, PushedRowsComeBackMergedFieldByField) {
  const std::string id = util::newUuid();
  json supplier = soundRecord("suppliers", id);
  // The version and tenantId sent here must be ignored: the row is later expected under the
  // office's own id and at base + 2.
  supplier.update({{"name", "أحمد"}, {"version", 99}, {"tenantId", "someone-else"}});
  auto first = push({change("suppliers", id, "upsert", supplier)});
  ASSERT_EQ(first.status, 200) << first.text;
  EXPECT_EQ(first.body["accepted"], json({id}));
  // The second push carries only the phone. The name from the first must survive, which shows that
  // fields are merged and the row isn't replaced.
  EXPECT_EQ(push({change("suppliers", id, "upsert", {{"id", id}, {"phone", "0944111111"}})})
                .body["accepted"]
                .size(),
            1u);

  auto rows = pullAll(base);
  ASSERT_EQ(rows.size(), 1u);
  const json& data = rows[id]["data"];
  EXPECT_EQ(rows[id]["op"], "upsert");
  EXPECT_EQ(data["name"], "أحمد");
  EXPECT_EQ(data["phone"], "0944111111");
  EXPECT_EQ(data["tenantId"], office.tenantId);
  // Two accepted pushes took base + 1 and base + 2. The feed shows the row once, at its newest
  // version.
  EXPECT_EQ(data["version"], base + 2);

  // A soft delete without deletedAt takes the change time.
  push({change("suppliers", id, "delete", {{"id", id}}, "2026-05-02T08:00:00.000Z")});
  // Pulling from base + 2 returns only what the delete wrote. The row comes back with its name,
  // since a soft delete marks it and keeps its data.
  auto deleted = pullAll(base + 2);
  EXPECT_EQ(deleted[id]["op"], "delete");
  EXPECT_EQ(deleted[id]["data"]["deletedAt"], "2026-05-02T08:00:00.000Z");
  EXPECT_EQ(deleted[id]["data"]["name"], "أحمد");
}

TEST_F(Sync, PushingTheSameRequestTwiceGivesTheSameState) {
  json changes = json::array();
  for (int i = 0; i < 3; ++i) {
    const std::string id = util::newUuid();
    changes.push_back(change("suppliers", id, "upsert", soundRecord("suppliers", id, i)));
  }
  push(changes);
  auto before = pullAll(base);
  // The repeat is accepted in full but writes nothing. Were the rows written again, the latest
  // version would be base + 6 instead of base + 3.
  auto again = push(changes);
  EXPECT_EQ(again.body["accepted"].size(), 3u);
  EXPECT_EQ(pullAll(base), before);
  EXPECT_EQ(server.call("GET", "/api/v1/sync/status", nullptr, token).body["latestVersion"], base + 3);
}

// A push checks and writes its records together: each change sees the names the changes before it took or
// freed, and every record of a large push reaches the feed under its own version.
TEST_F(Sync, AChangeSeesTheNamesTheChangesBeforeItTookOrFreed) {
  auto named = [](const std::string& id, const std::string& name) {
    json record = soundRecord("suppliers", id);
    record["name"] = name;
    return record;
  };
  const std::string amal = util::newUuid();
  ASSERT_EQ(push(change("suppliers", amal, "upsert", named(amal, "شركة الأمل"))).body["accepted"].size(), 1u);

  json changes = json::array();
  // These 300 rows come before the name changes in the same push, so the checks below also cover a
  // large batch.
  for (int i = 0; i < 300; ++i) {
    const std::string id = util::newUuid();
    changes.push_back(change("suppliers", id, "upsert", soundRecord("suppliers", id, i + 1)));
  }
  const std::string twin = util::newUuid(), heir = util::newUuid(), late = util::newUuid(),
                    last = util::newUuid();
  // The order matters. amal holds the first name, so twin is refused. Once amal takes "فندق
  // النور", heir can have the old name, while late is refused because amal now holds the new one.
  // Deleting heir frees the old name again for last. Checking against only the names stored before
  // the push would get several of these wrong.
  for (const json& c : {change("suppliers", twin, "upsert", named(twin, "شركه الامل")),  // taken
                        change("suppliers", amal, "upsert", {{"name", "فندق النور"}}),   // frees it
                        change("suppliers", heir, "upsert", named(heir, "شركة الامل")),  // takes it
                        change("suppliers", late, "upsert", named(late, "فندق النور")),  // taken in this push
                        change("suppliers", heir, "delete", {{"id", heir}}),             // frees it again
                        change("suppliers", last, "upsert", named(last, "شركة الأمل"))})
    changes.push_back(c);
  auto reply = push(changes);
  ASSERT_EQ(reply.status, 200) << reply.text;
  std::set<std::string> refused;
  for (const auto& r : reply.body["rejected"]) {
    EXPECT_EQ(r["reason"], "يوجد مورد بنفس الاسم");
    refused.insert(r["id"]);
  }
  EXPECT_EQ(refused, (std::set<std::string>{twin, late}));

  auto rows = pullAll(base);
  // The 300 rows plus amal, heir and last; the deleted heir still counts, because a deletion is
  // itself delivered in the feed. The refused twin and late are absent.
  EXPECT_EQ(rows.size(), 303u);
  EXPECT_EQ(rows[amal]["data"]["name"], "فندق النور");
  EXPECT_EQ(rows[heir]["op"], "delete");
  EXPECT_EQ(rows[last]["data"]["name"], "شركة الأمل");
  std::set<std::int64_t> versions;
  // A set drops duplicates, so if any two rows shared a version it would be smaller than the row
  // count.
  for (const auto& [id, row] : rows) versions.insert(row["data"]["version"].get<std::int64_t>());
  EXPECT_EQ(versions.size(), rows.size());
}

TEST_F(Sync, EveryChangeIsAcceptedOrRejectedWithAReason) {
  const std::string good = util::newUuid(), bad = util::newUuid();
  // One valid change followed by eight bad ones: missing fields, an unknown entity, an unknown op,
  // a nested value, a column name with a dash, a data id that differs from the change's id, an
  // unreadable time and an id that isn't a UUID. Each must be rejected by itself, with the push
  // still answering 200 and the valid row stored.
  json changes = {
      change("suppliers", good, "upsert", soundRecord("suppliers", good)),
      change("vouchers", util::newUuid(), "upsert", {{"amount", 5}}),
      change("no_such_table", util::newUuid(), "upsert", json::object()),
      change("suppliers", util::newUuid(), "merge", json::object()),
      change("suppliers", bad, "upsert", {{"details", {{"a", 1}}}}),
      change("suppliers", util::newUuid(), "upsert", {{"bad-name", 1}}),
      change("suppliers", util::newUuid(), "upsert", {{"id", util::newUuid()}}),
      change("suppliers", util::newUuid(), "upsert", json::object(), "yesterday"),
      change("suppliers", "not-a-uuid", "upsert", json::object()),
  };
  auto r = push(changes);
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(r.body["accepted"], json({good}));
  ASSERT_EQ(r.body["rejected"].size(), changes.size() - 1);
  for (const auto& rej : r.body["rejected"]) EXPECT_FALSE(rej["reason"].get<std::string>().empty());
  EXPECT_EQ(pullAll(base).size(), 1u);

  // Too many changes fail the request as a whole with 422, unlike a bad change, which is listed
  // under rejected.
  json tooMany = json::array();
  for (int i = 0; i < 1001; ++i)
    tooMany.push_back(change("suppliers", util::newUuid(), "upsert", json::object()));
  EXPECT_EQ(push(tooMany).status, 422);
}

TEST_F(Sync, OfficesNeverSeeOrTouchEachOthersRows) {
  auto other = server.createOffice("مكتب منافس");
  const std::string otherToken = server.manager(other).accessToken;
  // Every kind a device pushes: the second office pushes, changes and deletes ids the first one holds.
  std::map<std::string, json> ours;
  int n = 0;
  for (const auto& kind : pushedKinds()) {
    const std::string id = util::newUuid();
    auto reply = push({change(kind, id, "upsert", soundRecord(kind, id, ++n))});
    ASSERT_EQ(reply.body["accepted"].size(), 1u) << reply.text;
    ours[id] = kind;
  }
  const auto before = pullAll(0);
  // The second office's feed isn't empty: it holds the built-in types it was created with, so the
  // loop below has rows to check.
  auto theirs = pullAll(0, otherToken);
  for (const auto& [rowId, c] : theirs) {
    EXPECT_FALSE(ours.contains(rowId));
    EXPECT_EQ(c["data"]["tenantId"], other.tenantId);
  }
  // The replies are left unchecked on purpose of the test's scope: whatever the server answers,
  // the first office's feed must stay identical, versions included, since whole changes are
  // compared.
  for (const auto& [id, kind] : ours) {
    push({change(kind, id, "upsert", soundRecord(kind, id, ++n))}, otherToken);
    push({change(kind, id, "delete", {{"id", id}})}, otherToken);
  }
  EXPECT_EQ(pullAll(0), before);
}

TEST_F(Sync, PullPagesAdvanceAndSinceIsChecked) {
  json changes = json::array();
  for (int i = 0; i < 1000; ++i) {
    const std::string id = util::newUuid();
    changes.push_back(change("suppliers", id, "upsert", soundRecord("suppliers", id, i)));
    // Sends the suppliers in two pushes of 500. As 1000 is a multiple of 500, the list is empty
    // again when the documents are added below.
    if (changes.size() == 500) {
      ASSERT_EQ(push(changes).body["accepted"].size(), 500u);
      changes.clear();
    }
  }
  for (int i = 0; i < 200; ++i) {
    const std::string id = util::newUuid();
    changes.push_back(change("documents", id, "upsert", soundRecord("documents", id, i)));
  }
  ASSERT_EQ(push(changes).body["accepted"].size(), 200u);

  EXPECT_EQ(pull("").text, pull("?since=0").text);  // since absent counts as 0
  // A page holds 500 changes, so the 1200 rows arrive as 500, 500 and 200. The first page's
  // version is that of its last change, base + 500.
  auto first = pull("?since=" + std::to_string(base));
  EXPECT_EQ(first.body["changes"].size(), 500u);
  EXPECT_EQ(first.body["hasMore"], true);
  EXPECT_EQ(first.body["version"], base + 500);
  std::int64_t last = base;
  for (const auto& c : first.body["changes"]) {
    // Versions must rise strictly within a page: the client continues from the page's version, so
    // a row out of order could be skipped for good.
    EXPECT_GT(c["data"]["version"].get<std::int64_t>(), last);
    last = c["data"]["version"];
  }
  EXPECT_EQ(pullAll(base).size(), 1200u);
  // At the end of the feed the page is empty but still returns the caller's position, so a client
  // that stores the version doesn't fall back to the start.
  auto end = pull("?since=" + std::to_string(base + 1200));
  EXPECT_EQ(end.body["changes"].size(), 0u);
  EXPECT_EQ(end.body["hasMore"], false);
  EXPECT_EQ(end.body["version"], base + 1200);

  // The last value has twenty digits and exceeds the 64-bit maximum of 9223372036854775807; it
  // must be refused, not wrapped or cut down.
  for (const char* bad : {"?since=-1", "?since=1.5", "?since=abc", "?since=99999999999999999999"})
    EXPECT_EQ(pull(bad).status, 400) << bad;

  auto status = server.call("GET", "/api/v1/sync/status", nullptr, token).body;
  EXPECT_EQ(status["latestVersion"], base + 1200);
  EXPECT_EQ(status["lastPulledVersion"], base + 1200);
  EXPECT_TRUE(status["lastPushAt"].is_string());
}

TEST_F(Sync, PushNeedsThePermissionOfEachKindOfChange) {
  const std::string phone = server.nextPhone();
  server.addUser(office.tenantId, "accountant", phone, "accountant-pass");
  const std::string accountant = server.login(phone, "accountant-pass").accessToken;
  const std::string traveler = util::newUuid(), supplier = util::newUuid();
  // Permission is checked per change, not per push: an accountant may write suppliers but not
  // travelers, so one request yields one accepted and one rejected row.
  auto r = push({change("travelers", traveler, "upsert", soundRecord("travelers", traveler)),
                 change("suppliers", supplier, "upsert", soundRecord("suppliers", supplier))},
                accountant);
  EXPECT_EQ(r.body["accepted"], json({supplier}));
  EXPECT_EQ(r.body["rejected"][0]["id"], traveler);
}

}  // namespace
}  // namespace tarvo::test
