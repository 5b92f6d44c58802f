#include "app/app_config.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <limits>

namespace quorvane::app {
namespace {

TEST(AppStartup, ContextIsBuiltOnAThreadWithAnEightMebibyteStack) {
  std::size_t stack = 0;
  bool other_thread = false;
  const pthread_t caller = pthread_self();
  const auto ran = run_on_thread_with_stack(kContextStackSize, [&] {
    other_thread = !pthread_equal(caller, pthread_self());
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
  });
  ASSERT_TRUE(ran.has_value()) << ran.error();
  EXPECT_TRUE(other_thread);
  EXPECT_GE(stack, std::size_t{8} << 20);
  EXPECT_EQ(kContextThreadFailure, "unable to create thread with 8MiB stack");
}

TEST(AppStartup, ThreadThatCannotBeCreatedIsReportedNotRun) {
  bool ran_work = false;
  const auto ran = run_on_thread_with_stack(std::numeric_limits<std::size_t>::max() / 2, [&] { ran_work = true; });
  EXPECT_FALSE(ran.has_value());
  EXPECT_FALSE(ran_work);
}

TEST(AppStartup, BuiltInWindowSettings) {
  const AppConfig config;
  EXPECT_EQ(config.product_name, "Quorvane");
  EXPECT_EQ(config.version, "0.0.1");
  EXPECT_EQ(config.window.label, "main");
  EXPECT_EQ(config.window.title, "Quorvane");
  EXPECT_EQ(config.window.width, 1280);
  EXPECT_EQ(config.window.height, 800);
  EXPECT_EQ(config.window.min_width, 1024);
  EXPECT_EQ(config.window.min_height, 680);
}

TEST(AppStartup, DamagedFrontEndStopsTheContext) {
  static const unsigned char garbage[] = {1, 2, 3};
  const assets::EmbeddedAsset broken[] = {{"/index.html", "text/html", garbage, sizeof garbage, 50}};
  EXPECT_FALSE(build_app_context({}, broken).has_value());
  // No front end at all is not fatal: the page says it was not built.
  EXPECT_TRUE(build_app_context({}, {}).has_value());
}

}  // namespace
}  // namespace quorvane::app
