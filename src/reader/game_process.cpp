#include "reader/game_process.hpp"

#include "base/text.hpp"

namespace quorvane::reader {

bool is_game_process_name(std::string_view name) { return base::equals_ascii_case_insensitive(name, "fm.exe"); }

}  // namespace quorvane::reader
