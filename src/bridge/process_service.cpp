#include "bridge/process_service.hpp"

#include "platform/relaunch.hpp"
#include "update/install.hpp"

namespace quorvane::bridge {

CommandHandler process_service(std::function<void(EndRequest)> end_loop) {
  return [end_loop = std::move(end_loop)](std::string_view command, std::string_view, protocol::ResponderPtr responder) {
    EndRequest request;
    if (command == kExit) {
      request = EndRequest::exit;
    } else if (command == kRestart) {
      // Where the port cannot go to the next start, a restart would free it for a moment: refused,
      // and the app carries on. After an update the installer starts the new version instead.
      if (!update::installer_takes_over()) {
        if (auto why = platform::socket_handover_unavailable()) {
          responder->reject(std::move(*why));
          return true;
        }
      }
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
