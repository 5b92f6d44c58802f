#pragma once
#include <optional>
#include <string>

#include "steam/installation.hpp"

namespace quorvane::commands {

// {"exePath":…,"found":true,"installDir":…} for the installation Steam knows of, or the same keys
// with null paths and found false. Never fails: any problem on the way means not found.
std::string detect_fm();

// The same answer for an installation already looked up.
std::string install_detection_json(const std::optional<steam::Installation>& installation);

}  // namespace quorvane::commands
