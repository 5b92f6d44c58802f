/*
 * Fetches one address with a blocking libcurl transfer. The address is checked first, so a refused
 * one does not even load the library; load_curl then supplies the function pointers through which
 * the transfer is set up and run. A Transfer on http_get's stack carries the limits, the observer
 * and the growing body into on_data, which curl calls while easy_perform runs. Afterwards the
 * result code is turned into a message for the user, or the status and body are handed back.
 */
#include "update/http.hpp"

#include <curl/curl.h>
#include <dlfcn.h>

#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

#include "update/settings.hpp"

namespace quorvane::update {

namespace {

// libcurl and the thirty-odd libraries it brings (TLS, Kerberos, LDAP, …) take several times longer
// to load and initialise than a whole command takes otherwise, and only an update check needs them:
// they are loaded on the first transfer, not when the program starts.
struct Curl {
  decltype(&::curl_global_init) global_init;
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_perform) easy_perform;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
};

// The loaded library, initialised once; or why it could not be loaded.
const std::expected<Curl, std::string>& load_curl() {
  // The static is initialised once, even when several threads arrive together. A failure is kept
  // as well, so later calls return the same message without trying again. The library is not
  // closed after a successful load, which keeps the pointers valid.
  static const std::expected<Curl, std::string> loaded = []() -> std::expected<Curl, std::string> {
    // RTLD_NOW resolves the library's own symbols here, so a broken installation fails at this
    // point and not in the middle of a transfer.
    void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return std::unexpected("cannot load libcurl (" + std::string(::dlerror()) + ")");
    Curl curl{};
    bool complete = true;
    // Casts each symbol to the type of the member it fills. One missing name leaves complete false
    // for good, so a partly filled table is never returned.
    const auto bind = [&](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
      complete = complete && function != nullptr;
    };
    bind(curl.global_init, "curl_global_init");
    bind(curl.easy_init, "curl_easy_init");
    bind(curl.easy_cleanup, "curl_easy_cleanup");
    bind(curl.easy_setopt, "curl_easy_setopt");
    bind(curl.easy_getinfo, "curl_easy_getinfo");
    bind(curl.easy_perform, "curl_easy_perform");
    bind(curl.easy_strerror, "curl_easy_strerror");
    bind(curl.slist_append, "curl_slist_append");
    bind(curl.slist_free_all, "curl_slist_free_all");
    if (!complete) return std::unexpected(std::string("the installed libcurl lacks functions the updater needs"));
    curl.global_init(CURL_GLOBAL_DEFAULT);
    return curl;
  }();
  return loaded;
}

// State of one transfer, shared between http_get and on_data. It owns only the body; the pointers
// refer to things that must last until easy_perform has returned.
struct Transfer {
  const Curl* api = nullptr;
  const HttpLimits* limits = nullptr;
  const DownloadObserver* observer = nullptr;
  CURL* curl = nullptr;
  std::string body;
  bool over_cap = false;
  bool started = false;
  bool report = false;  // only a successful answer's body is a download worth reporting

  // Runs its work once, from the first chunk or, for an empty body, from http_get after the
  // transfer. By then the status is known, which decides whether the observer hears anything: a
  // 404 page is still collected but not reported.
  void start() {
    if (started) return;
    started = true;
    long status = 0;
    api->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    report = observer != nullptr && status >= 200 && status < 300;
    if (!report || !observer->started) return;
    // curl gives -1 when the server stated no length, which the observer receives as nullopt.
    curl_off_t length = -1;
    api->easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    observer->started(length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length)) : std::nullopt);
  }
};

// Returning anything other than n tells curl to abort. The cap is tested before appending, so the
// body never grows past max_body; a body of exactly max_body bytes is accepted.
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

// Rounds down to whole units: 1572864 bytes read as "1 MiB" and 1536 as "1 KiB".
std::string size_text(std::size_t bytes) {
  if (bytes >= (std::size_t{1} << 20)) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes >> 10) + " KiB";
}

}  // namespace

std::expected<HttpResponse, std::string> http_get(const std::string& url, std::string_view accept,
                                                  const HttpLimits& limits, const DownloadObserver* observer) {
  if (auto ok = check_url(url); !ok) return std::unexpected(ok.error());
  const auto& loaded = load_curl();
  if (!loaded) return std::unexpected("could not start an HTTP transfer: " + loaded.error());
  const Curl& api = *loaded;
  // The deleter is the loaded function pointer; curl_easy_cleanup is named only inside decltype,
  // which does not call it.
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(api.easy_init(), api.easy_cleanup);
  if (!curl) return std::unexpected(std::string("could not start an HTTP transfer"));
  Transfer t{&api, &limits, observer, curl.get(), {}, false, false, false};
  const std::string accept_header = "Accept: " + std::string(accept);
  // curl does not copy the header list, so it has to stay alive until the transfer is over.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
      api.slist_append(nullptr, accept_header.c_str()), api.slist_free_all);
  // Redirects may not leave https:// unless the original address was loopback http.
  const bool loopback_http = url.starts_with("http://");
  char error[CURL_ERROR_SIZE] = {};

  CURL* c = curl.get();
  api.easy_setopt(c, CURLOPT_URL, url.c_str());
  api.easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  api.easy_setopt(c, CURLOPT_USERAGENT, "Quorvane updater");
  // The first address may be http only in the loopback case. Redirect targets are limited to https
  // in both cases by the next option.
  api.easy_setopt(c, CURLOPT_PROTOCOLS_STR, loopback_http ? "http,https" : "https");
  api.easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  api.easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  api.easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  api.easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  api.easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // Keeps curl from using signals for its time-outs, which would affect the whole process when
  // other threads are running.
  api.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  api.easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connect.count()));
  api.easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  api.easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stall.count()));
  api.easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(limits.total.count()));
  // Stops a transfer early when the server states a length over the cap; on_data covers answers
  // that state none.
  api.easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_body));
  api.easy_setopt(c, CURLOPT_WRITEFUNCTION, on_data);
  api.easy_setopt(c, CURLOPT_WRITEDATA, &t);
  api.easy_setopt(c, CURLOPT_ERRORBUFFER, error);

  const CURLcode code = api.easy_perform(c);
  // Tested before the other codes, because a stop by on_data comes back as a plain write error
  // that would otherwise be reported as an unreachable server.
  if (t.over_cap || code == CURLE_FILESIZE_EXCEEDED) {
    return std::unexpected("the answer from " + url + " is larger than the limit of " + size_text(limits.max_body));
  }
  if (code == CURLE_OPERATION_TIMEDOUT) {
    return std::unexpected("the server at " + url + " stopped answering (timed out)");
  }
  if (code == CURLE_PARTIAL_FILE) {
    return std::unexpected("the download from " + url + " was cut off before it was complete");
  }
  if (code == CURLE_UNSUPPORTED_PROTOCOL) {
    return std::unexpected("could not reach " + url + ": it, or an address it redirected to, is not https, and Quorvane "
                           "fetches updates over https only");
  }
  if (code != CURLE_OK) {
    // The buffer starts zeroed, so an empty one means curl left no detail and the general text for
    // the code is used.
    return std::unexpected("could not reach " + url + ": " + (error[0] != '\0' ? error : api.easy_strerror(code)));
  }
  HttpResponse response;
  api.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
  // Reports the start of a successful but empty body, for which on_data received no chunk. After a
  // body with data this does nothing.
  if (response.status >= 200 && response.status < 300) t.start();
  response.body = std::move(t.body);
  return response;
}

}  // namespace quorvane::update
