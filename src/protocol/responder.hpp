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
  // The same result going to several callers: a transport that can send it without a copy of its
  // own overrides this.
  virtual void resolve_shared(std::shared_ptr<const std::string> result_json) { resolve(std::string{*result_json}); }
};

using ResponderPtr = std::shared_ptr<Responder>;

}  // namespace quorvane::protocol
