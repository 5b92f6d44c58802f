#pragma once
#include <memory>
#include <string>

namespace quorvane::protocol {

// Completes one command invocation exactly once: with a compact JSON result, or with a plain
// failure text that the front end receives as the rejection.
class Responder {
 public:
  virtual ~Responder() = default;
  virtual void resolve(std::string result_json) = 0;
  virtual void reject(std::string failure_text) = 0;
};

using ResponderPtr = std::shared_ptr<Responder>;

}  // namespace quorvane::protocol
