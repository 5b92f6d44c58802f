#pragma once
#include <cstdint>
#include <system_error>

namespace quorvane::platform {

// Called on a listening socket before it binds its port (the socket is the system's own value for
// it): the port is to be ours alone while we listen, and binding it again right after a restart
// must not fail on connections of the previous start that are still closing.
std::error_code claim_port(std::uintptr_t socket);

}  // namespace quorvane::platform
