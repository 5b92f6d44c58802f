#include "app/app_config.hpp"

namespace quorvane::app {

std::expected<AppContext, std::string> build_app_context(const AppConfig& config, assets::AssetTable assets) {
  auto page = assets::serve_asset(assets, assets::normalise_request_path(config.window.content));
  if (!page) return std::unexpected(page.error());
  return AppContext{config, assets};
}

}  // namespace quorvane::app
