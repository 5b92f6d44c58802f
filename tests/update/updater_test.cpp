/*
 * Drives the updater from the check to the installed files, against an HTTP server inside the test
 * and a small installed program in a temporary folder. A test publishes a signed tarball and a
 * release document, gets an offer from check_for_update and hands it to download_and_install. It
 * then compares the error text, the progress events and the files on disk. Tests for refusals
 * start from a good package and spoil one thing, so that the step under test is the one that
 * refuses.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/update_signing.hpp"
#include "support/http_server.hpp"
#include "support/temp_dir.hpp"
#include "update/updater.hpp"

namespace quorvane::update {
namespace {

using namespace update_testing;
using quorvane::testing::HttpReply;
using quorvane::testing::HttpServer;

// What the endpoint template in SetUp becomes for linux, x86_64 and version 0.0.1; the release
// document has to be routed here to be found.
constexpr const char* kCheckPath = "/updates/linux/x86_64/0.0.1";

// Key pairs are made once for the suite, as each needs a run of minisign. The folder, server and
// configuration are ordinary members, so each test gets fresh ones.
class Updater : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    keys_ = new quorvane::testing::TempDir();
    ours_ = new KeyPair(make_key_pair(keys_->path(), "ours"));
    theirs_ = new KeyPair(make_key_pair(keys_->path(), "theirs"));
  }
  static void TearDownTestSuite() {
    delete ours_;
    delete theirs_;
    delete keys_;
  }

  // Runs before each test, and is called once more by hand where a test installs twice. It must
  // therefore be able to run over an existing installation, whose two files it overwrites with
  // version 0.0.1.
  void SetUp() override {
    unsetenv("QUORVANE_UPDATE_ENDPOINT");
    // The installed program: a portable folder holding bin/quorvane.
    root_ = dir_.path() / "apps" / "quorvane";
    write_file(root_ / "bin" / "quorvane", "#!/bin/sh\necho 0.0.1\n", true);
    write_file(root_ / "share" / "quorvane" / "VERSION", "0.0.1\n");
    // Starts out empty, so no package manager claims the program until a test writes a list here.
    fs::create_directories(dir_.path() / "dpkg");
    config_.current_version = "0.0.1";
    config_.endpoint = server_.url("/updates/{{target}}/{{arch}}/{{current_version}}");
    config_.public_key_base64 = ours_->public_base64;
    config_.executable = root_ / "bin" / "quorvane";
    config_.dpkg_info = dir_.path() / "dpkg";
    // Short limits let the tests with a stalling server finish quickly; those servers wait 4 or 5
    // seconds, well past the 1 second allowed here.
    config_.check_limits.stall = std::chrono::seconds(1);
    config_.check_limits.total = std::chrono::seconds(5);
    config_.download_limits.stall = std::chrono::seconds(1);
    config_.download_limits.total = std::chrono::seconds(20);
  }

  // Routes a release document for version in place of the one before. The signature is passed as
  // minisign text and encoded here. Version and notes go into the JSON unescaped, so they must
  // hold no quotes or backslashes.
  void offer_release(const std::string& version, const std::string& signature, const std::string& notes = "Notes") {
    server_.route(kCheckPath, {200,
                               R"({"version":")" + version + R"(","notes":")" + notes +
                                   R"(","pub_date":"2026-12-16T12:00:00Z","platforms":{"linux-x86_64":{"url":")" +
                                   server_.url("/pkg.tar.gz") + R"(","signature":")" + base64(signature) + "\"}}}",
                               "application/json"});
  }

  // Publishes a package: the tarball on /pkg.tar.gz, a release document signed over it.
  std::string publish(const std::string& version = "0.0.2", bool legacy = false) {
    // The archive stays in the work folder under a name made from the version, so a test can find
    // it and sign it again.
    const auto archive = make_tarball(dir_.path() / "work", version);
    const auto signature = sign(*ours_, archive, legacy);
    server_.route("/pkg.tar.gz", {200, read_file(archive)});
    offer_release(version, signature);
    return read_file(archive);
  }

  // Checks for an update and expects one. On failure the test is marked as failed but goes on with
  // an empty Offer, so nothing empty is dereferenced.
  Offer checked() {
    auto offer = check_for_update(config_);
    EXPECT_TRUE(offer && *offer) << (offer ? "no offer" : offer.error());
    return offer && *offer ? **offer : Offer{};
  }

  // Events gather here over successive installs; a test that compares them has to clear the list
  // first.
  std::vector<std::string> events_;
  std::expected<void, std::string> install(const Offer& offer) {
    return download_and_install(config_, offer, [&](const DownloadEvent& e) { events_.push_back(download_event_json(e)); });
  }

  // A refused update leaves the installed files as they were and nothing beside them.
  void expect_refused_and_untouched(const std::expected<void, std::string>& result, const std::string& says) {
    // ASSERT returns from this helper alone, not from the calling test, which goes on with its
    // next case.
    ASSERT_FALSE(result) << "installed although it should have been refused";
    EXPECT_NE(result.error().find(says), std::string::npos) << result.error();
    EXPECT_TRUE(result.error().ends_with("nothing was changed.")) << result.error();
    // Compares the whole tree, so an added file fails here just as a changed or missing one does.
    EXPECT_EQ(snapshot(root_), (std::map<std::string, std::string>{{"bin/quorvane", "#!/bin/sh\necho 0.0.1\n"},
                                                                   {"share/quorvane/VERSION", "0.0.1\n"}}));
    // Looks one level up as well, where a leftover download, unpacked folder or backup beside the
    // program would show.
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(root_.parent_path())) beside.push_back(e.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"quorvane"});
  }

  static inline quorvane::testing::TempDir* keys_ = nullptr;
  static inline KeyPair* ours_ = nullptr;
  static inline KeyPair* theirs_ = nullptr;
  quorvane::testing::TempDir dir_;
  HttpServer server_;
  fs::path root_;
  UpdaterConfig config_;
};

// "No update" is a successful result that holds an empty optional, distinct from an error. The
// recorded request also shows that the template was filled in before it was sent.
TEST_F(Updater, CheckAsksForThisBuildAndReportsNoUpdateOn204) {
  server_.route(kCheckPath, {204, ""});
  const auto offer = check_for_update(config_);
  ASSERT_TRUE(offer) << offer.error();
  EXPECT_FALSE(*offer);
  ASSERT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(server_.requests()[0].target, kCheckPath);
  EXPECT_EQ(server_.requests()[0].accept, "application/json");
}

TEST_F(Updater, CheckOffersOnlyNewerVersions) {
  // Semantic version order decides: 0.0.1-rc.1 comes before 0.0.1 and is not offered, while
  // 0.0.2-beta is a pre-release of a later version and is.
  for (const auto& [version, offered] :
       std::vector<std::pair<std::string, bool>>{{"0.0.1", false}, {"0.0.0", false}, {"0.0.1-rc.1", false},
                                                 {"0.0.2-beta", true}, {"0.1.0", true}}) {
    // This is no usable signature, yet newer versions are still offered: the signature is judged
    // when installing, not when checking.
    offer_release(version, "untrusted comment: x\n");
    const auto offer = check_for_update(config_);
    ASSERT_TRUE(offer) << offer.error();
    EXPECT_EQ(offer->has_value(), offered) << version;
  }
  // The server still holds the document from the last round, hence 0.1.0.
  const auto offer = checked();
  EXPECT_EQ(offer.current_version, "0.0.1");
  EXPECT_EQ(offer.release.version, "0.1.0");
  const auto json = offer_json(offer, 7);
  EXPECT_TRUE(json.starts_with(
      R"({"rid":7,"currentVersion":"0.0.1","version":"0.1.0","date":"2026-12-16T12:00:00Z","body":"Notes","rawJson":{)"))
      << json;
}

TEST_F(Updater, CheckFailuresSayWhatWentWrong) {
  struct Case {
    HttpReply reply;
    const char* says;
  };
  // The body of 2 << 20 spaces is 2 MiB, over the limit for a release document. The last reply is
  // held back for 4 seconds, against a stall limit of 1 second.
  const std::vector<Case> cases{
      {{500, "oops"}, "answered with status 500"},
      {{404, ""}, "answered with status 404"},
      {{200, "{\"version\":", "application/json"}, "release document is invalid: it is not JSON"},
      {{200, R"({"version":"0.0.2"})", "application/json"}, "`url` is missing"},
      {{200, std::string(2 << 20, ' ')}, "larger than the limit"},
      {{200, "{}", "application/json", true, std::nullopt, std::chrono::milliseconds(4000)}, "stopped answering"},
  };
  for (const auto& c : cases) {
    server_.route(kCheckPath, c.reply);
    const auto started = std::chrono::steady_clock::now();
    const auto offer = check_for_update(config_);
    ASSERT_FALSE(offer) << c.says;
    EXPECT_NE(offer.error().find(c.says), std::string::npos) << offer.error();
    // The stalling server waits 4 seconds, so finishing sooner proves that the client gave up by
    // itself.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4)) << c.says;
  }
  // Nobody listening.
  config_.endpoint = "http://127.0.0.1:1/{{current_version}}";
  const auto refused = check_for_update(config_);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("could not reach"), std::string::npos) << refused.error();
}

TEST_F(Updater, TheEnvironmentRedirectsTheCheckOnlyToHttpsOrLoopback) {
  server_.route("/staging/0.0.1", {204, ""});
  // Names under .invalid never resolve, so the check can succeed only if the environment variable
  // replaced this endpoint.
  config_.endpoint = "https://updates.invalid/updates/{{target}}/{{arch}}/{{current_version}}";
  setenv("QUORVANE_UPDATE_ENDPOINT", server_.url("/staging/{{current_version}}").c_str(), 1);
  const auto offer = check_for_update(config_);
  unsetenv("QUORVANE_UPDATE_ENDPOINT");
  ASSERT_TRUE(offer) << offer.error();
  EXPECT_EQ(server_.requests().at(0).target, "/staging/0.0.1");
}

TEST_F(Updater, AGoodPackageIsVerifiedAndInstalledWithProgressInOrder) {
  // Each round covers two things at once: first a stated length with a prehashed signature, then
  // no length with a legacy one.
  for (const bool send_length : {true, false}) {
    // Puts version 0.0.1 back, so the second round replaces the same old files instead of the
    // result of the first.
    SetUp();
    events_.clear();
    const auto package = publish(send_length ? "0.0.2" : "0.0.3", /*legacy=*/!send_length);
    // publish has already routed the package with its length; this replaces that route with the
    // same bytes and no length.
    if (!send_length) {
      HttpReply reply{200, package};
      reply.send_length = false;
      server_.route("/pkg.tar.gz", reply);
    }
    const auto offer = checked();
    const auto result = install(offer);
    ASSERT_TRUE(result) << result.error();
    const std::string version = offer.release.version;
    EXPECT_EQ(snapshot(root_), (std::map<std::string, std::string>{
                                   {"bin/quorvane", "#!/bin/sh\necho " + version + "\n"},
                                   {"share/quorvane/VERSION", version + "\n"}}));
    // The previous version is gone once the new one stands, and nothing else is left beside it.
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(root_.parent_path())) beside.push_back(e.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"quorvane"});

    // At least one Progress event has to stand between Started and Finished.
    ASSERT_GE(events_.size(), 3u);
    // Without a stated length the field is left out, rather than sent as zero or null.
    EXPECT_EQ(events_.front(), send_length ? R"({"event":"Started","data":{"contentLength":)" +
                                                 std::to_string(package.size()) + "}}"
                                           : std::string(R"({"event":"Started","data":{}})"));
    EXPECT_EQ(events_.back(), R"({"event":"Finished"})");
    std::size_t total = 0;
    // Skips the first and last events, which were checked above.
    for (std::size_t i = 1; i + 1 < events_.size(); ++i) {
      const auto& e = events_[i];
      ASSERT_TRUE(e.starts_with(R"({"event":"Progress","data":{"chunkLength":)")) << e;
      // Takes the text after the last colon, such as "512}}"; stoul stops at the brace and gives
      // 512.
      total += std::stoul(e.substr(e.rfind(':') + 1));
    }
    // The chunks add up to the package, so no byte went unreported or was counted twice.
    EXPECT_EQ(total, package.size());
  }
}

TEST_F(Updater, RefusesForgedOrDamagedPackagesAndChangesNothing) {
  const auto package = publish("0.0.2");
  // One offer serves all the cases below. They change the served package or a copy of the offer,
  // and the check is not repeated.
  const auto offer = checked();
  const auto archive = dir_.path() / "work" / "quorvane-0.0.2-linux-x86_64.tar.gz";

  // Tampered: one byte changed after signing.
  auto tampered = package;
  // Flips the lowest bit of the middle byte. The length stays the same, so a size check could not
  // notice it.
  tampered[tampered.size() / 2] ^= 0x01;
  server_.route("/pkg.tar.gz", {200, tampered});
  expect_refused_and_untouched(install(offer), "does not match its signature");

  // Signed by another key.
  server_.route("/pkg.tar.gz", {200, package});
  auto foreign = offer;
  // The bytes are the genuine package; just the signer differs.
  foreign.release.signature = base64(sign(*theirs_, archive));
  expect_refused_and_untouched(install(foreign), "signed with another key");

  // A trusted comment altered after signing.
  auto altered_text = sign(*ours_, archive, false, "timestamp:1 file:quorvane.tar.gz");
  // Replaces 11 characters with 11, leaving the signature of the package itself valid, so the
  // refusal must come from the comment.
  altered_text.replace(altered_text.find("timestamp:1"), 11, "timestamp:2");
  auto altered = offer;
  altered.release.signature = base64(altered_text);
  expect_refused_and_untouched(install(altered), "trusted comment has been altered");

  // No signature worth the name.
  auto unsigned_offer = offer;
  // Valid Base64, so decoding succeeds and the refusal comes from reading the text as a signature.
  unsigned_offer.release.signature = base64("nothing");
  expect_refused_and_untouched(install(unsigned_offer), "not a minisign signature");

  // Cut off before the stated length.
  HttpReply truncated{200, package};
  // Half the body is sent under a header that states the full length, so the download itself can
  // tell that bytes are missing.
  truncated.cut_after = package.size() / 2;
  server_.route("/pkg.tar.gz", truncated);
  expect_refused_and_untouched(install(offer), "cut off");

  // Cut off without a stated length: only the signature can tell.
  truncated.send_length = false;
  server_.route("/pkg.tar.gz", truncated);
  expect_refused_and_untouched(install(offer), "does not match its signature");

  // A server that stalls after the headers.
  HttpReply stalled{200, package};
  // The 5 second wait is longer than the 4 seconds allowed below, so the test fails if the client
  // waits for the server.
  stalled.stall = std::chrono::milliseconds(5000);
  server_.route("/pkg.tar.gz", stalled);
  const auto started = std::chrono::steady_clock::now();
  expect_refused_and_untouched(install(offer), "stopped answering");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));

  // Larger than the cap.
  server_.route("/pkg.tar.gz", {200, package});
  // One byte less than the package needs. This case comes last because the lowered limit stays in
  // config_ for the rest of the test.
  config_.download_limits.max_body = package.size() - 1;
  expect_refused_and_untouched(install(offer), "larger than the limit");
}

TEST_F(Updater, AFailureWhileInstallingChangesNothing) {
  struct Case {
    fs::path archive;
    const char* says;
  };
  // Both archives are signed with our key, so they pass verification and fail only later, while
  // unpacking or when the program is looked for.
  const auto work = dir_.path() / "work";
  write_file(work / "not-a-tarball.tar.gz", "signed, but not a tarball");
  const std::vector<Case> cases{
      {make_tarball(work, "0.0.2", "", /*with_program=*/false), "holds no bin/quorvane"},
      {work / "not-a-tarball.tar.gz", "could not be unpacked"},
  };
  for (const auto& c : cases) {
    server_.route("/pkg.tar.gz", {200, read_file(c.archive)});
    // Both cases use version 0.0.2, as the installed program is still 0.0.1 after each refusal.
    offer_release("0.0.2", sign(*ours_, c.archive));
    expect_refused_and_untouched(install(checked()), c.says);
  }
}

TEST_F(Updater, APackageManagerInstallIsLeftToThePackageManager) {
  publish("0.0.2");
  // A package's file list holds one path per line; naming the program's own path marks it as
  // belonging to that package.
  write_file(dir_.path() / "dpkg" / "quorvane.list", "/.\n/usr\n" + (root_ / "bin" / "quorvane").string() + "\n");
  expect_refused_and_untouched(install(checked()), "update it with the package manager");
  // The one request is the check itself, so the refusal came before any download.
  EXPECT_EQ(server_.requests().size(), 1u) << "nothing should have been downloaded";
}

}  // namespace
}  // namespace quorvane::update
