// Whatever the game's memory holds: one element decoded with its name, and a whole read over the
// same bytes. Nothing found in memory may crash the reader.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_support.hpp"
#include "reader/read_loop.hpp"
#include "reader/record.hpp"

using namespace quorvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::BytesSource source{{data, size}};
  const auto element = source.first_bytes();
  if (const auto record = reader::decode_record(element.first(std::min(element.size(), reader::kWindowLength)),
                                                reader::kAnchorInElement)) {
    if (const auto name = reader::read_player_name(source, record->name_pointer)) (void)reader::shorten_name(*name);
    (void)reader::player_age(record->birth_year, static_cast<std::uint32_t>(record->birth_year) + record->ca);
  }
  fuzz::probe_regions(source);
  fuzz::NullSink sink;
  (void)reader::run_read_loop(source, fuzz::kHint, sink);
  return 0;
}
