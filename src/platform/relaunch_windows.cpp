#include "platform/relaunch.hpp"

namespace quorvane::platform {

// Until the program can start itself again here, a restart ends it and says so. Handing sockets
// over would need inheritable handles (or WSADuplicateSocket) in CreateProcess; until then the
// inherited list goes unused.
std::string relaunch_self(const std::vector<std::string>&, const std::vector<std::uintptr_t>&) {
  return "restarting is not available on Windows yet; start Quorvane again";
}

// A socket is not handed down here yet: the next start binds the address again.
bool pass_socket(std::uintptr_t, std::vector<std::string>&, std::vector<std::uintptr_t>&) { return false; }

std::optional<std::uintptr_t> take_passed_socket() { return std::nullopt; }

}  // namespace quorvane::platform
