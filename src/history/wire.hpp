#pragma once
// The JSON answers of the history commands, compact, keys in the order written here. The command
// line prints exactly these texts with --json.
#include <string>
#include <vector>

#include "history/store.hpp"

namespace quorvane::history {

// [{"id","takenAt","saveKey","year","count"}…], newest first.
std::string list_json(const std::vector<ReadInfo>& reads);
// {"from","to","changed":[{"uid","name","ca":{"before","after"},"pa":…,"value":…,"attributes":{NAME:{"before","after"}}}],
//  "appeared":[{"uid","name","ca","pa","value"}],"left":[…],"counts":{"changed","appeared","left"}}
// (counts: before a top limit shortened the lists)
std::string diff_json(const Diff& diff);
// {"uid","name","saveKey","series":[{"readId","takenAt","ca","pa","value","attributes":{NAME:VALUE}}]}
std::string series_json(const Series& series);

}  // namespace quorvane::history
