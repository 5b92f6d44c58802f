#pragma once
// The configuration built into the program, and the start-up step that turns it into the context
// the window is created from.
#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "assets/assets.hpp"
#include "base/version.hpp"

namespace quorvane::app {

struct WindowConfig {
  std::string_view label = "main";
  std::string_view title = "Quorvane";
  std::string_view content = "index.html";
  int width = 1280;  // inner size, logical pixels
  int height = 800;
  int min_width = 1024;
  int min_height = 680;
  bool centred = true;
  bool resizable = true;
  bool decorated = true;
  bool visible = true;
  bool focused = true;
};

struct AppConfig {
  std::string_view product_name = "Quorvane";
  std::string_view version = base::kVersion;
  std::string_view identifier = "app.quorvane.desktop";
  WindowConfig window;
};

struct AppContext {
  AppConfig config;
  assets::AssetTable assets;
};

// Checks that the embedded front end can be served (its page unpacks) and binds it to the
// configuration. Fails with a text when the table is damaged.
std::expected<AppContext, std::string> build_app_context(const AppConfig& config, assets::AssetTable assets);

inline constexpr std::size_t kContextStackSize = std::size_t{8} << 20;
inline constexpr std::string_view kContextThreadFailure = "unable to create thread with 8MiB stack";

// Runs work on a new thread with the given stack size and waits for it. Fails only when the thread
// cannot be created, with the reason.
std::expected<void, std::string> run_on_thread_with_stack(std::size_t stack_size, const std::function<void()>& work);

}  // namespace quorvane::app
