#include "bridge/process_service.hpp"

namespace quorvane::bridge {

CommandHandler process_service(std::function<void(EndRequest)> end_loop) {
  return [end_loop = std::move(end_loop)](std::string_view command, std::string_view, protocol::ResponderPtr responder) {
    EndRequest request;
    if (command == kExit) {
      request = EndRequest::exit;
    } else if (command == kRestart) {
      request = EndRequest::restart;
    } else {
      return false;
    }
    responder->resolve("null");
    end_loop(request);
    return true;
  };
}

}  // namespace quorvane::bridge
