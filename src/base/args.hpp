#pragma once
// Command-line words.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace quorvane::base {

// The value of an option written "--name VALUE" or "--name=VALUE" at args[at], moving at past a
// separate value. Nothing when args[at] is not this option; an empty value when it has none.
std::optional<std::string_view> option_value(std::span<const std::string_view> args, std::size_t& at,
                                             std::string_view name);

}  // namespace quorvane::base
