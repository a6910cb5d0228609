// The demo office of `make run`: seeded again on every start, and its records are ones a device accepts.
#include <gtest/gtest.h>

#include <set>

#include "app/demo.hpp"
#include "entities/entity.hpp"
#include "support.hpp"

namespace tarvo::test {
namespace {

TEST_F(ServerTest, DemoOfficeSeedsAgainAndServesOnlySoundRecords) {
  app::PasswordHasher hasher{app::PasswordHasher::Strength::minimal};
  auto& files = *server.app().services().files;
  app::seedDemo(server.db(), hasher, files);
  // The first seeding's result is dropped: the login below has to work with what the second one
  // returns, with the first one's data already in the database.
  const auto again = app::seedDemo(server.db(), hasher, files);
  const auto session = server.login(again.phone, again.password);
  ASSERT_FALSE(session.accessToken.empty());

  std::int64_t since = 0;
  std::set<std::string> kinds;
  // Walks the pages from version 0 to the end, as a device with nothing stored would.
  for (bool more = true; more;) {
    auto page =
        server.call("GET", "/api/v1/sync/pull?since=" + std::to_string(since), nullptr, session.accessToken);
    ASSERT_EQ(page.status, 200) << page.text;
    for (const auto& change : page.body["changes"]) {
      const std::string kind = change["entity"];
      const auto* entity = app::entities::byName(kind);
      // Must stop the test on null, because entity is dereferenced two lines below.
      ASSERT_NE(entity, nullptr) << change.dump();
      json record = change["data"];
      const auto verdict = app::entities::checkRecord(*entity, record);
      EXPECT_TRUE(verdict.ok()) << change.dump() << verdict.errors_json().dump();
      kinds.insert(kind);
    }
    more = page.body["hasMore"] == true;
    since = page.body["version"];
  }
  // The loop above would also pass on an empty pull, so the kinds met there have to include these
  // eight.
  for (const char* kind : {"travelers", "suppliers", "documents", "document_types", "currencies",
                           "exchange_rates", "cashboxes", "vouchers"})
    EXPECT_TRUE(kinds.contains(kind)) << kind;
}

}  // namespace
}  // namespace tarvo::test
