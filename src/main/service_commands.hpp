#pragma once

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "main/commands.hpp"
#include "update/update_service.hpp"

namespace tarvo {

// The page's calls on the shell's update and process services: `update_check`,
// `update_download_and_install` {version} and `process_restart`. Update calls run on worker threads, so the
// window stays responsive while they wait on the network.
class ServiceCommands final : public LaterCommands {
 public:
  ServiceCommands(update::UpdateService& updater, std::function<void()> restart)
      : updater_(updater), restart_(std::move(restart)) {}
  ServiceCommands(const ServiceCommands&) = delete;
  ServiceCommands& operator=(const ServiceCommands&) = delete;
  // Cuts running downloads short and waits for them.
  ~ServiceCommands() override;

  bool start(std::string_view command, const nlohmann::json& args, Reply reply) override;

 private:
  void in_worker(std::function<std::string()> work, Reply reply);

  update::UpdateService& updater_;
  std::function<void()> restart_;
  std::mutex workers_mutex_;
  std::vector<std::jthread> workers_;
};

}  // namespace tarvo
