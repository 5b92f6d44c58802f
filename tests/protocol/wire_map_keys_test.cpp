// Map keys are escaped once per shared name list and reused; whatever the order in which lists
// come and go, each map must be written with its own keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/wire.hpp"

namespace quorvane::protocol {
namespace {

std::string map_json(const reader::ByteMap& map) {
  reader::PlayerRecord record;
  record.attrs = map;
  const std::string json = to_json(record);
  const auto from = json.find("\"attrs\":") + 8;
  return json.substr(from, json.find(",\"positions\"") - from);
}

TEST(WireMapKeys, EveryMapIsWrittenWithItsOwnKeys) {
  // More lists than are kept at once, interleaved, some with keys that need escaping.
  std::vector<reader::ByteMap> maps;
  std::vector<std::string> expected;
  for (int i = 0; i < 7; ++i) {
    const std::string key = i % 2 == 0 ? "Key" + std::to_string(i) : "Q\"" + std::to_string(i) + "\\";
    maps.push_back(reader::ByteMap{{key, static_cast<std::uint8_t>(i * 40)}, {"z", 7}});
    const std::string escaped = i % 2 == 0 ? key : "Q\\\"" + std::to_string(i) + "\\\\";
    expected.push_back("{\"" + escaped + "\":" + std::to_string(i * 40) + ",\"z\":7}");
  }
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < maps.size(); ++i) {
      const std::size_t at = round == 1 ? maps.size() - 1 - i : i;
      EXPECT_EQ(map_json(maps[at]), expected[at]);
    }
  }
  EXPECT_EQ(map_json(reader::ByteMap{}), "{}");
}

}  // namespace
}  // namespace quorvane::protocol
