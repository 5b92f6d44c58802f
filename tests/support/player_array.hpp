#pragma once
// A player array laid out in test memory as the game keeps it: back-to-back elements written by
// the element builder, the current-year word before the first one, and name texts elsewhere.
#include <cstdint>
#include <functional>
#include <optional>

#include "fixtures/element_builder.hpp"
#include "support/memory_fixture.hpp"

namespace quorvane::testing {

inline constexpr std::uint64_t kArrayRegionBase = 0x1000'0000;
inline constexpr std::uint64_t kNameRegionBase = 0x2'0000'0000;

struct ArrayPlan {
  std::uint64_t count = 0;
  std::uint32_t first_index = 1;
  // The current-year word; nothing places the array at the very start of its region so that the
  // word cannot be read.
  std::optional<std::uint32_t> year = 2025;
  // Changes element k after it has been filled as sample_player(first_index + k, uid_of(k)) with a
  // name pointer to "Player <k>".
  std::function<void(std::uint64_t k, fixtures::Element&)> edit{};
};

struct PlacedArray {
  std::uint64_t first_anchor = 0;
  std::uint64_t count = 0;
  std::uint64_t anchor(std::uint64_t k) const { return first_anchor + k * fixtures::kElementSize; }
};

// The uid sample elements get unless edited.
std::uint32_t default_uid(std::uint64_t k);

PlacedArray place_players(FakeMemory& memory, const ArrayPlan& plan);

}  // namespace quorvane::testing
