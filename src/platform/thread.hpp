#pragma once
#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace quorvane::platform {

// Runs work on a new thread with the given stack size and waits for it. Fails only when the thread
// cannot be created, with the reason.
std::expected<void, std::string> run_on_thread_with_stack(std::size_t stack_size, const std::function<void()>& work);

}  // namespace quorvane::platform
