// A second process for the history tests: saves made-up reads into a history file.
//   history_saver FILE COUNT SEED TIMES
// Prints "saving" once the store is open (the readiness line the tests wait for), then saves the
// read TIMES times, a little developed each time; exits 0 when every save succeeded.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "history/store.hpp"
#include "players.hpp"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: history_saver FILE COUNT SEED TIMES\n");
    return 2;
  }
  const auto count = std::strtoul(argv[2], nullptr, 10);
  const auto seed = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
  const auto times = std::strtoul(argv[4], nullptr, 10);
  auto store = quorvane::history::Store::open(argv[1]);
  if (!store) {
    std::fprintf(stderr, "%s\n", store.error().c_str());
    return 1;
  }
  std::printf("saving\n");
  std::fflush(stdout);
  auto players = quorvane::testing::make_read(count, seed);
  for (unsigned long n = 0; n < times; ++n) {
    auto saved = store->save(players, static_cast<std::int64_t>(n));
    if (!saved) {
      std::fprintf(stderr, "save %lu: %s\n", n, saved.error().c_str());
      return 1;
    }
    players = quorvane::testing::develop(players, 9, 2026);
  }
  return 0;
}
