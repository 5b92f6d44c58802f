/*
 * Checks what the application settles at startup: the large-stack thread for building its context,
 * the default window settings, the handling of a damaged front end and the folder for web storage.
 * The tests share no fixture, but the last one changes the environment of the whole process, so it
 * must not run beside threads that read it.
 */
#include "app/app_config.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "platform/thread.hpp"

namespace quorvane::app {
namespace {

TEST(AppStartup, ContextIsBuiltOnAThreadWithAnEightMebibyteStack) {
  // The work writes these locals by reference from another thread, so the checks below need
  // run_on_thread_with_stack to return only once the work has ended.
  std::size_t stack = 0;
  bool other_thread = false;
  const pthread_t caller = pthread_self();
  const auto ran = platform::run_on_thread_with_stack(kContextStackSize, [&] {
    other_thread = !pthread_equal(caller, pthread_self());
    pthread_attr_t attributes;
    // A failed ASSERT leaves only the lambda, not the test; stack then stays 0 and the size check
    // below fails as well.
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
  });
  ASSERT_TRUE(ran.has_value()) << ran.error();
  EXPECT_TRUE(other_thread);
  // 8 << 20 is 8,388,608 bytes. At least that much is asked for, so a size the system rounds up
  // still passes.
  EXPECT_GE(stack, std::size_t{8} << 20);
  EXPECT_EQ(kContextThreadFailure, "unable to create thread with 8MiB stack");
}

TEST(AppStartup, ThreadThatCannotBeCreatedIsReportedNotRun) {
  bool ran_work = false;
  // Half the largest size_t is about 9.2 × 10^18 bytes on a 64-bit system, more than an address
  // space can hold, so the thread cannot be created.
  const auto ran = platform::run_on_thread_with_stack(std::numeric_limits<std::size_t>::max() / 2, [&] { ran_work = true; });
  EXPECT_FALSE(ran.has_value());
  EXPECT_FALSE(ran_work);
}

// The desktop window test measures the same 1280 by 800 and the 1024 by 680 minimum on screen, so
// a changed default has to be changed there too.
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
  // One bad entry must fail the whole context.
  const assets::EmbeddedAsset broken[] = {{"/index.html", "text/html", garbage, sizeof garbage, 50}};
  EXPECT_FALSE(build_app_context({}, broken).has_value());
  // No front end at all is not fatal: the page says it was not built.
  EXPECT_TRUE(build_app_context({}, {}).has_value());
}

// Each variable in turn decides the folder, the first set one winning; empty counts as unset.
TEST(AppStartup, WebStorageFolderFollowsTheDataVariables) {
  // A null pointer means the variable is unset, "" that it is set but empty.
  struct Case {
    const char* data_dir;
    const char* xdg_data_home;
    const char* home;
    std::optional<std::filesystem::path> expected;
  };
  // QUORVANE_DATA_DIR gets just "/web" appended, the shared locations "quorvane/web". In the
  // second row the empty first variable is passed over and /x decides; in the last nothing usable
  // is left and no folder results.
  const Case cases[] = {
      {"/q", "/x", "/h", "/q/web"},
      {"", "/x", "/h", "/x/quorvane/web"},
      {nullptr, nullptr, "/h", "/h/.local/share/quorvane/web"},
      {nullptr, "", "", std::nullopt},
  };
  // The 1 lets setenv overwrite the value left by the previous row.
  const auto set = [](const char* name, const char* value) {
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  };
  const char* saved_home = std::getenv("HOME");
  // Copied because later setenv and unsetenv calls may invalidate the pointer from getenv; after
  // them saved_home serves only to tell whether HOME was set.
  const std::string home = saved_home ? saved_home : "";
  for (const auto& c : cases) {
    set("QUORVANE_DATA_DIR", c.data_dir);
    set("XDG_DATA_HOME", c.xdg_data_home);
    set("HOME", c.home);
    EXPECT_EQ(web_storage_folder(), c.expected) << (c.home ? c.home : "(no HOME)");
  }
  unsetenv("QUORVANE_DATA_DIR");
  unsetenv("XDG_DATA_HOME");
  set("HOME", saved_home ? home.c_str() : nullptr);
}

}  // namespace
}  // namespace quorvane::app
