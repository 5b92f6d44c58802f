/*
 * Runs the page's update checks and installs on pool threads and remembers each offer between the
 * two under a numeric rid. A check stores the offer it found and answers with its rid; an install
 * names that rid and works on a copy of the stored offer. The offers and the configuration are
 * shared by the handler and its posted tasks, so they last until the last of these is gone.
 */
#include "commands/update_commands.hpp"

#include <boost/asio/post.hpp>
#include <cstdint>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

namespace quorvane::commands {

namespace {

// Offers handed to the page, by the rid it was given. Checks and installs run on different pool
// threads, so the table is guarded.
struct Offers {
  std::mutex mutex;
  std::uint64_t next_rid = 1;
  std::map<std::uint64_t, update::Offer> by_rid;
};

// Malformed JSON parses to a discarded value, which is not an object. A negative, fractional or
// quoted rid gives nothing as well, and the install then answers as for an unknown id.
std::optional<std::uint64_t> rid_of(std::string_view args_json) {
  const auto args = nlohmann::json::parse(args_json, nullptr, false);
  if (!args.is_object()) return std::nullopt;
  const auto rid = args.find("rid");
  if (rid == args.end() || !rid->is_number_unsigned()) return std::nullopt;
  return rid->get<std::uint64_t>();
}

}  // namespace

UpdateCommandHandler update_commands(boost::asio::thread_pool& pool, std::shared_ptr<protocol::EventEmitter> emitter,
                                     update::UpdaterConfig config) {
  auto offers = std::make_shared<Offers>();
  auto shared_config = std::make_shared<const update::UpdaterConfig>(std::move(config));
  return [&pool, emitter = std::move(emitter), offers, shared_config](std::string_view command, std::string_view args_json,
                                                                       protocol::ResponderPtr responder) {
    if (command == kUpdateCheck) {
      boost::asio::post(pool, [offers, shared_config, responder = std::move(responder)] {
        auto offer = update::check_for_update(*shared_config);
        if (!offer) return responder->reject(std::move(offer.error()));
        if (!*offer) return responder->resolve("null");
        std::string json;
        {
          std::lock_guard lock(offers->mutex);
          const auto rid = offers->next_rid++;
          // The JSON is built before the next line moves the offer away.
          json = update::offer_json(**offer, rid);
          offers->by_rid.emplace(rid, std::move(**offer));
        }
        // Sent once the offer is in the table and the lock released, so an install that follows at
        // once finds its rid.
        responder->resolve(std::move(json));
      });
      return true;
    }
    if (command == kUpdateDownloadAndInstall) {
      std::optional<update::Offer> offer;
      if (const auto rid = rid_of(args_json)) {
        std::lock_guard lock(offers->mutex);
        // The entry stays in the table, so a failed install can be tried again with the same rid.
        if (const auto it = offers->by_rid.find(*rid); it != offers->by_rid.end()) offer = it->second;
      }
      if (!offer) {
        responder->reject("No update with this id was offered; check for updates again.");
        return true;
      }
      boost::asio::post(pool, [emitter, shared_config, offer = std::move(*offer), responder = std::move(responder)] {
        const auto installed = update::download_and_install(*shared_config, offer, [&](const update::DownloadEvent& e) {
          if (emitter) emitter->emit(kUpdateProgressEvent, update::download_event_json(e));
        });
        if (!installed) return responder->reject(installed.error());
        responder->resolve("null");
      });
      return true;
    }
    return false;
  };
}

}  // namespace quorvane::commands
