#include "bridge/command_handler.hpp"

#include <exception>

#include "protocol/messages.hpp"

namespace quorvane::bridge {

std::string not_found_text(std::string_view command) {
  return "command " + std::string{command} + " not found";
}

void deliver_command(const std::vector<CommandHandler>& handlers, std::string_view command, std::string_view args_json,
                     protocol::ResponderPtr responder) {
  try {
    for (const CommandHandler& handler : handlers) {
      if (handler(command, args_json, responder)) return;
    }
    responder->reject(not_found_text(command));
  } catch (const std::exception& error) {
    responder->reject(std::string{command} + " failed: " + error.what());
  } catch (...) {
    responder->reject(std::string{command} + " failed");
  }
}

void MessageResponder::resolve(std::string result_json) {
  if (completed_.exchange(true)) return;
  deliver(protocol::resolve_message(id_json_, result_json));
}

void MessageResponder::reject(std::string failure_text) {
  if (completed_.exchange(true)) return;
  deliver(protocol::reject_message(id_json_, failure_text));
}

}  // namespace quorvane::bridge
