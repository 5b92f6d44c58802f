#pragma once
#include <string_view>

namespace quorvane::protocol {

// Delivers a named event with an already serialised compact JSON payload to every page.
// Implementations swallow their own delivery failures: a read never stops for an event.
class EventEmitter {
 public:
  virtual ~EventEmitter() = default;
  virtual void emit(std::string_view event, std::string_view payload_json) noexcept = 0;
};

}  // namespace quorvane::protocol
