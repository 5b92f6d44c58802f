#include "reader/game_process.hpp"

#include <exception>

#include "base/text.hpp"

namespace quorvane::reader {

bool is_game_process_name(std::string_view name) { return base::equals_ascii_case_insensitive(name, "fm.exe"); }

std::optional<Bytes> GameProcess::read(std::uint64_t address, std::uint64_t length) {
  if (length == 0) return Bytes{};
  if (handle_ == kClosed) return std::nullopt;
  Bytes buffer;
  try {
    buffer.resize(length);
  } catch (const std::exception&) {  // no memory for a length this large
    return std::nullopt;
  }
  // The platform's read_into refuses a span it cannot pass to the system in one call.
  if (!read_into(address, buffer)) return std::nullopt;
  return buffer;
}

}  // namespace quorvane::reader
