/*
 * Runs `quorvane update` as a child process from a temporary install and checks its exit status,
 * its texts and the program file it leaves behind. The fixture copies the test program into that
 * install and points it to a loopback server through an environment variable. Tests set the
 * server's answers first, through publish or a route of their own, and then start the copy with
 * run, because the child asks the server while it runs.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/update_signing.hpp"
#include "support/http_server.hpp"
#include "support/temp_dir.hpp"

namespace quorvane::update {
namespace {

using namespace update_testing;

// `quorvane update` run from a portable install, against a loopback update server.
class UpdateCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path() / "Quorvane";
    fs::create_directories(root_ / "bin");
    // An install replaces this file, so the tests work on a copy and the built program stays as it
    // was.
    fs::copy_file(QV_UPDATE_TEST_PROGRAM, root_ / "bin" / "quorvane");
    key_.secret_file = QV_UPDATE_TEST_SECRET_KEY;
    key_.public_file = QV_UPDATE_TEST_PUBLIC_KEY;
    // The program fills in the placeholders itself. For version 0.0.1 on 64-bit Linux the path
    // becomes /updates/linux/x86_64/0.0.1, the one the tests route.
    setenv("QUORVANE_UPDATE_ENDPOINT", server_.url("/updates/{{target}}/{{arch}}/{{current_version}}").c_str(), 1);
  }
  void TearDown() override { unsetenv("QUORVANE_UPDATE_ENDPOINT"); }

  void publish(const std::string& version, bool good_signature = true) {
    const auto archive = make_tarball(dir_.path() / "work", version);
    auto package = read_file(archive);
    const auto signature = sign(key_, archive);
    // The signature was made over the archive as built. Flipping one bit afterwards leaves the
    // size unchanged and makes only the signature check fail.
    if (!good_signature) package.back() ^= 0x01;
    server_.route("/p.tar.gz", {200, package});
    // The JSON is joined from plain strings, so the version must not hold characters that need
    // escaping.
    server_.route("/updates/linux/x86_64/0.0.1",
                  {200,
                   R"({"version":")" + version + R"(","notes":"Reads faster.","pub_date":"2026-12-16","url":")" +
                       server_.url("/p.tar.gz") + R"(","signature":")" + base64(signature) + "\"}",
                   "application/json"});
  }

  testing::ProgramResult run(const std::vector<std::string>& args) {
    std::vector<std::string> argv{(root_ / "bin" / "quorvane").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return testing::run_program(argv);
  }

  testing::TempDir dir_;
  testing::HttpServer server_;
  fs::path root_;
  KeyPair key_;
};

TEST_F(UpdateCommand, CheckSaysUpToDateOrWhatIsOffered) {
  // Status 204, an answer without content, is how the server says that there is nothing newer.
  server_.route("/updates/linux/x86_64/0.0.1", {204, ""});
  auto result = run({"update", "--check"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "Quorvane 0.0.1 is up to date.\n");

  publish("0.0.2");
  result = run({"update", "--check"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("Quorvane 0.0.2 is available (this is 0.0.1), released 2026-12-16."), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("Reads faster."), std::string::npos) << result.out;
  // Each of the two checks makes one request; fetching the package would add a third.
  EXPECT_EQ(server_.requests().size(), 2u) << "a check downloads nothing";
}

TEST_F(UpdateCommand, InstallsAVerifiedPackageWithAProgressBar) {
  publish("0.0.2");
  const auto result = run({"update"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("Quorvane 0.0.2 was verified and installed."), std::string::npos) << result.out;
  // The progress bar goes to standard error, which leaves the outcome alone on standard output.
  EXPECT_NE(result.err.find("100%"), std::string::npos) << result.err;
  // Starting the installed file shows that it was replaced and can run: the packaged program
  // prints just its version.
  EXPECT_EQ(testing::run_program({(root_ / "bin" / "quorvane").string()}).out, "0.0.2\n");
}

TEST_F(UpdateCommand, RefusalsExitNonZeroWithTheReasonAndChangeNothing) {
  publish("0.0.2", /*good_signature=*/false);
  const auto before = read_file(root_ / "bin" / "quorvane");
  auto result = run({"update"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("quorvane update: The package does not match its signature; nothing was changed."),
            std::string::npos)
      << result.err;
  EXPECT_EQ(read_file(root_ / "bin" / "quorvane"), before);

  server_.route("/updates/linux/x86_64/0.0.1", {500, "down"});
  result = run({"update", "--check"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("answered with status 500"), std::string::npos) << result.err;

  // This overwrites the value from SetUp, and TearDown removes it. Plain http to a host other than
  // loopback is refused.
  setenv("QUORVANE_UPDATE_ENDPOINT", "http://updates.example.org/{{current_version}}", 1);
  result = run({"update", "--check"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("only for loopback"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace quorvane::update
