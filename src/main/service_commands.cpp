/*
 * Runs the update commands on worker threads and the restart on the calling thread. The result of
 * start tells whether it took the command; wrong arguments still count as taken and are answered
 * through reply. Worker threads are kept until destruction, which joins them.
 */
#include "main/service_commands.hpp"

namespace tarvo {
using nlohmann::json;

ServiceCommands::~ServiceCommands() {
  // Cancel comes before the join, which would otherwise wait for a running download to finish.
  updater_.cancel();
  const std::lock_guard lock(workers_mutex_);
  workers_.clear();  // joins
}

void ServiceCommands::in_worker(std::function<std::string()> work, Reply reply) {
  const std::lock_guard lock(workers_mutex_);
  workers_.emplace_back([work = std::move(work), reply = std::move(reply)] { reply(work()); });
}

bool ServiceCommands::start(std::string_view command, const json& args, Reply reply) {
  if (command == "update_check") {
    in_worker(
        [this] {
          auto offer = updater_.check();
          if (!offer.ok()) return Commands::error_answer(offer.error());
          if (!offer.value()) return Commands::ok_answer("null");
          const auto& found = *offer.value();
          // By default dump throws on invalid UTF-8; replace puts U+FFFD there instead.
          return Commands::ok_answer(
              json{{"version", found.version}, {"notes", found.notes}, {"pubDate", found.pub_date}}.dump(
                  -1, ' ', false, json::error_handler_t::replace));
        },
        std::move(reply));
    return true;
  }
  if (command == "update_download_and_install") {
    const auto version = args.find("version");
    if (version == args.end() || !version->is_string()) {
      reply(
          Commands::error_answer("invalid args `version` for command `update_download_and_install`: "
                                 "expected a string"));
      return true;
    }
    // The version is copied because args belongs to the caller's message, which may be gone when
    // the worker runs.
    in_worker(
        [this, version = version->get<std::string>()] {
          auto installed = updater_.download_and_install(version);
          return installed.ok() ? Commands::ok_answer("null") : Commands::error_answer(installed.error());
        },
        std::move(reply));
    return true;
  }
  if (command == "process_restart") {
    // The answer goes out before restart_, which in the host makes the window quit.
    reply(Commands::ok_answer("null"));
    restart_();
    return true;
  }
  return false;
}

}  // namespace tarvo
