// HTTP GET through WinHTTP, the system's own client: its certificate checks, proxy settings and
// redirect rules (never from https:// down to http://) are the user's Windows ones.
#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <cwchar>
#include <memory>
#include <vector>

#include "base/utf16.hpp"
#include "update/http.hpp"
#include "update/settings.hpp"

namespace quorvane::update {

namespace {

// Lets unique_ptr close WinHTTP handles. In http_get the handles are declared as session,
// connection, request, so they close in the reverse order on every return.
struct InternetCloser {
  void operator()(HINTERNET handle) const { ::WinHttpCloseHandle(handle); }
};
using Internet = std::unique_ptr<void, InternetCloser>;

// wchar_t is 16 bits wide on Windows, so each UTF-16 unit fits into one character.
std::wstring wide(std::string_view text) {
  const auto units = base::utf8_to_utf16(text);
  return std::wstring(units.begin(), units.end());
}

std::string size_text(std::size_t bytes) {
  if (bytes >= (std::size_t{1} << 20)) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes >> 10) + " KiB";
}

// Gives the end of a sentence that begins with "could not reach". The certificate errors share one
// text; unlisted codes keep their number so they can be looked up.
std::string system_text(DWORD error) {
  switch (error) {
    case ERROR_WINHTTP_TIMEOUT:
      return "timed out";
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return "the connection was refused";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return "the server name could not be resolved";
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
      return "the server's certificate was not accepted";
    case ERROR_WINHTTP_REDIRECT_FAILED:
      return "a redirect was refused";
    default:
      return "WinHTTP error " + std::to_string(error);
  }
}

// WinHTTP takes its time-outs as int, so longer values are capped at 0x7fffffff ms, about 24 days.
// 15 seconds become 15000.
int milliseconds(std::chrono::milliseconds value) {
  return static_cast<int>(std::min<std::chrono::milliseconds::rep>(value.count(), 0x7fffffff));
}

}  // namespace

std::expected<HttpResponse, std::string> http_get(const std::string& url, std::string_view accept,
                                                  const HttpLimits& limits, const DownloadObserver* observer) {
  if (auto ok = check_url(url); !ok) return std::unexpected(ok.error());
  // Callers pass GetLastError() straight after the failing call, before another system call can
  // replace the code.
  const auto failed = [&url](DWORD error) -> std::expected<HttpResponse, std::string> {
    if (error == ERROR_WINHTTP_TIMEOUT) return std::unexpected("the server at " + url + " stopped answering (timed out)");
    return std::unexpected("could not reach " + url + ": " + system_text(error));
  };
  // WinHTTP's own time-outs apply to single operations, so the total is kept as a point in time
  // that the read loop checks.
  const auto deadline = std::chrono::steady_clock::now() + limits.total;

  std::wstring wide_url = wide(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  // A length of -1 with a null pointer asks WinHttpCrackUrl for a pointer into wide_url instead of
  // a copy. The parts are not NUL-terminated, which is why they are copied out below by length,
  // and wide_url must stay unchanged until then.
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!::WinHttpCrackUrl(wide_url.c_str(), 0, 0, &parts)) return std::unexpected("not a usable address: " + url);
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";
  const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;

  const Internet session(::WinHttpOpen(L"Quorvane updater", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                       WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return failed(::GetLastError());
  // The connect limit serves both name resolution and connecting, the stall limit both sending and
  // receiving.
  const int connect = milliseconds(limits.connect);
  const int stall = milliseconds(limits.stall);
  ::WinHttpSetTimeouts(session.get(), connect, connect, stall, stall);
  DWORD redirects = 5;
  ::WinHttpSetOption(session.get(), WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &redirects, sizeof redirects);
  const Internet connection(::WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
  if (!connection) return failed(::GetLastError());
  const Internet request(::WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                              WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0));
  if (!request) return failed(::GetLastError());
  // Plain http:// is only ever loopback; a redirect from there could lead anywhere unencrypted.
  if (!secure) {
    // Has to be set before the request is sent. A redirect answer then comes back as an ordinary
    // response with its 3xx status.
    DWORD feature = WINHTTP_DISABLE_REDIRECTS;
    ::WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &feature, sizeof feature);
  }
  const std::wstring header = L"Accept: " + wide(accept);
  if (!::WinHttpAddRequestHeaders(request.get(), header.c_str(), static_cast<DWORD>(header.size()),
                                  WINHTTP_ADDREQ_FLAG_ADD)) {
    return failed(::GetLastError());
  }
  // Sending must succeed before the response is awaited, and the header queries below work only
  // once WinHttpReceiveResponse has returned.
  if (!::WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !::WinHttpReceiveResponse(request.get(), nullptr)) {
    return failed(::GetLastError());
  }
  HttpResponse response;
  // WINHTTP_QUERY_FLAG_NUMBER makes WinHTTP write a DWORD, so the status is read into one and
  // converted afterwards.
  DWORD status = 0;
  DWORD status_size = sizeof status;
  if (!::WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &status_size, WINHTTP_NO_HEADER_INDEX)) {
    return failed(::GetLastError());
  }
  response.status = static_cast<long>(status);
  // Stays empty when the server states no length, as with a chunked answer; the two checks against
  // it are then skipped and only the cap in the loop applies.
  std::optional<std::uint64_t> content_length;
  wchar_t length_text[32] = {};
  // The size is in bytes, not characters: 64 for this buffer, enough for the 20 digits of the
  // largest 64-bit number.
  DWORD length_size = sizeof length_text;
  if (::WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, length_text,
                            &length_size, WINHTTP_NO_HEADER_INDEX)) {
    content_length = std::wcstoull(length_text, nullptr, 10);
  }
  // Refuses an answer that states too great a length before the body is read or the observer is
  // called.
  if (content_length && *content_length > limits.max_body) {
    return std::unexpected("the answer from " + url + " is larger than the limit of " + size_text(limits.max_body));
  }
  const bool report = observer != nullptr && status >= 200 && status < 300;
  // Comes before the loop, so an empty body is announced too, without any progress calls after it.
  if (report && observer->started) observer->started(content_length);

  std::vector<char> chunk(64 * 1024);
  for (;;) {
    // Ends a transfer whose server keeps sending just enough to avoid the stall time-out.
    if (std::chrono::steady_clock::now() > deadline) {
      return std::unexpected("the server at " + url + " stopped answering (timed out)");
    }
    DWORD got = 0;
    if (!::WinHttpReadData(request.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &got)) {
      // A time-out keeps its own wording; other read errors mean that the body broke off after the
      // headers had arrived.
      const DWORD error = ::GetLastError();
      if (error == ERROR_WINHTTP_TIMEOUT) return failed(error);
      return std::unexpected("the download from " + url + " was cut off before it was complete");
    }
    // A successful read of zero bytes marks the end of the body.
    if (got == 0) break;
    // Checked before appending: with a limit of 1048576, a body of 1000000 bytes and a chunk of
    // 65536 would make 1065536, so the answer is refused.
    if (response.body.size() + got > limits.max_body) {
      return std::unexpected("the answer from " + url + " is larger than the limit of " + size_text(limits.max_body));
    }
    response.body.append(chunk.data(), got);
    if (report && observer->progress) observer->progress(got);
  }
  // A connection may end early without a read error. If 1000 bytes were stated and 600 arrived,
  // the answer counts as cut off.
  if (content_length && response.body.size() < *content_length) {
    return std::unexpected("the download from " + url + " was cut off before it was complete");
  }
  return response;
}

}  // namespace quorvane::update
