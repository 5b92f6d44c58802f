#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::platform {

// Replaces this process with a fresh start of the same program and arguments; environment entries
// in extra_environment ("NAME=value") are added, and the descriptors in inherited stay open in the
// new start (every other one is closed). Returns only when that fails, with the reason.
std::string relaunch_self(const std::vector<std::string>& extra_environment = {},
                          const std::vector<std::uintptr_t>& inherited = {});

// A listening socket handed from one start to the next (a restart keeps its port: no other program
// can take it in between). The socket is the system's own value for it. pass_socket adds what the
// next start needs to a relaunch_self call; false where sockets cannot be handed over, and the next
// start then binds the address again.
bool pass_socket(std::uintptr_t socket, std::vector<std::string>& extra_environment,
                 std::vector<std::uintptr_t>& inherited);
// Why a listening socket cannot be handed over on this system (a restart would free its port for a
// moment), or nothing when it can.
std::optional<std::string> socket_handover_unavailable();
// In the next start: the socket the previous one passed, taken out of the environment.
std::optional<std::uintptr_t> take_passed_socket();

}  // namespace quorvane::platform
