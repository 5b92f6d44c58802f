#include "update/http.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "update/settings.hpp"

namespace quorvane::update {

namespace {

void init_curl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  const HttpLimits* limits = nullptr;
  const DownloadObserver* observer = nullptr;
  CURL* curl = nullptr;
  std::string body;
  bool over_cap = false;
  bool started = false;
  bool report = false;  // only a successful answer's body is a download worth reporting

  void start() {
    if (started) return;
    started = true;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    report = observer != nullptr && status >= 200 && status < 300;
    if (!report || !observer->started) return;
    curl_off_t length = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    observer->started(length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length)) : std::nullopt);
  }
};

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (t.body.size() + n > t.limits->max_body) {
    t.over_cap = true;
    return 0;  // makes curl stop with a write error
  }
  // Only the final response's body arrives here (redirect bodies are skipped by curl).
  t.start();
  t.body.append(data, n);
  if (t.report && t.observer->progress) t.observer->progress(n);
  return n;
}

std::string size_text(std::size_t bytes) {
  if (bytes >= (std::size_t{1} << 20)) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes >> 10) + " KiB";
}

}  // namespace

std::expected<HttpResponse, std::string> http_get(const std::string& url, std::string_view accept,
                                                  const HttpLimits& limits, const DownloadObserver* observer) {
  if (auto ok = check_url(url); !ok) return std::unexpected(ok.error());
  init_curl();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return std::unexpected(std::string("could not start an HTTP transfer"));
  Transfer t{&limits, observer, curl.get(), {}, false, false, false};
  const std::string accept_header = "Accept: " + std::string(accept);
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
      curl_slist_append(nullptr, accept_header.c_str()), curl_slist_free_all);
  // Redirects may not leave https:// unless the original address was loopback http.
  const bool loopback_http = url.starts_with("http://");
  char error[CURL_ERROR_SIZE] = {};

  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Quorvane updater");
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, loopback_http ? "http,https" : "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connect.count()));
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stall.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(limits.total.count()));
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_body));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);

  const CURLcode code = curl_easy_perform(c);
  if (t.over_cap || code == CURLE_FILESIZE_EXCEEDED) {
    return std::unexpected("the answer from " + url + " is larger than the limit of " + size_text(limits.max_body));
  }
  if (code == CURLE_OPERATION_TIMEDOUT) {
    return std::unexpected("the server at " + url + " stopped answering (timed out)");
  }
  if (code == CURLE_PARTIAL_FILE) {
    return std::unexpected("the download from " + url + " was cut off before it was complete");
  }
  if (code != CURLE_OK) {
    return std::unexpected("could not reach " + url + ": " + (error[0] != '\0' ? error : curl_easy_strerror(code)));
  }
  HttpResponse response;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
  if (response.status >= 200 && response.status < 300) t.start();
  response.body = std::move(t.body);
  return response;
}

}  // namespace quorvane::update
