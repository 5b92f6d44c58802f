/*
 * Events are boiled down to short strings by parsing their JSON payloads, so a test can compare a
 * whole run as a list; a payload that isn't valid JSON throws.
 */
#include "support/recording_emitter.hpp"

#include <nlohmann/json.hpp>

namespace quorvane::testing {

std::string summarise(const EmittedEvent& event) {
  const auto payload = nlohmann::json::parse(event.payload);
  if (event.name == "read-progress") {
    // A payload with phase "scanning", done 3 and total 8 gives "scanning 3/8".
    if (payload.at("phase") == "scanning") return "scanning " + payload.at("done").dump() + "/" + payload.at("total").dump();
    return "reading " + payload.at("done").dump() + "/" + payload.at("total").dump();
  }
  if (event.name == "read-batch") return "batch " + std::to_string(payload.at("players").size());
  // A read-done that carries a payload falls through and keeps its event name, which sets it apart
  // from a plain "done".
  if (event.name == "read-done" && payload.is_null()) return "done";
  return event.name;
}

std::vector<std::string> summarise(const std::vector<EmittedEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(summarise(e));
  return out;
}

}  // namespace quorvane::testing
