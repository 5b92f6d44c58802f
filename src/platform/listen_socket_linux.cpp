#include <fcntl.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/listen_socket.hpp"

namespace quorvane::platform {

// Here SO_REUSEADDR only lets the port be bound while old connections linger in TIME_WAIT; no
// other socket can listen on it beside ours.
std::error_code claim_port(std::uintptr_t socket) {
  const int on = 1;
  if (setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
    return {errno, std::system_category()};
  }
  return {};
}

std::error_code keep_from_children(std::uintptr_t socket) {
  const int fd = static_cast<int>(socket);
  const int flags = ::fcntl(fd, F_GETFD);
  if (flags < 0 || ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) != 0) return {errno, std::system_category()};
  return {};
}

}  // namespace quorvane::platform
