#pragma once
// Where updates come from and whose signature they must carry. Both are build settings; only the
// endpoint may be pointed elsewhere at run time (QUORVANE_UPDATE_ENDPOINT, for staging and tests).
#include <expected>
#include <string>
#include <string_view>

namespace quorvane::update {

struct BuildSettings {
  std::string_view endpoint;           // https://host/updates/{{target}}/{{arch}}/{{current_version}}
  std::string_view public_key_base64;  // Base64 of the two-line minisign public key file
};

// Compiled in from the build settings QUORVANE_UPDATE_ENDPOINT and QUORVANE_UPDATE_PUBLIC_KEY
// (defined by the quorvane_update_key library the executable links).
BuildSettings built_in_settings();

inline constexpr std::string_view kEndpointVariable = "QUORVANE_UPDATE_ENDPOINT";

// "linux" or "windows" (update/target_linux.cpp, target_windows.cpp), and the processor
// architecture, as the endpoint's placeholders take them.
std::string_view target_name();
std::string_view arch_name();
// The platform member of a release document that holds our package, "linux-x86_64".
std::string platform_key();

// An endpoint or package address is https://, or http:// to a loopback address (127.0.0.0/8,
// localhost, [::1]). Anything else is refused with a text saying why.
std::expected<void, std::string> check_url(std::string_view url);

// The endpoint to ask: the environment's override when set, else the built-in one; the
// placeholders replaced. Fails when the address is not allowed.
std::expected<std::string, std::string> resolve_endpoint(std::string_view built_in, std::string_view current_version);

// Replaces {{target}}, {{arch}} and {{current_version}}.
std::string fill_placeholders(std::string_view endpoint, std::string_view current_version);

}  // namespace quorvane::update
