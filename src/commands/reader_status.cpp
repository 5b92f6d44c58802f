#include "commands/reader_status.hpp"

#include <nlohmann/json.hpp>

namespace quorvane::commands {

std::string reader_status(GameLocator& locator) { return reader_status_json(locator.find()); }

std::string reader_status_json(std::optional<std::uint32_t> pid) {
  // A generic JSON object lists its keys in ascending byte order, which is the order the front
  // end expects for this result.
  nlohmann::json status = nlohmann::json::object();
  status["pid"] = pid ? nlohmann::json(*pid) : nlohmann::json(nullptr);
  status["running"] = pid.has_value();
  return status.dump();
}

}  // namespace quorvane::commands
