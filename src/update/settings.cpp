/*
 * Settles which address is asked for updates and which addresses are allowed. resolve_endpoint
 * picks the environment's value or the built-in one, fills in the placeholders and passes the
 * finished address to check_url, which accepts https, or plain http to this machine only.
 */
#include "update/settings.hpp"

#include <cstdlib>

namespace quorvane::update {

namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search goes on behind the inserted text, so a replacement containing from is not replaced
  // again. from must not be empty, or the loop would never end.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

bool loopback_host(std::string_view authority) {
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) return false;  // no credentials
  std::string_view host = authority;
  if (host.starts_with('[')) {
    const auto close = host.find(']');
    if (close == std::string_view::npos) return false;
    const auto rest = host.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) return false;
    // "[::1]:8080" has its bracket at 4, which leaves the three characters "::1". Longer spellings
    // of the same address are refused.
    return host.substr(1, close - 1) == "::1";
  }
  host = host.substr(0, host.find(':'));
  if (host == "localhost") return true;
  // 127.a.b.c, written as four decimal numbers.
  if (!host.starts_with("127.")) return false;
  int parts = 0;
  std::size_t start = 0;
  // Using <= lets a trailing dot, as in "127.0.0.1.", yield an empty last part and be refused.
  while (start <= host.size()) {
    const auto dot = host.find('.', start);
    const auto part = host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part.empty() || part.size() > 3) return false;
    for (const char c : part) {
      if (c < '0' || c > '9') return false;
    }
    // At most three digits get here, so stoi can neither throw nor overflow.
    if (std::stoi(std::string(part)) > 255) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts == 4;
}

}  // namespace

// Fixed when compiled: it names the build, not the processor it runs on.
std::string_view arch_name() {
#if defined(__x86_64__) || defined(_M_X64)
  return "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "aarch64";
#else
  return "unknown";
#endif
}

std::string platform_key() { return std::string(target_name()) + "-" + std::string(arch_name()); }

std::expected<void, std::string> check_url(std::string_view url) {
  constexpr std::string_view kHttps = "https://";
  constexpr std::string_view kHttp = "http://";
  // The authority ends at the first slash, question mark or hash, or with the text if there is
  // none.
  auto authority_of = [](std::string_view rest) { return rest.substr(0, rest.find_first_of("/?#")); };
  if (url.starts_with(kHttps) && !authority_of(url.substr(kHttps.size())).empty()) return {};
  if (url.starts_with(kHttp)) {
    if (loopback_host(authority_of(url.substr(kHttp.size())))) return {};
    return std::unexpected("plain http:// is allowed only for loopback addresses, not for " + std::string(url));
  }
  return std::unexpected("the address must start with https:// (" + std::string(url) + ")");
}

std::string fill_placeholders(std::string_view endpoint, std::string_view current_version) {
  std::string url(endpoint);
  replace_all(url, "{{target}}", target_name());
  replace_all(url, "{{arch}}", arch_name());
  replace_all(url, "{{current_version}}", current_version);
  return url;
}

std::expected<std::string, std::string> resolve_endpoint(std::string_view built_in, std::string_view current_version) {
  std::string_view endpoint = built_in;
  const char* override_value = std::getenv(std::string(kEndpointVariable).c_str());
  // A variable set to an empty text counts as unset.
  if (override_value != nullptr && *override_value != '\0') endpoint = override_value;
  auto url = fill_placeholders(endpoint, current_version);
  // Checked after filling in, so the address judged is the one returned; an override gets no
  // exemption.
  if (auto ok = check_url(url); !ok) return std::unexpected("The update address is not allowed: " + ok.error());
  return url;
}

}  // namespace quorvane::update
