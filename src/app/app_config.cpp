#include "app/app_config.hpp"

#include <pthread.h>

#include <cstring>

namespace quorvane::app {

std::expected<AppContext, std::string> build_app_context(const AppConfig& config, assets::AssetTable assets) {
  auto page = assets::serve_asset(assets, assets::normalise_request_path(config.window.content));
  if (!page) return std::unexpected(page.error());
  return AppContext{config, assets};
}

std::expected<void, std::string> run_on_thread_with_stack(std::size_t stack_size, const std::function<void()>& work) {
  pthread_attr_t attributes;
  if (const int error = pthread_attr_init(&attributes); error != 0) return std::unexpected(std::strerror(error));
  int error = pthread_attr_setstacksize(&attributes, stack_size);
  pthread_t thread{};
  if (error == 0) {
    error = pthread_create(
        &thread, &attributes,
        [](void* argument) -> void* {
          (*static_cast<const std::function<void()>*>(argument))();
          return nullptr;
        },
        const_cast<std::function<void()>*>(&work));
  }
  pthread_attr_destroy(&attributes);
  if (error != 0) return std::unexpected(std::strerror(error));
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace quorvane::app
