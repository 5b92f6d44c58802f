/*
 * Turns successive page counts into an end signal, timing the grace period from the first zero
 * count after a page.
 */
#include "app/last_page.hpp"

namespace quorvane::app {

bool LastPageWatch::observe(std::size_t pages, Clock::time_point now) {
  if (pages > 0) {
    seen_page_ = true;
    empty_since_.reset();
    return false;
  }
  if (!seen_page_) return false;
  if (!empty_since_) empty_since_ = now;
  return now - *empty_since_ >= grace_;
}

}  // namespace quorvane::app
