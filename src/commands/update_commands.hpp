#pragma once
// The update commands for the front end: "update_check" answers null or the offered update
// {rid, currentVersion, version, date, body, rawJson}; "update_download_and_install" {rid}
// downloads, verifies and installs it, sending the download's progress as "update-progress"
// events, and resolves with null once installed. Network work runs on the pool.
#include <boost/asio/thread_pool.hpp>
#include <functional>
#include <memory>
#include <string_view>

#include "protocol/emitter.hpp"
#include "protocol/responder.hpp"
#include "update/updater.hpp"

namespace quorvane::commands {

inline constexpr std::string_view kUpdateCheck = "update_check";
inline constexpr std::string_view kUpdateDownloadAndInstall = "update_download_and_install";
inline constexpr std::string_view kUpdateProgressEvent = "update-progress";

// Takes one of the update commands with its arguments and owns its responder, or answers false and
// leaves the responder untouched; the bridge routes commands to it in this shape.
using UpdateCommandHandler =
    std::function<bool(std::string_view command, std::string_view args_json, protocol::ResponderPtr responder)>;

UpdateCommandHandler update_commands(boost::asio::thread_pool& pool, std::shared_ptr<protocol::EventEmitter> emitter,
                                     update::UpdaterConfig config);

}  // namespace quorvane::commands
