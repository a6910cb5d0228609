// Several devices push while another pulls: the puller must end with every accepted change, none skipped by a
// late commit, and versions must stay unique per office.
#include <thread>

#include "records.hpp"
#include "support.hpp"
#include "util/util.hpp"

namespace tarvo::test {
namespace {

TEST_F(ServerTest, APullerNeverSkipsAChangeThatCommitsLate) {
  auto office = server.createOffice();
  const std::string token = server.manager(office).accessToken;
  constexpr int kPushers = 4, kPushes = 15, kPerPush = 20;
  // One slot per pusher, sized before the threads start, so each thread appends to its own vector
  // and no lock is needed.
  std::vector<std::vector<std::string>> accepted(kPushers);
  std::atomic<bool> done{false};
  std::map<std::string, std::int64_t> seen;
  std::int64_t since = 0;

  // Pulls page after page until hasMore is false, moving since to the version each page reports. A
  // change that committed later under a version at or below since would not come back in a later
  // page, and its id would be missing from seen.
  auto pullOnce = [&] {
    for (;;) {
      auto page = server.call("GET", "/api/v1/sync/pull?since=" + std::to_string(since), nullptr, token);
      ASSERT_EQ(page.status, 200) << page.text;
      for (const auto& c : page.body["changes"]) seen[c["id"]] = c["data"]["version"];
      since = page.body["version"];
      if (!page.body["hasMore"].get<bool>()) break;
    }
  };
  std::thread puller([&] {
    while (!done) pullOnce();
  });
  std::vector<std::thread> pushers;
  for (int p = 0; p < kPushers; ++p) {
    pushers.emplace_back([&, p] {
      for (int i = 0; i < kPushes; ++i) {
        json changes = json::array();
        for (int k = 0; k < kPerPush; ++k) {
          const std::string id = util::newUuid();
          // The record number differs for each change: p = 1, i = 2, k = 3 gives (15 + 2) * 20 + 3
          // = 343.
          changes.push_back({{"entity", "suppliers"},
                             {"id", id},
                             {"op", "upsert"},
                             {"data", soundRecord("suppliers", id, (p * kPushes + i) * kPerPush + k)},
                             {"clientTs", "2026-01-01T00:00:00.000Z"}});
        }
        auto r =
            server.call("POST", "/api/v1/sync/push",
                        {{"deviceId", "11111111-2222-4333-8444-555555555555"}, {"changes", changes}}, token);
        ASSERT_EQ(r.status, 200) << r.text;
        EXPECT_TRUE(r.body["rejected"].empty()) << r.text;
        for (const auto& id : r.body["accepted"]) accepted[p].push_back(id);
      }
    });
  }
  for (auto& t : pushers) t.join();
  done = true;
  // The puller must have ended before the last pull runs here, since seen and since are shared
  // without a lock. That pull picks up what committed after the puller's last page.
  puller.join();
  pullOnce();

  std::set<std::int64_t> versions;
  std::size_t total = 0;
  for (const auto& ids : accepted) {
    total += ids.size();
    for (const auto& id : ids) {
      ASSERT_TRUE(seen.contains(id)) << id;
      versions.insert(seen[id]);
    }
  }
  ASSERT_EQ(total, std::size_t{kPushers * kPushes * kPerPush});
  EXPECT_EQ(versions.size(), total);  // one version per change, never shared
}

}  // namespace
}  // namespace tarvo::test
