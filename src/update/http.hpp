#pragma once
// HTTP GET through libcurl with certificate checks on, connection and stall time-outs, a total
// time-out and a cap on the body, so neither a dead nor a hostile server can hang or flood us.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::update {

struct HttpLimits {
  std::chrono::seconds connect{15};
  // The transfer is abandoned when less than one byte per second arrives for this long.
  std::chrono::seconds stall{30};
  std::chrono::seconds total{120};
  std::size_t max_body = std::size_t{1} << 20;
};

struct HttpResponse {
  long status = 0;
  std::string body;
};

struct DownloadObserver {
  // Once, before the first chunk (or at the end of an empty body): the length the server stated.
  std::function<void(std::optional<std::uint64_t> content_length)> started;
  std::function<void(std::size_t chunk_length)> progress;
};

// Any status is an answer; only transport failures (no connection, time-out, truncated body, body
// over the cap, address refused by check_url) are failures, described in the text.
std::expected<HttpResponse, std::string> http_get(const std::string& url, std::string_view accept,
                                                  const HttpLimits& limits, const DownloadObserver* observer = nullptr);

}  // namespace quorvane::update
