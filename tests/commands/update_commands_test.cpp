/*
 * Runs the update commands in this process, from a check to an installed package, against a
 * loopback server and a key pair made for the test. The service takes a command, its JSON
 * arguments and a responder; FutureResponder turns the answer into a future the test can wait on.
 * The steps build on each other: the rid for the install comes from the check before it, and the
 * last part reuses the same install with a spoiled package.
 */
#include <gtest/gtest.h>

#include <boost/asio/thread_pool.hpp>
#include <future>
#include <nlohmann/json.hpp>
#include <string>

#include "commands/update_commands.hpp"
#include "support/update_signing.hpp"
#include "support/http_server.hpp"
#include "support/recording_emitter.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::update {
namespace {

using namespace update_testing;

// The text is JSON when resolved is true and a plain message when it is false.
struct Answer {
  bool resolved;
  std::string text;
};

// Good for one answer: a second resolve or reject would make the promise throw, so each command
// gets a new responder.
class FutureResponder final : public protocol::Responder {
 public:
  void resolve(std::string result_json) override { promise_.set_value({true, std::move(result_json)}); }
  void reject(std::string failure_text) override { promise_.set_value({false, std::move(failure_text)}); }
  std::future<Answer> answer() { return promise_.get_future(); }

 private:
  std::promise<Answer> promise_;
};

// The update commands over the updater: check, then download-and-install by the offer's rid with
// the progress as update-progress events before the answer.
TEST(UpdateCommands, ChecksThenInstallsByRidWithProgressEvents) {
  quorvane::testing::TempDir dir;
  quorvane::testing::HttpServer server;
  const auto key = make_key_pair(dir.path() / "keys", "k");
  const auto root = dir.path() / "apps" / "quorvane";
  // The scripts of the two versions differ only in the number they echo, so the file's text shows
  // which one is installed.
  write_file(root / "bin" / "quorvane", "#!/bin/sh\necho 0.0.1\n", true);
  const auto archive = make_tarball(dir.path() / "work", "0.0.2");
  server.route("/pkg", {200, read_file(archive)});
  server.route("/u/0.0.1", {200,
                            R"({"version":"0.0.2","notes":"New","pub_date":"2026-12-16","url":")" + server.url("/pkg") +
                                R"(","signature":")" + base64(sign(key, archive)) + "\"}",
                            "application/json"});

  UpdaterConfig config;
  config.current_version = "0.0.1";
  config.endpoint = server.url("/u/{{current_version}}");
  config.public_key_base64 = key.public_base64;
  config.executable = root / "bin" / "quorvane";
  config.dpkg_info = dir.path() / "no-dpkg";
  boost::asio::thread_pool pool(2);
  auto emitter = std::make_shared<quorvane::testing::RecordingEmitter>();
  const auto service = commands::update_commands(pool, emitter, config);

  auto ask = [&](std::string_view command, std::string_view args) {
    auto responder = std::make_shared<FutureResponder>();
    // The future is taken before the service gets the responder, as the answer may come from
    // another thread. get then blocks until there is one, so ask is only for commands the service
    // accepts.
    auto answer = responder->answer();
    EXPECT_TRUE(service(command, args, responder)) << command;
    return answer.get();
  };

  // False tells the caller that the command is not one of this service's, and the responder is
  // left unanswered.
  EXPECT_FALSE(service("read_players", "{}", std::make_shared<FutureResponder>()));
  const auto checked = ask("update_check", "{}");
  ASSERT_TRUE(checked.resolved) << checked.text;
  const auto offer = nlohmann::json::parse(checked.text);
  EXPECT_EQ(offer["currentVersion"], "0.0.1");
  EXPECT_EQ(offer["version"], "0.0.2");
  EXPECT_EQ(offer["date"], "2026-12-16");
  EXPECT_EQ(offer["body"], "New");
  EXPECT_EQ(offer["rawJson"]["url"], server.url("/pkg"));

  const auto stale = ask("update_download_and_install", R"({"rid":999})");
  EXPECT_FALSE(stale.resolved);
  EXPECT_EQ(stale.text, "No update with this id was offered; check for updates again.");
  // An unknown rid is turned down before a download starts, so not even a Started event appears.
  EXPECT_TRUE(emitter->events.empty());

  const auto installed =
      ask("update_download_and_install", R"({"rid":)" + std::to_string(offer["rid"].get<int>()) + "}");
  ASSERT_TRUE(installed.resolved) << installed.text;
  EXPECT_EQ(installed.text, "null");
  EXPECT_EQ(read_file(root / "bin" / "quorvane"), "#!/bin/sh\necho 0.0.2\n");
  // Started, at least one report of progress and Finished; how many come between depends on the
  // pieces the download arrives in.
  ASSERT_GE(emitter->events.size(), 3u);
  for (const auto& e : emitter->events) EXPECT_EQ(e.name, "update-progress");
  EXPECT_EQ(emitter->events.front().payload,
            R"({"event":"Started","data":{"contentLength":)" + std::to_string(read_file(archive).size()) + "}}");
  EXPECT_EQ(emitter->events.back().payload, R"({"event":"Finished"})");

  // A failure reaches the page as the plain failure text.
  server.route("/pkg", {200, "not the package"});
  // The configured version is still 0.0.1, so 0.0.2 is offered again. Its signature is unchanged
  // while the package now has other bytes.
  const auto again = nlohmann::json::parse(ask("update_check", "{}").text);
  const auto refused = ask("update_download_and_install", R"({"rid":)" + std::to_string(again["rid"].get<int>()) + "}");
  EXPECT_FALSE(refused.resolved);
  EXPECT_EQ(refused.text, "The package does not match its signature; nothing was changed.");
  // Waits for the pool's remaining work before the objects it may use are destroyed.
  pool.join();
}

}  // namespace
}  // namespace quorvane::update
