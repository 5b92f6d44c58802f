#include "platform/guard.hpp"

namespace quorvane::platform {

// On Windows the game process is only ever opened with query and read rights, so the handle
// itself refuses writes; there is nothing to install.
std::expected<void, std::string> install_write_guard() { return {}; }

WriteGuardState write_guard_state() {
  return {true, "The game is opened with query and read rights only (PROCESS_QUERY_INFORMATION | PROCESS_VM_READ)"};
}

}  // namespace quorvane::platform
