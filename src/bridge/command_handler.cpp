/*
 * Carries a page's message from text to answer. The text is parsed into a command, its arguments
 * and an id; the handlers are tried in order, and the first that accepts the command answers
 * through a responder tied to that id. Unknown commands and exceptions become rejections, so the
 * page is not left waiting for them.
 */
#include "bridge/command_handler.hpp"

#include <exception>

#include "base/log.hpp"
#include "protocol/messages.hpp"

namespace quorvane::bridge {

std::string not_found_text(std::string_view command) {
  return "command " + std::string{command} + " not found";
}

bool offer_command(const std::vector<CommandHandler>& handlers, std::string_view command, std::string_view args_json,
                   protocol::ResponderPtr responder) {
  for (const CommandHandler& handler : handlers) {
    // The responder is copied, not moved, because a handler that declines must leave it for the
    // next one.
    if (handler(command, args_json, responder)) return true;
  }
  return false;
}

void deliver_command(const std::vector<CommandHandler>& handlers, std::string_view command, std::string_view args_json,
                     protocol::ResponderPtr responder) {
  // A handler may throw after it has answered; with a MessageResponder the late rejection is then
  // dropped.
  try {
    if (offer_command(handlers, command, args_json, responder)) return;
    responder->reject(not_found_text(command));
  } catch (const std::exception& error) {
    responder->reject(std::string{command} + " failed: " + error.what());
  } catch (...) {
    responder->reject(std::string{command} + " failed");
  }
}

void handle_page_message(std::string_view text, const std::vector<CommandHandler>& handlers,
                         const std::function<protocol::ResponderPtr(std::string id_json)>& make_responder,
                         const std::function<void(std::string message)>& send) {
  auto invoke = protocol::parse_invoke(text);
  if (!invoke) {
    base::log_debug("ignored a page message: " + invoke.error().text);
    // Without an id there is no call to reject, so such a message is only logged.
    if (!invoke.error().id_json.empty()) send(protocol::reject_message(invoke.error().id_json, invoke.error().text));
    return;
  }
  deliver_command(handlers, invoke->command, invoke->args_json, make_responder(std::move(invoke->id_json)));
}

void MessageResponder::resolve(std::string result_json) {
  // exchange returns the earlier value, so the first answer wins and later ones, resolve or
  // reject, do nothing.
  if (completed_.exchange(true)) return;
  deliver(protocol::resolve_message(id_json_, result_json));
}

void MessageResponder::resolve_shared(std::shared_ptr<const std::string> result_json) {
  if (completed_.exchange(true)) return;
  // The result stays shared up to this point: the head opens the message, the body follows as it
  // is, and "}" closes it.
  deliver_parts(protocol::resolve_head(id_json_), std::move(result_json), "}");
}

void MessageResponder::deliver_parts(std::string head, std::shared_ptr<const std::string> body, std::string tail) {
  // Copies the body into one string for deliver; body must not be null.
  head.append(*body).append(tail);
  deliver(std::move(head));
}

void MessageResponder::reject(std::string failure_text) {
  if (completed_.exchange(true)) return;
  deliver(protocol::reject_message(id_json_, failure_text));
}

}  // namespace quorvane::bridge
