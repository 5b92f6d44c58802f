#pragma once
// A responder that settles a future, so a test can wait for a command that completes on another
// thread.
#include <atomic>
#include <future>
#include <string>
#include <thread>

#include "protocol/responder.hpp"

namespace quorvane::testing {

struct Outcome {
  bool resolved = false;
  std::string text;  // the result JSON or the failure text
  std::thread::id thread;
};

class PromiseResponder final : public protocol::Responder {
 public:
  std::future<Outcome> outcome() { return promise_.get_future(); }
  void resolve(std::string result_json) override { settle({true, std::move(result_json), std::this_thread::get_id()}); }
  void reject(std::string failure_text) override { settle({false, std::move(failure_text), std::this_thread::get_id()}); }
  int settled() const { return settled_; }

 private:
  void settle(Outcome outcome) {
    ++settled_;
    promise_.set_value(std::move(outcome));
  }
  std::promise<Outcome> promise_;
  std::atomic<int> settled_ = 0;
};

}  // namespace quorvane::testing
