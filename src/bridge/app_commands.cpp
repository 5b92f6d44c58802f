#include "bridge/app_commands.hpp"

#include <algorithm>
#include <thread>

#include "base/version.hpp"
#include "commands/history.hpp"
#include "commands/update_commands.hpp"

namespace quorvane::bridge {

namespace {
std::size_t worker_count() { return std::max(2u, std::thread::hardware_concurrency()); }
}  // namespace

AppCommands::AppCommands(std::shared_ptr<protocol::EventEmitter> emitter, std::optional<std::filesystem::path> image,
                         std::function<void(EndRequest)> end_loop, bool record_history)
    : pool_(worker_count()), dispatcher_(pool_, emitter, DispatcherOptions{std::move(image), record_history}) {
  handlers_.push_back(process_service(std::move(end_loop)));
  handlers_.push_back(commands::update_commands(pool_, emitter, update::default_config(std::string(base::kVersion))));
  handlers_.push_back(commands::history_commands(pool_));
  handlers_.push_back([this](std::string_view command, std::string_view, protocol::ResponderPtr responder) {
    return dispatcher_.dispatch(command, std::move(responder));
  });
}

AppCommands::~AppCommands() { pool_.join(); }

}  // namespace quorvane::bridge
