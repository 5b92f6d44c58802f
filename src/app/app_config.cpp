/*
 * Builds the start-up context once its page proves servable, and derives the web storage folder
 * from the environment.
 */
#include "app/app_config.hpp"

#include <cstdlib>

namespace quorvane::app {

std::expected<AppContext, std::string> build_app_context(const AppConfig& config, assets::AssetTable assets) {
  auto page = assets::serve_asset(assets, assets::normalise_request_path(config.window.content));
  if (!page) return std::unexpected(page.error());
  return AppContext{config, assets};
}

std::optional<std::filesystem::path> web_storage_folder() {
  // An empty variable counts as unset: XDG_DATA_HOME="" would otherwise give the relative path
  // quorvane/web, which depends on the working directory.
  const auto set = [](const char* name) -> const char* {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
  };
  // No quorvane level is added here: /tmp/q gives /tmp/q/web.
  if (const char* dir = set("QUORVANE_DATA_DIR")) return std::filesystem::path{dir} / "web";
  if (const char* data = set("XDG_DATA_HOME")) return std::filesystem::path{data} / "quorvane" / "web";
  if (const char* home = set("HOME")) return std::filesystem::path{home} / ".local" / "share" / "quorvane" / "web";
  return std::nullopt;
}

}  // namespace quorvane::app
