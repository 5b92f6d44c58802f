#include "platform/relaunch.hpp"

namespace quorvane::platform {

// Until the program can start itself again here, a restart ends it and says so.
std::string relaunch_self(const std::vector<std::string>&) {
  return "restarting is not available on Windows yet; start Quorvane again";
}

}  // namespace quorvane::platform
