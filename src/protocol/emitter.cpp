#include "protocol/emitter.hpp"

#include <string>

#include "protocol/wire.hpp"

namespace quorvane::protocol {

void EventEmitter::emit_batch(std::span<const reader::PlayerRecord> players) noexcept {
  try {
    // Reused, so later batches are written into memory already touched.
    thread_local std::string payload;
    payload.clear();
    append_json(payload, ReadBatch{players});
    emit(kReadBatchEvent, payload);
  } catch (...) {
    // A batch that cannot be written is dropped like any event that cannot be delivered.
  }
}

}  // namespace quorvane::protocol
