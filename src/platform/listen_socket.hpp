#pragma once
#include <cstdint>
#include <system_error>

namespace quorvane::platform {

// Called on a listening socket before it binds its port (the socket is the system's own value for
// it): the port is to be ours alone while we listen, and binding it again right after a restart
// must not fail on connections of the previous start that are still closing.
std::error_code claim_port(std::uintptr_t socket);

// Called on every socket of the server as it is made: no program we start inherits it (a browser
// holding the listening socket would keep the port taken after we end). Only a restart hands the
// listening socket on, to our own next start, on purpose (relaunch.hpp).
std::error_code keep_from_children(std::uintptr_t socket);

}  // namespace quorvane::platform
