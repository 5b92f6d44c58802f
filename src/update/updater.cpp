/*
 * Finds a newer release and installs it, in two separate calls. check_for_update yields an Offer,
 * whose release carries the address and signature that download_and_install then uses; offer_json
 * and download_event_json turn the offer and the progress events into JSON text. Expected failures
 * travel as text in std::unexpected, and no state is kept here between calls, so the caller holds
 * the Offer from one step to the next.
 */
#include "update/updater.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "update/minisign.hpp"
#include "update/settings.hpp"
#include "update/version.hpp"

namespace quorvane::update {

std::expected<std::optional<Offer>, std::string> check_for_update(const UpdaterConfig& config) {
  const auto ours = parse_version(config.current_version);
  if (!ours) return std::unexpected("this build's version \"" + config.current_version + "\" is not a semantic version");
  const auto url = resolve_endpoint(config.endpoint, config.current_version);
  if (!url) return std::unexpected(url.error());
  HttpLimits limits = config.check_limits;
  // The configuration can lower this limit but not raise it past kMaxReleaseDocument. The package
  // download has its own limits, 512 MiB by default.
  limits.max_body = std::min(limits.max_body, kMaxReleaseDocument);
  const auto response = http_get(*url, "application/json", limits);
  if (!response) return std::unexpected("The update check failed: " + response.error() + ".");
  // Tested before the range below, because 204 also lies within 200 to 299 and its empty body
  // would go on to parse_release.
  if (response->status == 204) return std::optional<Offer>{};
  if (response->status < 200 || response->status >= 300) {
    return std::unexpected("The update check failed: the update server answered with status " +
                           std::to_string(response->status) + ".");
  }
  auto release = parse_release(response->body, platform_key());
  if (!release) return std::unexpected(release.error());
  // The dereference has no check of its own, so it needs parse_release to refuse a version that
  // parse_version refuses. Equal precedence gives no offer either: 1.2.0-rc.1 is not offered to
  // 1.2.0, nor 1.2.0 to itself.
  if (compare(*parse_version(release->version), *ours) <= 0) return std::optional<Offer>{};
  return std::optional<Offer>{Offer{config.current_version, std::move(*release)}};
}

// The texts are put together by hand, which works because only integers are inserted and nothing
// needs escaping.
std::string download_event_json(const DownloadEvent& event) {
  switch (event.kind) {
    case DownloadEvent::Kind::started:
      return event.content_length ? R"({"event":"Started","data":{"contentLength":)" +
                                        std::to_string(*event.content_length) + "}}"
                                  : std::string(R"({"event":"Started","data":{}})");
    case DownloadEvent::Kind::progress:
      return R"({"event":"Progress","data":{"chunkLength":)" + std::to_string(event.chunk_length) + "}}";
    case DownloadEvent::Kind::finished:
      break;
  }
  return R"({"event":"Finished"})";
}

std::expected<void, std::string> download_and_install(const UpdaterConfig& config, const Offer& offer,
                                                      const std::function<void(const DownloadEvent&)>& on_event) {
  // Makes a sentence of a lower-level error text: "the download server answered with status 404"
  // becomes "The download server answered with status 404; nothing was changed." Only an ASCII
  // lower-case first letter is altered.
  auto fail = [](std::string why) {
    if (!why.empty() && why[0] >= 'a' && why[0] <= 'z') why[0] = static_cast<char>(why[0] - 'a' + 'A');
    return std::unexpected(why + "; nothing was changed.");
  };
  // The key is checked before anything is fetched: a build without a usable key installs nothing.
  const auto key = parse_public_key_base64(config.public_key_base64);
  if (!key) return fail("this build's update key is unusable (" + key.error() + ")");
  const auto installation =
      find_installation(config.executable.empty() ? current_executable() : config.executable, config.dpkg_info);
  // An installation that cannot be updated, or a malformed signature just below, ends the call
  // before any download starts.
  if (auto ok = check_updatable(installation); !ok) return fail(ok.error());
  const auto signature = parse_signature_base64(offer.release.signature);
  if (!signature) return fail(signature.error());

  // on_event may be empty, and calling an empty std::function throws, so it is tested before each
  // use.
  DownloadObserver observer;
  observer.started = [&](std::optional<std::uint64_t> length) {
    if (on_event) on_event({DownloadEvent::Kind::started, length, 0});
  };
  observer.progress = [&](std::size_t chunk) {
    if (on_event) on_event({DownloadEvent::Kind::progress, std::nullopt, chunk});
  };
  const auto response = http_get(offer.release.url, "application/octet-stream", config.download_limits, &observer);
  if (!response) return fail(response.error());
  // Stops an error page's body from being taken for the package.
  if (response->status < 200 || response->status >= 300) {
    return fail("the download server answered with status " + std::to_string(response->status));
  }
  // Marks the end of the transfer, not of the update: verification and installation follow and can
  // still fail.
  if (on_event) on_event({DownloadEvent::Kind::finished, std::nullopt, 0});

  // A view into response->body, not a copy, so response must outlive both calls below.
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(response->body.data()),
                                            response->body.size());
  // Must stay ahead of install_package. Both get the same bytes in memory, so what is installed is
  // what the signature was checked against.
  if (auto ok = verify(*key, *signature, bytes); !ok) return fail(ok.error());
  if (auto ok = install_package(installation, bytes, config.start_after_install); !ok) return fail(ok.error());
  return {};
}

std::string offer_json(const Offer& offer, std::uint64_t rid) {
  const auto& r = offer.release;
  nlohmann::ordered_json out;
  out["rid"] = rid;
  out["currentVersion"] = offer.current_version;
  out["version"] = r.version;
  // A missing date or body becomes null, so the member is present either way.
  out["date"] = r.pub_date ? nlohmann::ordered_json(*r.pub_date) : nlohmann::ordered_json(nullptr);
  out["body"] = r.notes ? nlohmann::ordered_json(*r.notes) : nlohmann::ordered_json(nullptr);
  // Parsed so that it nests as a JSON value instead of a quoted string; parse throws on malformed
  // text, so raw_json must hold valid JSON.
  out["rawJson"] = nlohmann::ordered_json::parse(r.raw_json);
  return out.dump();
}

}  // namespace quorvane::update
