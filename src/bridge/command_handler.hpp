#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/responder.hpp"

namespace quorvane::bridge {

// Takes a command, its arguments (a compact JSON object, "{}" when none were sent) and its
// responder and answers true, or answers false and leaves the responder untouched when the name is
// not one of its commands. A handler that answers before it returns emits no events for that
// command: a transport may send such an answer ahead of events still waiting for the page.
using CommandHandler =
    std::function<bool(std::string_view command, std::string_view args_json, protocol::ResponderPtr responder)>;

// The bridge's own answer to a command nobody offers.
std::string not_found_text(std::string_view command);

// Offers the command to the handlers in order; true when one took it (and with it the responder).
bool offer_command(const std::vector<CommandHandler>& handlers, std::string_view command, std::string_view args_json,
                   protocol::ResponderPtr responder);

// Offers the command to the handlers in order; the first that takes it owns the responder. When none
// does, the command is rejected with the not-found text. A handler that throws fails the command
// with the exception's text instead of taking the transport down.
void deliver_command(const std::vector<CommandHandler>& handlers, std::string_view command, std::string_view args_json,
                     protocol::ResponderPtr responder);

// A message from a page, whichever transport carried it: an invoke goes to the handlers with the
// responder make_responder builds for its id; anything else is logged and, when it carried an id,
// rejected through send.
void handle_page_message(std::string_view text, const std::vector<CommandHandler>& handlers,
                         const std::function<protocol::ResponderPtr(std::string id_json)>& make_responder,
                         const std::function<void(std::string message)>& send);

// A responder that forwards the finished message to its transport, and only the first completion.
class MessageResponder : public protocol::Responder {
 public:
  explicit MessageResponder(std::string id_json) : id_json_(std::move(id_json)) {}
  void resolve(std::string result_json) final;
  void reject(std::string failure_text) final;
  void resolve_shared(std::shared_ptr<const std::string> result_json) final;

 protected:
  // Called at most once, on whichever thread completes the command.
  virtual void deliver(std::string message) = 0;
  // A shared result: the message is head + *body + tail. By default joined and delivered.
  virtual void deliver_parts(std::string head, std::shared_ptr<const std::string> body, std::string tail);

 private:
  std::string id_json_;
  std::atomic<bool> completed_{false};
};

}  // namespace quorvane::bridge
