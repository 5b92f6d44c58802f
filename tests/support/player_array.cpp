/*
 * Two regions are added to the memory, one for the elements and one for fixed-size name blocks,
 * and each element points at the block with its own index.
 */
#include "support/player_array.hpp"

#include <algorithm>
#include <string>

namespace quorvane::testing {

std::uint32_t default_uid(std::uint64_t k) { return 1000 + static_cast<std::uint32_t>(k); }

PlacedArray place_players(FakeMemory& memory, const ArrayPlan& plan) {
  constexpr std::uint64_t kNameBlock = 96;
  // Room for the year word in front of the first element; without a year the elements start at the
  // region's base.
  const std::uint64_t lead = plan.year ? 4096 : 0;
  auto& array = memory.add_region(kArrayRegionBase, lead + plan.count * fixtures::kElementSize);
  auto& names = memory.add_region(kNameRegionBase, plan.count * kNameBlock);
  if (plan.year) fixtures::put_u32(array, lead - fixtures::kCurrentYearBeforeArray, *plan.year);
  for (std::uint64_t k = 0; k < plan.count; ++k) {
    fixtures::Element element = fixtures::sample_player(plan.first_index + static_cast<std::uint32_t>(k), default_uid(k));
    element.name_pointer = kNameRegionBase + k * kNameBlock;
    const auto name = fixtures::name_block_utf8("Player " + std::to_string(k), kNameBlock);
    std::copy(name.begin(), name.begin() + kNameBlock, names.begin() + static_cast<std::ptrdiff_t>(k * kNameBlock));
    // Runs after the defaults are set and before the element is written, so an edit can override
    // any field, the name pointer included.
    if (plan.edit) plan.edit(k, element);
    fixtures::write_element(std::span(array).subspan(lead + k * fixtures::kElementSize, fixtures::kElementSize), element);
  }
  // Anchors point inside an element, not at its start, hence the added offset.
  return {kArrayRegionBase + lead + fixtures::kAnchorInElement, plan.count};
}

}  // namespace quorvane::testing
