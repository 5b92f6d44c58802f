/*
 * Builds the services behind the front end's commands and one handler that picks among them by
 * name. A command goes through the route table to an index in services_, and that service answers
 * through the responder. The services share one thread pool, which is joined before anything they
 * use is destroyed.
 */
#include "bridge/app_commands.hpp"

#include <algorithm>
#include <thread>

#include "base/command_table.hpp"
#include "base/version.hpp"
#include "commands/history.hpp"
#include "commands/update_commands.hpp"

namespace quorvane::bridge {

namespace {
// hardware_concurrency may return 0 when the count is unknown; the pool still gets two threads.
std::size_t worker_count() { return std::max(2u, std::thread::hardware_concurrency()); }

// The values index services_, so their order must match the push_back calls in the constructor; a
// mismatch would send commands to the wrong service.
enum Service : std::size_t { kProcess, kUpdate, kHistory, kDispatcher };

struct Route {
  std::string_view name;
  Service service;
};

// Every command the front end may invoke, and the service that answers it.
const base::CommandTable<Route>& routes() {
  // Built on the first call and kept until the program ends, so handlers may hold a reference to
  // it.
  static const base::CommandTable<Route> table{
      {kRestart, kProcess},
      {kExit, kProcess},
      {commands::kUpdateCheck, kUpdate},
      {commands::kUpdateDownloadAndInstall, kUpdate},
      {commands::kHistoryList, kHistory},
      {commands::kHistoryDiff, kHistory},
      {commands::kHistoryPlayer, kHistory},
      {kReadPlayers, kDispatcher},
      {kReaderStatus, kDispatcher},
      {kDetectFm, kDispatcher},
  };
  return table;
}
}  // namespace

AppCommands::AppCommands(std::shared_ptr<protocol::EventEmitter> emitter, std::optional<std::filesystem::path> image,
                         std::function<void(EndRequest)> end_loop, bool record_history)
    : pool_(worker_count()), dispatcher_(pool_, emitter, DispatcherOptions{std::move(image), record_history}) {
  // Fetched first, so a duplicate name throws before any service is built.
  const auto& table = routes();
  services_.push_back(process_service(std::move(end_loop)));
  auto update_config = update::default_config(std::string(base::kVersion));
  // The app asks to be started again once its update is in place.
  update_config.start_after_install = true;
  services_.push_back(commands::update_commands(pool_, emitter, std::move(update_config)));
  services_.push_back(commands::history_commands(pool_));
  services_.push_back([this](std::string_view command, std::string_view args_json, protocol::ResponderPtr responder) {
    return dispatcher_.dispatch(command, std::move(responder), args_json);
  });
  // False for an unknown name leaves the responder unused, so the caller can report the command as
  // not found.
  handlers_.push_back([this, &table](std::string_view command, std::string_view args_json, protocol::ResponderPtr responder) {
    const auto* route = table.find(command);
    return route != nullptr && services_[route->service](command, args_json, std::move(responder));
  });
}

// dispatcher_ and services_ are declared after pool_ and would be destroyed before it, so running
// work must finish here, while they still exist.
AppCommands::~AppCommands() { pool_.join(); }

}  // namespace quorvane::bridge
