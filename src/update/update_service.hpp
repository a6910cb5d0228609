#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.hpp"
#include "update/http_fetch.hpp"
#include "update/manifest.hpp"

namespace tarvo::update {

struct UpdateSettings {
  std::string endpoint;  // the manifest's address
  std::string pubkey;    // base64 text of the minisign public-key file
  std::string platform;  // this build's name among the manifest's platforms
  std::string running_version;
  std::filesystem::path program;  // the installed executable that an update replaces
  FetchLimits manifest_limits{};
  FetchLimits package_limits{std::chrono::seconds(10), std::chrono::minutes(10), 256 * 1024 * 1024};
};

// How the installed program is replaced: whether it can be (checked before an update is offered), and the
// replacement itself.
struct ProgramFile {
  std::function<Result<Done>(const std::filesystem::path&)> check_replaceable;
  std::function<Result<Done>(const std::filesystem::path&, std::string_view contents)> replace;
};

struct UpdateOffer {
  std::string version;
  std::string notes;
  std::string pub_date;
};

// The updater: finds a newer release in the manifest and installs its package once its signature verifies.
// Calls block; one runs at a time. The offer of the last check is the handle that the installation uses.
class UpdateService {
 public:
  UpdateService(UpdateSettings settings, ProgramFile program_file);

  // An offer when the manifest names a newer version with a package for this platform; nothing otherwise.
  Result<std::optional<UpdateOffer>> check();

  // Downloads the package of the offered `version`, verifies it and replaces the installed program. The
  // program keeps running as it was; a restart starts the new one.
  Result<Done> download_and_install(std::string_view version);

  // Makes a running download fail soon; later calls fail at once.
  void cancel() { cancelled_ = true; }

 private:
  struct Pending {
    std::string version;
    Package package;
  };

  UpdateSettings settings_;
  ProgramFile program_file_;
  std::mutex running_;
  std::optional<Pending> pending_;
  std::atomic<bool> cancelled_ = false;
};

}  // namespace tarvo::update
