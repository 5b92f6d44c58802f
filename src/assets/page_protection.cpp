#include "assets/page_protection.hpp"

namespace quorvane::assets {

std::string content_security_policy(std::string_view socket_origin) {
  // Small pictures are inlined by the build as data: URLs; everything else comes from the app's own
  // origin.
  std::string connect = "'self'";
  if (!socket_origin.empty()) connect.append(" ").append(socket_origin);
  return "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; font-src 'self'; "
         "connect-src " +
         connect + "; manifest-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

std::vector<std::pair<std::string_view, std::string>> protection_headers(std::string policy) {
  return {{"Content-Security-Policy", std::move(policy)},
          {"X-Frame-Options", "DENY"},
          {"X-Content-Type-Options", "nosniff"},
          // The loopback page's address carries the token: never hand it to another site.
          {"Referrer-Policy", "no-referrer"}};
}

}  // namespace quorvane::assets
