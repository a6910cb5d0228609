/*
 * Checks how a request path finds an embedded asset, which content type a name gets and which
 * settings file answers. The fixture compresses five small pages with zstd and registers them by
 * name, so lookups and reads run on real compressed data. The settings test changes files in a
 * temporary folder step by step, so its expectations depend on the writes before them.
 */
#include <gtest/gtest.h>
#include <zstd.h>

#include <algorithm>
#include <fstream>
#include <list>
#include <sstream>

#include "main/assets.hpp"
#include "main/install_config.hpp"
#include "tests/test_support.hpp"

namespace tarvo {
namespace {

class AssetsTest : public ::testing::Test {
 protected:
  // Each body names its own path, so the text read back proves which asset was found.
  AssetsTest() {
    for (const char* path :
         {"index.html", "assets/index-1a2b.js", "docs.html", "guide/index.html", "favicon.svg"}) {
      std::string& compressed = compressed_.emplace_back(ZSTD_compressBound(64), '\0');
      const std::string content = std::string("content of ") + path;
      // The longest body is 31 bytes, within the bound taken for 64; the resize then cuts the
      // buffer to the size zstd returns.
      compressed.resize(
          ZSTD_compress(compressed.data(), compressed.size(), content.data(), content.size(), 3));
      assets_.add(path, compressed);
    }
  }
  // A list keeps its elements in place while it grows, so a view of an earlier body stays valid.
  std::list<std::string> compressed_;
  EmbeddedAssets assets_;
};

// Query, fragment and `.` segments do not count in the lookup, and %66 is decoded to f. The
// fallback flag tells a request for index.html from one that matched nothing.
TEST_F(AssetsTest, ResolvesThePathItsHtmlAndIndexElseFallsBackToIndex) {
  struct Case {
    const char* request;
    const char* path;
    bool fallback;
  } cases[] = {
      {"/", "index.html", false},
      {"", "index.html", false},
      {"/index.html", "index.html", false},
      {"/assets/index-1a2b.js", "assets/index-1a2b.js", false},
      {"/assets/./index-1a2b.js?v=1#x", "assets/index-1a2b.js", false},
      {"/docs", "docs.html", false},
      {"/guide", "guide/index.html", false},
      {"/guide/", "guide/index.html", false},
      {"/%66avicon.svg", "favicon.svg", false},
      {"/../../etc/passwd", "index.html", true},
      {"/finance/rates", "index.html", true},
      {"/travelers/3f2c/edit", "index.html", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    const ResolvedAsset resolved = resolve_asset(assets_, c.request);
    EXPECT_EQ(resolved.path, c.path);
    EXPECT_EQ(resolved.fallback, c.fallback);
  }
  EXPECT_EQ(assets_.read("guide/index.html"), "content of guide/index.html");
  EXPECT_EQ(assets_.read("missing"), std::nullopt);
}

// Case is ignored, and a dot in a folder name starts no extension: a.d/README gets the default
// type.
TEST(ContentType, FollowsTheExtension) {
  EXPECT_EQ(content_type_for("index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(content_type_for("assets/a.JS"), "text/javascript; charset=utf-8");
  EXPECT_EQ(content_type_for("assets/a.css"), "text/css; charset=utf-8");
  EXPECT_EQ(content_type_for("fonts/x.woff2"), "font/woff2");
  EXPECT_EQ(content_type_for("sql-wasm.wasm"), "application/wasm");
  EXPECT_EQ(content_type_for("favicon.svg"), "image/svg+xml");
  EXPECT_EQ(content_type_for("a.d/README"), "application/octet-stream");
}

TEST(InstallConfig, AnswersTheFirstSettingsFileOrEmptyObject) {
  testing::TempDir temp;
  const auto beside = temp.path() / "bin" / "tarvo.json";
  const auto app_data = temp.path() / "data" / "tarvo.json";
  std::filesystem::create_directories(beside.parent_path());
  std::filesystem::create_directories(app_data.parent_path());
  std::ostringstream diagnostics;

  // Missing files are normal: they add nothing to the diagnostics checked below.
  EXPECT_EQ(install_config_json({beside, app_data}, diagnostics), "{}");
  std::ofstream(app_data) << R"({"apiBase": "http://10.0.0.2:8080/api/v1"})";
  EXPECT_EQ(install_config_json({beside, app_data}, diagnostics),
            R"({"apiBase":"http://10.0.0.2:8080/api/v1"})");
  std::ofstream(beside) << R"({"apiBase": "http://a/api/v1", "updateEndpoint": "http://u"})";
  EXPECT_EQ(install_config_json({beside, app_data}, diagnostics),
            R"({"apiBase":"http://a/api/v1","updateEndpoint":"http://u"})");
  EXPECT_EQ(diagnostics.str(), "");

  // The second file still holds good settings, yet a broken first one gives {} and one diagnostic
  // line. [1, 2] parses but is not an object.
  for (const char* broken : {"{not json", "[1, 2]", ""}) {
    std::ofstream(beside) << broken;
    std::ostringstream lines;
    EXPECT_EQ(install_config_json({beside, app_data}, lines), "{}");
    const std::string written = lines.str();
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written;
  }
}

}  // namespace
}  // namespace tarvo
