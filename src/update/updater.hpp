#pragma once
// The update service: ask the endpoint whether a newer release exists, then download it, verify
// it against the built-in key and install it. Shared by the bridge commands and the command line.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "update/http.hpp"
#include "update/install.hpp"
#include "update/release.hpp"

namespace quorvane::update {

struct UpdaterConfig {
  std::string current_version;
  std::string endpoint;           // with placeholders; QUORVANE_UPDATE_ENDPOINT overrides it
  std::string public_key_base64;  // fixed at build time
  HttpLimits check_limits{};
  HttpLimits download_limits{std::chrono::seconds{15}, std::chrono::seconds{30}, std::chrono::seconds{3600},
                             std::size_t{512} << 20};
  std::filesystem::path executable;  // the installation to replace; empty means this program
  // Where an installer puts the update in place (Windows), it starts the app again afterwards:
  // set for the app's own update, not for the command line's.
  bool start_after_install = false;
  std::filesystem::path dpkg_info = std::filesystem::path(kDpkgInfo);
};

// The built-in settings for this program at the given version (defined with them by the
// quorvane_update_key library).
UpdaterConfig default_config(std::string current_version);

struct Offer {
  std::string current_version;
  Release release;
};

// Nothing when no newer version is offered (204, or a release that is not newer than ours).
std::expected<std::optional<Offer>, std::string> check_for_update(const UpdaterConfig& config);

struct DownloadEvent {
  enum class Kind { started, progress, finished } kind;
  std::optional<std::uint64_t> content_length;  // started: when the server stated it
  std::uint64_t chunk_length = 0;               // progress
};

// {"event":"Started","data":{"contentLength":N}} (or "data":{} without a stated length),
// {"event":"Progress","data":{"chunkLength":N}}, {"event":"Finished"}.
std::string download_event_json(const DownloadEvent& event);

// Downloads, verifies and installs the offer; nothing where Quorvane is installed changes unless
// every step succeeds. The failure text says what went wrong and, where it helps, what to do.
std::expected<void, std::string> download_and_install(const UpdaterConfig& config, const Offer& offer,
                                                      const std::function<void(const DownloadEvent&)>& on_event);

// The update description handed to the front end: {rid, currentVersion, version, date, body, rawJson}.
std::string offer_json(const Offer& offer, std::uint64_t rid);

}  // namespace quorvane::update
