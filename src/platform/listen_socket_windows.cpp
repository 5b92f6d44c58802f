#include <winsock2.h>

#include "platform/listen_socket.hpp"

namespace quorvane::platform {

// SO_REUSEADDR would let any other program bind the same port and take connections meant for us;
// SO_EXCLUSIVEADDRUSE refuses that. Closing connections do not hold the port here, so nothing else
// is needed for a quick rebind.
std::error_code claim_port(std::uintptr_t socket) {
  const BOOL on = TRUE;
  if (setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on),
                 sizeof on) != 0) {
    return {WSAGetLastError(), std::system_category()};
  }
  return {};
}

std::error_code keep_from_children(std::uintptr_t socket) {
  if (!::SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0)) {
    return {static_cast<int>(::GetLastError()), std::system_category()};
  }
  return {};
}

}  // namespace quorvane::platform
