#include "reader/game_process.hpp"

namespace quorvane::reader {

bool is_game_process_name(std::string_view name) {
  constexpr std::string_view kName = "fm.exe";
  if (name.size() != kName.size()) return false;
  for (std::size_t i = 0; i < kName.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kName[i]) return false;
  }
  return true;
}

}  // namespace quorvane::reader
