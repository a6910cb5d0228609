// The desktop host: one window whose web view shows the embedded interface, the encrypted local database and
// the credential store behind the page's bridge.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "db/local_db.hpp"
#include "main/assets.hpp"
#include "main/commands.hpp"
#include "main/identity.hpp"
#include "main/install_config.hpp"
#include "main/service_commands.hpp"
#include "platform/credential_store.hpp"
#include "platform/program_file.hpp"
#include "platform/system.hpp"
#include "platform/web_shell.hpp"
#include "update/update_service.hpp"

namespace {
namespace fs = std::filesystem;
using namespace tarvo;

constexpr const char* kWindowTitle = "تارفو";

// Without automation TARVO_PRINT_TO is not consulted and print_to stays empty; an unset variable
// also becomes empty text rather than a null pointer.
WebShellConfig window_config(const fs::path& app_dir, bool automation) {
  // A driven window cannot answer the print dialog, so its tests read what was printed from a file.
  const char* print_to = automation ? std::getenv("TARVO_PRINT_TO") : nullptr;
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
      .print_to = print_to ? print_to : "",
  };
}

// The build's endpoint and key are the defaults; the installation settings can replace either one.
update::UpdateSettings update_settings(const std::string& install_config, const fs::path& program) {
  const auto config = updater_config(install_config, {TARVO_UPDATE_ENDPOINT, TARVO_UPDATE_PUBKEY});
  update::UpdateSettings settings;
  settings.endpoint = config.endpoint;
  settings.pubkey = config.pubkey;
  settings.platform = update::current_platform();
  settings.running_version = kVersion;
  settings.program = program;
  return settings;
}

bool has_flag(int argc, char** argv, std::string_view flag) {
  // Starts at 1 because argv[0] is by convention the program's name.
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == flag) return true;
  }
  return false;
}

}  // namespace

// Builds the services, hands them to the web shell as handlers and stays in run_web_shell while
// the window runs. The handlers capture locals by reference, so those must outlive that call.
int main(int argc, char** argv) {
  const auto data_root = user_data_dir();
  // Kept as a Result so that a missing data directory reaches the database opening as an error
  // with its reason, instead of ending start-up here.
  const auto app_data_dir = [&]() -> Result<fs::path> {
    if (!data_root.ok()) return fail(data_root.error());
    return data_root.value() / kAppIdentifier;
  };
  const fs::path app_dir = app_data_dir().ok() ? app_data_dir().value() : fs::path();

  // Read before an update can replace the file.
  const fs::path program = running_program();
  // The file next to the executable takes precedence over the one in the data directory.
  const std::string install_config =
      install_config_json({executable_dir() / kInstallConfigFile, app_dir / kInstallConfigFile}, std::cerr);
  bool restart = false;

  CredentialStore secrets(kAppIdentifier, make_system_secret_backend());
  Commands commands(secrets);
  update::UpdateService updater(update_settings(install_config, program),
                                {check_replaceable, replace_program});
  // Declared after updater and so destroyed before it: the destructor joins workers that still use
  // updater. The callback only sets the flag and asks the window to quit; the restart itself waits
  // until run_web_shell has returned.
  ServiceCommands services(updater, [&] {
    restart = true;
    quit_web_shell();
  });
  commands.register_later(services);
  const EmbeddedAssets assets(embedded_files(), embedded_blob());

  WebShellHandlers handlers;
  handlers.serve = [&](const std::string& path) -> SchemeReply {
    // Comparing the normalised path lets /config.json match, and testing it first keeps the
    // settings from falling back to index.html.
    if (normalise_asset_path(path) == "config.json") return {"application/json", install_config};
    const ResolvedAsset asset = resolve_asset(assets, path);
    if (asset.fallback) debug_log("Asset `" + path + "` not found; fallback to index.html");
    return {std::string(content_type_for(asset.path)), assets.read(asset.path).value_or("")};
  };
  handlers.answer = [&](std::string_view request, BridgeReply reply) { commands.answer(request, reply); };
  // Until this has run, SQL commands answer that the database is not ready yet.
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
  // Any return from restart_program counts as a failure, so this path ends with 1. Updates are
  // cancelled first, because a successful restart does not reach the destructor of services.
  if (restart) {
    updater.cancel();
    const auto restarted = restart_program(program, argv);
    std::cerr << "error while running tarvo: " << restarted.error() << std::endl;
    return 1;
  }
  return 0;
}
