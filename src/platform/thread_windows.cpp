/*
 * Runs a callable on a new thread of a chosen stack size and blocks the caller until that thread
 * ends.
 */
#include "platform/thread.hpp"

#include <process.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

namespace quorvane::platform {

std::expected<void, std::string> run_on_thread_with_stack(std::size_t stack_size, const std::function<void()>& work) {
  // _beginthreadex takes a 32-bit size, so the cast below would turn 0x1'0000'0000 into 0.
  if (stack_size > 0xFFFF'FFFFu) return std::unexpected(std::string{"the stack size is too large"});
  const auto start = [](void* argument) -> unsigned {
    (*static_cast<const std::function<void()>*>(argument))();
    return 0;
  };
  // The size is what the thread gets, not only what it commits at first.
  const auto handle = _beginthreadex(nullptr, static_cast<unsigned>(stack_size), start,
                                     const_cast<std::function<void()>*>(&work), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (handle == 0) return std::unexpected(std::string{std::strerror(errno)});
  // The thread holds only a pointer to work, so the caller must stay here until it ends.
  WaitForSingleObject(reinterpret_cast<HANDLE>(handle), INFINITE);
  CloseHandle(reinterpret_cast<HANDLE>(handle));
  return {};
}

}  // namespace quorvane::platform
