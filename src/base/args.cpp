/*
 * Matches one word against an option name; at must be a valid index on entry, and moves only when
 * the next word is taken as the value.
 */
#include "base/args.hpp"

namespace quorvane::base {

std::optional<std::string_view> option_value(std::span<const std::string_view> args, std::size_t& at,
                                             std::string_view name) {
  const std::string_view word = args[at];
  if (word == name) return at + 1 < args.size() ? args[++at] : std::string_view{};
  // "--image=a=b" gives "a=b", while "--images" is no match for "--image".
  if (word.size() > name.size() && word.starts_with(name) && word[name.size()] == '=') return word.substr(name.size() + 1);
  return std::nullopt;
}

}  // namespace quorvane::base
