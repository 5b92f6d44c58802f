#pragma once
// The update service for the front end: "update_check" answers null or the offered update
// {rid, currentVersion, version, date, body, rawJson}; "update_download_and_install" {rid}
// downloads, verifies and installs it, sending the download's progress as "update-progress"
// events, and resolves with null once installed. Network work runs on the pool.
#include <boost/asio/thread_pool.hpp>
#include <memory>

#include "bridge/command_handler.hpp"
#include "bridge/emitter.hpp"
#include "update/updater.hpp"

namespace quorvane::bridge {

inline constexpr std::string_view kUpdateProgressEvent = "update-progress";

CommandHandler update_service(boost::asio::thread_pool& pool, std::shared_ptr<EventEmitter> emitter,
                              update::UpdaterConfig config);

}  // namespace quorvane::bridge
