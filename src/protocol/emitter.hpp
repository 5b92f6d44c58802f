#pragma once
#include <span>
#include <string_view>

#include "reader/record.hpp"

namespace quorvane::protocol {

// Delivers a named event with an already serialised compact JSON payload to every page.
// Implementations swallow their own delivery failures: a read never stops for an event.
class EventEmitter {
 public:
  virtual ~EventEmitter() = default;
  virtual void emit(std::string_view event, std::string_view payload_json) noexcept = 0;
  // One read-batch. By default its JSON goes to emit(); a transport whose pages take another
  // form builds that instead (see protocol/columnar.hpp).
  virtual void emit_batch(std::span<const reader::PlayerRecord> players) noexcept;
  // False when every event is dropped unseen, so a caller may spare serialising them.
  virtual bool listening() const noexcept { return true; }
};

// Drops every event: for callers that want a command's answer only.
class SilentEmitter final : public EventEmitter {
 public:
  void emit(std::string_view, std::string_view) noexcept override {}
  bool listening() const noexcept override { return false; }
};

}  // namespace quorvane::protocol
