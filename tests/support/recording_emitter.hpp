#pragma once
// An event emitter that keeps every event, in emission order, for tests to inspect.
#include <string>
#include <string_view>
#include <vector>

#include "protocol/emitter.hpp"

namespace quorvane::testing {

struct EmittedEvent {
  std::string name;
  std::string payload;  // compact JSON as emitted
};

class RecordingEmitter : public protocol::EventEmitter {
 public:
  void emit(std::string_view event, std::string_view payload_json) noexcept override {
    events.push_back({std::string(event), std::string(payload_json)});
  }
  std::vector<EmittedEvent> events;
};

// One word per event, for comparing whole sequences: "scanning", "reading <done>/<total>",
// "batch <players>", "done", or the event name for anything else.
std::string summarise(const EmittedEvent& event);
std::vector<std::string> summarise(const std::vector<EmittedEvent>& events);

}  // namespace quorvane::testing
