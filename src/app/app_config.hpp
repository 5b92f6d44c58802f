#pragma once
// The configuration built into the program, and the start-up step that turns it into the context
// the window is created from.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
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

// The context is built on a thread of its own with this stack, the size start-up asks for, rather
// than on whatever stack the platform gives its first thread (8 MiB by default on Linux, 1 MiB on
// Windows): decompressing and checking the embedded page then has the same room on every platform.
inline constexpr std::size_t kContextStackSize = std::size_t{8} << 20;
inline constexpr std::string_view kContextThreadFailure = "unable to create thread with 8MiB stack";

// Where the window keeps what the page saves (presets, snapshots, choices) from one run to the
// next: QUORVANE_DATA_DIR/web when that is set (tests, portable use), otherwise web/ in the user's
// data folder ($XDG_DATA_HOME/quorvane, or ~/.local/share/quorvane). Nothing when neither is known.
std::optional<std::filesystem::path> web_storage_folder();

}  // namespace quorvane::app
