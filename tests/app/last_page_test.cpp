#include <gtest/gtest.h>

#include "app/last_page.hpp"

namespace quorvane::app {
namespace {

using namespace std::chrono_literals;

TEST(LastPageWatch, EndsOnlyAfterTheLastPageStayedAwayForTheGracePeriod) {
  struct Step {
    std::chrono::milliseconds at;
    std::size_t pages;
    bool ends;
  };
  // No page yet for a long time (a slow browser start); a page; a reload (gone and back within
  // the grace period); two pages, one closed; the last closed for good.
  const Step steps[] = {
      {0ms, 0, false},     {60000ms, 0, false}, {61000ms, 1, false}, {62000ms, 0, false}, {62500ms, 1, false},
      {70000ms, 0, false}, {71000ms, 2, false}, {72000ms, 1, false}, {90000ms, 0, false}, {99999ms, 0, false},
      {100000ms, 0, true},
  };
  LastPageWatch watch(10s);
  const LastPageWatch::Clock::time_point start{};
  for (const auto& step : steps) {
    EXPECT_EQ(watch.observe(step.pages, start + step.at), step.ends) << step.at.count() << " ms";
  }
}

}  // namespace
}  // namespace quorvane::app
