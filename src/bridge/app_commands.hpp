#pragma once
// Everything the front end may invoke, whichever transport carries it: the process service's
// "restart" and "exit", the update service's "update_check" and "update_download_and_install",
// the history commands, then the three back-end commands of the dispatcher. Every name is in one
// table, which refuses a name given twice when the commands are built.
#include <boost/asio/thread_pool.hpp>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "bridge/command_handler.hpp"
#include "bridge/dispatcher.hpp"
#include "bridge/process_service.hpp"

namespace quorvane::bridge {

class AppCommands {
 public:
  // end_loop asks the transport to end its event loop (exit or restart).
  // record_history: reads of the image are kept in the history too.
  AppCommands(std::shared_ptr<protocol::EventEmitter> emitter, std::optional<std::filesystem::path> image,
              std::function<void(EndRequest)> end_loop, bool record_history = false);
  // Waits for reads still running; their answers go nowhere.
  ~AppCommands();
  AppCommands(const AppCommands&) = delete;
  AppCommands& operator=(const AppCommands&) = delete;

  const std::vector<CommandHandler>& handlers() const { return handlers_; }

 private:
  boost::asio::thread_pool pool_;
  Dispatcher dispatcher_;
  // The services, in the order of the table in app_commands.cpp; handlers_ routes to them by name.
  std::vector<CommandHandler> services_;
  std::vector<CommandHandler> handlers_;
};

}  // namespace quorvane::bridge
