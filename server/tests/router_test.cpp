// The route table: which route answers a path, and the guard on permission keys.
#include <gtest/gtest.h>

#include "app/router.hpp"

namespace tarvo::test {
namespace {

using namespace tarvo::app;

// The handlers answer with a label as the body, so a test can tell from the body alone which route
// ran.
http::Response named(std::string name) { return {200, {}, std::move(name)}; }

http::Request get(std::string path) {
  http::Request r;
  r.method = "GET";
  r.path = std::move(path);
  return r;
}

TEST(RouterTest, ALiteralSegmentWinsOverAParameterWhateverTheOrder) {
  const AccessTokens tokens{"test-key-test-key-test-key-test-key"};
  // Both registration orders are tried: a router that took the first pattern to match would answer
  // "id duplicates" in the pass that adds the parameter route first.
  for (bool literalFirst : {false, true}) {
    Router router;
    auto param = [&] {
      router.add("GET", "/items/:id", Access::anyone(),
                 [](Context& c) { return named("id " + c.params[0]); });
    };
    auto literal = [&] {
      router.add("GET", "/items/duplicates", Access::anyone(), [](Context&) { return named("list"); });
    };
    if (literalFirst) {
      literal();
      param();
    } else {
      param();
      literal();
    }
    router.add("PATCH", "/items/:id", Access::anyone(), [](Context&) { return named("patch"); });
    EXPECT_EQ(router.dispatch(get("/items/duplicates"), "/items/duplicates", tokens).body, "list");
    EXPECT_EQ(router.dispatch(get("/items/abc"), "/items/abc", tokens).body, "id abc");
    auto post = get("/items/abc");
    post.method = "POST";
    // The path fits the GET and PATCH patterns but has no POST handler, so the answer is 405, not
    // 404.
    auto refused = router.dispatch(post, "/items/abc", tokens);
    EXPECT_EQ(refused.status, 405);
  }
}

TEST(RouterTest, APermissionOutsideTheCatalogueStopsStartUp) {
  Router router;
  // The misspelt key must stay misspelt. The throw comes from add itself, before any request is
  // dispatched, and the same method and path can still be added afterwards with the correct key.
  EXPECT_THROW(router.add("GET", "/x", Access::need("travelers.veiw"), [](Context&) { return named(""); }),
               std::invalid_argument);
  EXPECT_NO_THROW(
      router.add("GET", "/x", Access::need("travelers.view"), [](Context&) { return named(""); }));
}

}  // namespace
}  // namespace tarvo::test
