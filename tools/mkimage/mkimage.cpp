// quorvane-mkimage: writes a reproducible synthetic memory image (.qvmem) holding a people array
// of player elements as the game lays them out, their names, the current-year word, decoys and
// unreadable stretches, so every read can run without the game.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "population.hpp"
#include "random.hpp"
#include "fixtures/element_builder.hpp"
#include "fixtures/image_writer.hpp"

namespace quorvane::mkimage {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kPage = 4096;
constexpr std::uint32_t kMaxIndex = 70000;
constexpr std::uint32_t kMaxUid = 0x0FFF'FFFF;
constexpr std::uint32_t kHintIndex = 12350;
constexpr std::uint32_t kHintUid = 29179241;

constexpr const char* kUsage =
    "usage: quorvane-mkimage -o FILE [options]\n"
    "\n"
    "Writes a synthetic Quorvane memory image: a people array of player elements with names, the\n"
    "current-year word, decoy runs, noise and unreadable stretches over several regions. The same\n"
    "seed and options always give the same file.\n"
    "\n"
    "options:\n"
    "  -o, --output FILE     where to write the image (required)\n"
    "  --players N           players in the array, 0 to 70000 (default 30000)\n"
    "  --staff N             people without any position, placed among the players\n"
    "                        (default: one in 25 players, as far as indices 1…70000 allow)\n"
    "  --duplicates N        extra players repeating an earlier player's uid (default 0)\n"
    "  --seed S              seed of every random choice (default 1)\n"
    "  --year Y              the current-year word before the array (default 2025)\n"
    "  --no-hint             leave out the player with index 12350 and uid 29179241, so that\n"
    "                        only the full search finds the array\n"
    "  --size-mib M          grow the image with noise regions to about M MiB in total\n"
    "  --no-decoys           no decoy runs and no anchor-shaped noise\n"
    "  --filler-mib M        put M MiB of memory shaped like a running game's (zero pages, blocks\n"
    "                        of small integers, pointers, random bytes) before the array\n"
    "  --develop N           every N-th player a little better (CA +5, value +10 %, Pace and\n"
    "                        Finishing +1): with the same seed and options otherwise, the image\n"
    "                        of a later read of the same save\n"
    "  -h, --help            this text\n";

struct Options {
  std::string output;
  std::uint32_t players = 30000;
  std::optional<std::uint32_t> staff;
  std::uint32_t duplicates = 0;
  std::uint64_t seed = 1;
  std::uint32_t year = 2025;
  bool hint = true;
  std::uint64_t size_mib = 0;
  std::uint64_t filler_mib = 0;
  bool decoys = true;
  std::uint32_t develop = 0;
};

template <class T>
bool parse_number(std::string_view text, T& out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

// Nothing when the program should stop (help shown or a usage error), with the exit status.
std::optional<Options> parse_options(int argc, char** argv, int& status) {
  Options options;
  status = 0;
  const auto fail = [&](const std::string& message) {
    std::fprintf(stderr, "quorvane-mkimage: %s\n(see quorvane-mkimage --help)\n", message.c_str());
    status = 2;
    return std::nullopt;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return std::nullopt;
    }
    if (arg == "--no-hint") {
      options.hint = false;
      continue;
    }
    if (arg == "--no-decoys") {
      options.decoys = false;
      continue;
    }
    if (i + 1 >= argc) return fail("unknown option or missing value: " + std::string(arg));
    const std::string_view value = argv[++i];
    bool ok = true;
    if (arg == "-o" || arg == "--output") {
      options.output = value;
    } else if (arg == "--players") {
      ok = parse_number(value, options.players) && options.players <= kMaxIndex;
    } else if (arg == "--staff") {
      std::uint32_t staff = 0;
      ok = parse_number(value, staff);
      options.staff = staff;
    } else if (arg == "--duplicates") {
      ok = parse_number(value, options.duplicates);
    } else if (arg == "--seed") {
      ok = parse_number(value, options.seed);
    } else if (arg == "--year") {
      ok = parse_number(value, options.year);
    } else if (arg == "--develop") {
      ok = parse_number(value, options.develop);
    } else if (arg == "--size-mib") {
      ok = parse_number(value, options.size_mib) && options.size_mib <= 1024 * 1024;
    } else if (arg == "--filler-mib") {
      ok = parse_number(value, options.filler_mib) && options.filler_mib <= 1024 * 1024;
    } else {
      return fail("unknown option: " + std::string(arg));
    }
    if (!ok) return fail("bad value for " + std::string(arg) + ": " + std::string(value));
  }
  if (options.output.empty()) return fail("no output file given (-o FILE)");
  const std::uint32_t room = kMaxIndex - options.players;
  if (options.duplicates > room) return fail("players and duplicates together exceed the 70000 record indices");
  if (!options.staff) options.staff = std::min(options.players / 25, room - options.duplicates);
  if (*options.staff > room - options.duplicates) {
    return fail("players, staff and duplicates together exceed the 70000 record indices");
  }
  if (options.duplicates > 0 && options.players == 0) return fail("duplicates need at least one player");
  if (options.hint && options.players == 0) options.hint = false;
  return options;
}

// ---- Layout -----------------------------------------------------------------------------------

struct Region {
  fixtures::RegionEntry entry;
  std::vector<std::uint8_t> bytes;  // empty for noise regions, which are generated while writing
  bool noise = false;
  bool game_like = false;  // noise shaped like a game's heap rather than plain random pages
  std::uint64_t noise_seed = 0;
};

std::uint64_t page_up(std::uint64_t n) { return (n + kPage - 1) / kPage * kPage; }

// Sorted distinct record indices in 1…70000, taking `wanted` when required.
std::vector<std::uint32_t> draw_indices(Random& random, std::uint32_t count, std::optional<std::uint32_t> wanted) {
  std::vector<std::uint32_t> indices;
  indices.reserve(count);
  std::uint32_t needed = count - (wanted ? 1 : 0);
  std::uint32_t left = kMaxIndex - (wanted ? 1 : 0);
  // Selection sampling: every index is kept with probability needed / left, which keeps the
  // order and spreads the gaps evenly.
  for (std::uint32_t index = 1; index <= kMaxIndex; ++index) {
    if (wanted && index == *wanted) {
      indices.push_back(index);
      continue;
    }
    if (needed > 0 && random.below(left) < needed) {
      indices.push_back(index);
      --needed;
    }
    --left;
  }
  return indices;
}

// Writes a run of anchors `count` elements long into bytes at offset; uid_of gives each uid.
template <class UidOf>
void write_anchor_run(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t first_index,
                      std::uint32_t count, UidOf uid_of) {
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::size_t at = offset + k * fixtures::kElementSize + fixtures::kAnchorInElement;
    fixtures::put_u32(bytes, at, first_index + k);
    fixtures::put_u32(bytes, at + 4, uid_of(k));
    fixtures::put_u32(bytes, at + 8, uid_of(k));
  }
}

void fill_noise(std::span<std::uint8_t> out, std::uint64_t seed, bool anchor_noise) {
  Random random(seed);
  // Real memory is mostly zeros, pointers and small numbers: zero pages and random pages mix.
  for (std::size_t page = 0; page < out.size(); page += kPage) {
    const std::size_t n = std::min<std::size_t>(kPage, out.size() - page);
    if (random.chance(0.4)) {
      std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(page), n, std::uint8_t{0});
      continue;
    }
    for (std::size_t i = 0; i + 8 <= n; i += 8) fixtures::put_u64(out, page + i, random.next());
    for (std::size_t i = n - n % 8; i < n; ++i) out[page + i] = static_cast<std::uint8_t>(random.next());
    // Now and then a lone anchor shape: the full search must look at it and move on.
    if (anchor_noise && n >= 64 && random.chance(0.02)) {
      const std::size_t at = page + random.below((n - 12) / 4) * 4;
      const auto uid = static_cast<std::uint32_t>(random.between(1, kMaxUid));
      fixtures::put_u32(out, at, static_cast<std::uint32_t>(random.between(1, kMaxIndex)));
      fixtures::put_u32(out, at + 4, uid);
      fixtures::put_u32(out, at + 8, uid);
    }
  }
}

// What a game's heap looks like page by page: untouched zero pages, arrays of small counters and
// ids (some zero), tables of user-space pointers (some null) and packed or compressed data. Small
// integers now and then line up as index, uid, uid, as they do in real memory, so the full search
// meets the false candidates it meets in a real game.
void fill_game_like(std::span<std::uint8_t> out, std::uint64_t seed) {
  Random random(seed);
  for (std::size_t page = 0; page < out.size(); page += kPage) {
    const std::size_t n = std::min<std::size_t>(kPage, out.size() - page);
    const auto bytes = out.subspan(page, n);
    const double kind = random.unit();
    if (kind < 0.35) {
      std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
    } else if (kind < 0.60) {
      for (std::size_t i = 0; i + 4 <= n; i += 4) {
        fixtures::put_u32(bytes, i, random.chance(0.3) ? 0 : static_cast<std::uint32_t>(random.below(1000)));
      }
    } else if (kind < 0.85) {
      for (std::size_t i = 0; i + 8 <= n; i += 8) {
        fixtures::put_u64(bytes, i, random.chance(0.2) ? 0 : 0x0000'7F00'0000'0000 | (random.next() & 0xFF'FFFF'FFF8));
      }
    } else {
      for (std::size_t i = 0; i + 8 <= n; i += 8) fixtures::put_u64(bytes, i, random.next());
    }
    for (std::size_t i = n - n % 8; i < n; ++i) bytes[i] = 0;
  }
}

struct Summary {
  std::uint64_t first_anchor = 0;
  std::uint64_t elements = 0;
  std::uint32_t accepted = 0;
};

class Builder {
 public:
  explicit Builder(const Options& options) : options_(options), random_(options.seed) {}

  std::vector<Region> build(Summary& summary) {
    std::vector<Region> regions;
    std::uint64_t cursor = 0x1'4000'0000;
    const auto place = [&](Region region, std::uint64_t gap_after) {
      region.entry.base = cursor;
      cursor += page_up(region.entry.size) + gap_after;
      regions.push_back(std::move(region));
    };
    const auto gap = [&] { return kPage * random_.between(16, 4096); };

    // A small "module" region with the short decoys, and a guard right after it.
    place(decoy_region(), 0);
    place(unreadable(random_.between(1, 64) * kPage), gap());
    // Memory shaped like a running game's, all of it before the array, so a search reads it first.
    for (auto& region : noise_regions(options_.filler_mib * kMiB)) {
      region.game_like = true;
      place(std::move(region), gap());
    }

    // Noise before and after the array, three quarters before so that a search reads most of the
    // image before it meets the array.
    auto people = people_array(summary);
    auto names = names_region();
    std::uint64_t fixed = 0;
    for (const auto& r : regions) fixed += r.entry.unreadable ? 0 : r.entry.size;
    fixed += people.entry.size + names.entry.size;
    const std::uint64_t target = options_.size_mib * kMiB;
    const std::uint64_t filler = target > fixed ? target - fixed : 0;
    for (auto& region : noise_regions(filler - filler / 4)) place(std::move(region), gap());
    if (options_.decoys && summary.elements >= 96) place(medium_decoy(summary.elements / 3), gap());
    place(unreadable(256 * kPage), gap());

    summary.first_anchor = cursor + array_start_ + fixtures::kAnchorInElement;
    place(std::move(people), gap());
    // Names live in a heap region of their own; their pointers are patched in once it is placed.
    const std::uint64_t names_base = cursor;
    place(std::move(names), 0);
    place(unreadable(16 * kPage), gap());
    for (auto& region : noise_regions(filler / 4)) place(std::move(region), gap());

    patch_name_pointers(regions, summary, names_base);
    return regions;
  }

 private:
  Region unreadable(std::uint64_t size) { return Region{{0, size, true}, {}, false, 0}; }

  // A later read of the same save: the chosen players grew. Draws no random numbers, so everything
  // else in the image stays as the same seed made it.
  void develop_players() {
    if (options_.develop == 0) return;
    std::uint32_t nth = 0;
    for (auto& person : people_) {
      auto& e = person.element;
      const bool player = std::any_of(e.positions.begin(), e.positions.end(), [](std::uint8_t p) { return p != 0; });
      if (!player || nth++ % options_.develop != 0) continue;
      e.ca = static_cast<std::uint16_t>(std::min(e.ca + 5, 200));
      e.value += e.value / 10;
      for (const auto& attribute : fixtures::kAttributeBytes) {
        if (attribute.name != "Pace" && attribute.name != "Finishing") continue;
        auto& raw = e.attribute_block[attribute.block_offset];
        raw = static_cast<std::uint8_t>(std::min(raw + 5, 100));
      }
    }
  }

  std::uint32_t fresh_uid() {
    for (;;) {
      const auto uid = static_cast<std::uint32_t>(random_.between(1, kMaxUid));
      if (uid != kHintUid && uids_.insert(uid).second) return uid;
    }
  }

  // The short run (too short for the full search) and the run of one repeated uid (found by the
  // full search, refused by verification), amid noise.
  Region decoy_region() {
    Region region;
    region.bytes.assign(8 * kMiB, 0);
    fill_noise(region.bytes, random_.next(), options_.decoys);
    if (options_.decoys) {
      std::vector<std::uint32_t> short_uids;
      for (int k = 0; k < 20; ++k) short_uids.push_back(fresh_uid());
      write_anchor_run(region.bytes, kMiB, 100, 20, [&](std::uint32_t k) { return short_uids[k]; });
      const std::uint32_t same = fresh_uid();
      write_anchor_run(region.bytes, 3 * kMiB, 200, 40, [&](std::uint32_t) { return same; });
    }
    region.entry.size = region.bytes.size();
    return region;
  }

  // A valid, verifiable run shorter than the people array.
  Region medium_decoy(std::uint64_t count) {
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, 500));
    Region region;
    region.bytes.assign(page_up(n * fixtures::kElementSize + 2 * kPage), 0);
    std::vector<std::uint32_t> decoy_uids;
    for (std::uint32_t k = 0; k < n; ++k) decoy_uids.push_back(fresh_uid());
    write_anchor_run(region.bytes, kPage, 1000, n, [&](std::uint32_t k) { return decoy_uids[k]; });
    region.entry.size = region.bytes.size();
    return region;
  }

  std::vector<Region> noise_regions(std::uint64_t total) {
    std::vector<Region> regions;
    while (total >= kPage) {
      const std::uint64_t size = std::min<std::uint64_t>(page_up(random_.between(16, 64) * kMiB), total / kPage * kPage);
      Region region;
      region.entry.size = size;
      region.noise = true;
      region.noise_seed = random_.next();
      regions.push_back(std::move(region));
      total -= size;
    }
    return regions;
  }

  Region people_array(Summary& summary) {
    enum class Slot { player, staff, duplicate };
    const std::uint32_t count = options_.players + *options_.staff + options_.duplicates;
    const auto indices = draw_indices(random_, count, options_.hint ? std::optional(kHintIndex) : std::nullopt);

    // Staff and repeated uids take random slots among the players; never the hinted one, and a
    // repeat never the first slot, so that an earlier player exists for it to repeat.
    std::vector<Slot> slots(count, Slot::player);
    const auto scatter = [&](std::uint32_t how_many, Slot kind) {
      for (std::uint32_t placed = 0; placed < how_many;) {
        const auto k = static_cast<std::size_t>(random_.below(count));
        if (slots[k] != Slot::player || (options_.hint && indices[k] == kHintIndex)) continue;
        if (kind == Slot::duplicate && k == 0) continue;
        slots[k] = kind;
        ++placed;
      }
    };
    scatter(*options_.staff, Slot::staff);
    scatter(options_.duplicates, Slot::duplicate);
    // The first slot must be a player for a repeat to have something to copy.
    if (options_.duplicates > 0 && slots[0] != Slot::player) {
      const auto first_player = std::find(slots.begin(), slots.end(), Slot::player) - slots.begin();
      std::swap(slots[0], slots[static_cast<std::size_t>(first_player)]);
    }

    people_.reserve(count);
    std::vector<std::uint32_t> player_uids;
    for (std::uint32_t k = 0; k < count; ++k) {
      const bool hinted = options_.hint && indices[k] == kHintIndex;
      if (slots[k] == Slot::staff) {
        people_.push_back(make_staff(random_, indices[k], fresh_uid(), options_.year));
        continue;
      }
      // A repeated uid: the reader keeps the earlier player and drops this one.
      const std::uint32_t uid = slots[k] == Slot::duplicate ? player_uids[random_.below(player_uids.size())]
                                : hinted                     ? kHintUid
                                                             : fresh_uid();
      people_.push_back(make_player(random_, indices[k], uid, options_.year));
      if (slots[k] == Slot::player) player_uids.push_back(uid);
    }
    summary.accepted = options_.players;
    summary.elements = people_.size();
    develop_players();

    // A few names that cannot be read.
    for (auto& person : people_) {
      const double r = random_.unit();
      if (r < 0.003) person.form = NameForm::missing;
      else if (r < 0.005) person.form = NameForm::unreadable;
      else if (r < 0.006) person.form = NameForm::blank;
    }

    // The array starts a page into its region; the current-year word sits 132 bytes before it.
    Region region;
    const std::size_t start = kPage;
    region.bytes.assign(page_up(start + people_.size() * fixtures::kElementSize + kPage), 0);
    fixtures::put_u32(region.bytes, start - fixtures::kCurrentYearBeforeArray, options_.year);
    region.entry.size = region.bytes.size();
    array_start_ = start;
    return region;
  }

  Region names_region() {
    Region region;
    name_offsets_.reserve(people_.size());
    for (const auto& person : people_) {
      const auto structure = name_structure(person);
      name_offsets_.push_back(region.bytes.size());
      region.bytes.insert(region.bytes.end(), structure.begin(), structure.end());
      region.bytes.resize((region.bytes.size() + 7) / 8 * 8, 0);
    }
    // The reader fetches 96 bytes from every name; the last one must not run off the region.
    region.bytes.resize(page_up(region.bytes.size() + 96), 0);
    region.entry.size = region.bytes.size();
    return region;
  }

  void patch_name_pointers(std::vector<Region>& regions, const Summary& summary, std::uint64_t names_base) {
    Region* array = nullptr;
    const Region* guard = nullptr;
    for (auto& region : regions) {
      if (region.entry.base + array_start_ + fixtures::kAnchorInElement == summary.first_anchor) array = &region;
      if (region.entry.unreadable && region.entry.base > names_base && !guard) guard = &region;
    }
    for (std::size_t k = 0; k < people_.size(); ++k) {
      auto& element = people_[k].element;
      switch (people_[k].form) {
        case NameForm::missing: element.name_pointer = 0; break;
        case NameForm::unreadable: element.name_pointer = guard->entry.base + 8 * k % guard->entry.size; break;
        default: element.name_pointer = names_base + name_offsets_[k];
      }
      const std::span<std::uint8_t> slot(array->bytes.data() + array_start_ + k * fixtures::kElementSize,
                                         fixtures::kElementSize);
      fill_element_noise(slot, k);
      fixtures::write_element(slot, element);
    }
  }

  // Bytes of an element the layout does not describe: pointers and small numbers, never zero
  // throughout, so that a reader relying on zeros would notice.
  void fill_element_noise(std::span<std::uint8_t> slot, std::size_t k) {
    Random noise(options_.seed ^ (0xA5A5'0000'0000'0000 + k));
    for (std::size_t i = 0; i + 8 <= slot.size(); i += 8) {
      const std::uint64_t word = noise.chance(0.5) ? 0x0000'7FF0'0000'0000 | (noise.next() & 0xFFFF'FFF8)
                                                   : noise.next() & 0xFFFF;
      fixtures::put_u64(slot, i, word);
    }
  }

  const Options& options_;
  Random random_;
  std::unordered_set<std::uint32_t> uids_;
  std::vector<Person> people_;
  std::vector<std::size_t> name_offsets_;
  std::size_t array_start_ = 0;
};

// ---- Writing ----------------------------------------------------------------------------------

bool write_all(int fd, std::span<const std::uint8_t> bytes, std::uint64_t offset) {
  while (!bytes.empty()) {
    const auto n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

int write_image(const Options& options, const std::vector<Region>& regions) {
  std::vector<fixtures::RegionEntry> entries;
  for (const auto& region : regions) entries.push_back(region.entry);
  const auto plan = fixtures::plan_image(entries);

  const int fd = ::open(options.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const auto fail = [&](const char* what) {
    std::fprintf(stderr, "quorvane-mkimage: cannot %s %s: %s\n", what, options.output.c_str(), std::strerror(errno));
    if (fd >= 0) ::close(fd);
    return 1;
  };
  if (fd < 0) return fail("create");
  if (::ftruncate(fd, static_cast<off_t>(plan.file_size)) != 0) return fail("size");
  std::vector<std::uint8_t> table(fixtures::kImageHeaderBytes + fixtures::kImageEntryBytes * entries.size());
  fixtures::write_image_table(table, entries, plan);
  if (!write_all(fd, table, 0)) return fail("write");

  // Noise is generated a few MiB at a time into one buffer, so a 1 GiB image needs no 1 GiB of memory.
  std::vector<std::uint8_t> chunk(8 * kMiB);
  for (std::size_t i = 0; i < regions.size(); ++i) {
    const auto& region = regions[i];
    if (region.entry.unreadable) continue;
    if (!region.noise) {
      if (!write_all(fd, region.bytes, plan.file_offsets[i])) return fail("write");
      continue;
    }
    Random seeds(region.noise_seed);
    for (std::uint64_t done = 0; done < region.entry.size; done += chunk.size()) {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), region.entry.size - done));
      if (region.game_like) {
        fill_game_like(std::span(chunk).first(n), seeds.next());
      } else {
        fill_noise(std::span(chunk).first(n), seeds.next(), options.decoys);
      }
      if (!write_all(fd, std::span(chunk).first(n), plan.file_offsets[i] + done)) return fail("write");
    }
  }
  if (::close(fd) != 0) return fail("close");
  return 0;
}

}  // namespace
}  // namespace quorvane::mkimage

int main(int argc, char** argv) {
  using namespace quorvane::mkimage;
  int status = 0;
  const auto options = parse_options(argc, argv, status);
  if (!options) return status;

  const auto started = std::chrono::steady_clock::now();
  Summary summary;
  Builder builder(*options);
  const auto regions = builder.build(summary);
  if (const int failed = write_image(*options, regions)) return failed;

  std::uint64_t bytes = 0;
  for (const auto& region : regions) bytes += region.entry.unreadable ? 0 : region.entry.size;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("%s: %llu elements (%u players to accept) from anchor 0x%llx, hint %s, year %u, %zu regions, "
              "%.1f MiB readable, written in %.1f s\n",
              options->output.c_str(), static_cast<unsigned long long>(summary.elements), summary.accepted,
              static_cast<unsigned long long>(summary.first_anchor), options->hint ? "present" : "absent",
              options->year, regions.size(), static_cast<double>(bytes) / kMiB, seconds);
  return 0;
}
