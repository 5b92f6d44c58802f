#include "commands/detect_fm.hpp"

#include <nlohmann/json.hpp>

namespace quorvane::commands {

std::string install_detection_json(const std::optional<steam::Installation>& installation) {
  nlohmann::json detection = nlohmann::json::object();
  detection["exePath"] = installation ? nlohmann::json(installation->exe_path) : nlohmann::json(nullptr);
  detection["found"] = installation.has_value();
  detection["installDir"] = installation ? nlohmann::json(installation->install_dir) : nlohmann::json(nullptr);
  // Folder names on Linux are bytes, not necessarily UTF-8; such bytes become U+FFFD.
  return detection.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string detect_fm() { return install_detection_json(steam::discover_installation()); }

}  // namespace quorvane::commands
