#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace tarvo {

struct WebShellConfig {
  std::string label;  // the window's name
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  std::string scheme;     // served by `serve`, e.g. "tarvo"
  std::string start_uri;  // the page loaded at start; the bridge answers only pages under it
  std::string app_name;
  std::string app_version;         // "major.minor.micro"
  std::filesystem::path data_dir;  // local storage and the web view's other data, kept across runs
  bool automation = false;         // let WebDriver drive this window
  std::filesystem::path print_to;  // with automation: prints go to this PDF file instead of the print dialog
};

struct SchemeReply {
  std::string content_type;
  std::string body;
};

// Takes a bridge answer from any thread; the page receives it on the main thread.
using BridgeReply = std::function<void(std::string answer)>;

struct WebShellHandlers {
  std::function<SchemeReply(const std::string& path)> serve;
  // One bridge request (JSON text from window.__TARVO__.invoke), answered through `reply` now or later.
  std::function<void(std::string_view request, BridgeReply reply)> answer;
  // Runs once the window exists and before any bridge request is answered.
  std::function<void()> setup;
};

// Opens the window with the web view and runs the event loop until the window closes. Fails when the window
// cannot be created (for example without a display).
Result<Done> run_web_shell(int argc, char** argv, const WebShellConfig& config,
                           const WebShellHandlers& handlers);

// Closes the window and ends run_web_shell soon. Safe from any thread.
void quit_web_shell();

}  // namespace tarvo
