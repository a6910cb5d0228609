// The desktop host: one window whose web view shows the embedded interface, the encrypted local database and
// the credential store behind the page's bridge.
#include <chrono>
#include <iostream>
#include <optional>
#include <string_view>

#include "db/local_db.hpp"
#include "main/assets.hpp"
#include "main/commands.hpp"
#include "main/identity.hpp"
#include "main/install_config.hpp"
#include "platform/credential_store.hpp"
#include "platform/system.hpp"
#include "platform/web_shell.hpp"

namespace {
namespace fs = std::filesystem;
using namespace tarvo;

constexpr const char* kWindowTitle = "تارفو";

WebShellConfig window_config(const fs::path& app_dir, bool automation) {
  return WebShellConfig{
      .label = "main",
      .title = kWindowTitle,
      .width = 1280,
      .height = 800,
      .min_width = 1024,
      .min_height = 680,
      .scheme = "tarvo",
      .start_uri = "tarvo://app/",
      .app_name = kProductName,
      .app_version = kVersion,
      .data_dir = app_dir,
      .automation = automation,
  };
}

bool has_flag(int argc, char** argv, std::string_view flag) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == flag) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const auto data_root = user_data_dir();
  const auto app_data_dir = [&]() -> Result<fs::path> {
    if (!data_root.ok()) return fail(data_root.error());
    return data_root.value() / kAppIdentifier;
  };
  const fs::path app_dir = app_data_dir().ok() ? app_data_dir().value() : fs::path();

  CredentialStore secrets(kAppIdentifier, make_system_secret_backend());
  Commands commands(secrets);
  const EmbeddedAssets assets(embedded_files(), embedded_blob());
  std::optional<std::string> install_config;  // read at the page's first request

  WebShellHandlers handlers;
  handlers.serve = [&](const std::string& path) -> SchemeReply {
    if (normalise_asset_path(path) == "config.json") {
      if (!install_config) {
        install_config = install_config_json(
            {executable_dir() / kInstallConfigFile, app_dir / kInstallConfigFile}, std::cerr);
      }
      return {"application/json", *install_config};
    }
    const ResolvedAsset asset = resolve_asset(assets, path);
    if (asset.fallback) debug_log("Asset `" + path + "` not found; fallback to index.html");
    return {std::string(content_type_for(asset.path)), assets.read(asset.path).value_or("")};
  };
  handlers.answer = [&](std::string_view request) { return commands.answer(request); };
  handlers.setup = [&] {
    const LocalDbEnv env{app_data_dir, &secrets, secure_random_bytes,
                         [] { return std::chrono::system_clock::now(); }, &std::cerr};
    commands.register_db(std::make_unique<DbState>(open_local_connection(env)));
  };

  auto ran =
      run_web_shell(argc, argv, window_config(app_dir, has_flag(argc, argv, "--automation")), handlers);
  if (!ran.ok()) {
    std::cerr << "error while running tarvo: " << ran.error() << std::endl;
    return 1;
  }
  return 0;
}
