#pragma once
// Restart and exit of the application, offered to the front end as the commands "restart" and
// "exit". The transport that runs the event loop decides how to end it; a restart then starts the
// program again with its original arguments once everything is torn down. Where the system cannot
// hand the listening socket to the new start, "restart" fails with the reason and nothing ends.
#include <functional>
#include <string_view>

#include "bridge/command_handler.hpp"

namespace quorvane::bridge {

inline constexpr std::string_view kExit = "exit";
inline constexpr std::string_view kRestart = "restart";

enum class EndRequest { exit, restart };

// end_loop is called on the command's thread after the command was answered with null.
CommandHandler process_service(std::function<void(EndRequest)> end_loop);

}  // namespace quorvane::bridge
