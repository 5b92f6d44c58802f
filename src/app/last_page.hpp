#pragma once
// When the app shown in a browser window ends: once its last page has gone and no page came back
// within a short grace period (a reload closes the page's connection and opens a new one). Until
// the first page arrives nothing ends it: a browser may take a while to start.
#include <chrono>
#include <cstddef>
#include <optional>

namespace quorvane::app {

class LastPageWatch {
 public:
  using Clock = std::chrono::steady_clock;
  explicit LastPageWatch(Clock::duration grace) : grace_(grace) {}

  // The number of pages open at `now`; true when the app should end.
  bool observe(std::size_t pages, Clock::time_point now);

 private:
  Clock::duration grace_;
  bool seen_page_ = false;
  std::optional<Clock::time_point> empty_since_;
};

}  // namespace quorvane::app
