/*
 * Turns the results of the history queries into compact JSON text. Each public function builds an
 * ordered tree from its argument, with small helpers for the shapes that recur, and passes it to
 * one shared dump step, so formatting and bad-text handling are the same for all three. Nothing is
 * sorted here: lists and keys come out in the order they are inserted, so the caller's order is
 * the printed order.
 */
#include "history/wire.hpp"

#include <nlohmann/json.hpp>

namespace quorvane::history {

namespace {

using Json = nlohmann::ordered_json;

// An indent of -1 keeps everything on one line, and non-ASCII text stays as UTF-8. With the
// replace handler, a name holding invalid UTF-8 prints U+FFFD; the default handler would throw.
std::string dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

Json name_json(const std::optional<std::string>& name) { return name ? Json(*name) : Json(nullptr); }

Json change_json(const Change& change) { return Json{{"before", change.before}, {"after", change.after}}; }

Json summary_json(const PlayerSummary& p) {
  return Json{{"uid", p.uid}, {"name", name_json(p.name)}, {"ca", p.ca}, {"pa", p.pa}, {"value", p.value}};
}

}  // namespace

std::string list_json(const std::vector<ReadInfo>& reads) {
  // Starting from an explicit array makes an empty history print as [], where a
  // default-constructed value would print null.
  Json out = Json::array();
  for (const auto& r : reads) {
    out.push_back(Json{{"id", r.id}, {"takenAt", r.taken_at}, {"saveKey", r.save_key}, {"year", r.year}, {"count", r.count}});
  }
  return dump(out);
}

std::string diff_json(const Diff& diff) {
  Json changed = Json::array();
  for (const auto& p : diff.changed) {
    Json attributes = Json::object();
    for (const auto& a : p.attributes) attributes[a.name] = change_json(a.change);
    changed.push_back(Json{{"uid", p.uid},
                           {"name", name_json(p.name)},
                           {"ca", change_json(p.ca)},
                           {"pa", change_json(p.pa)},
                           {"value", change_json(p.value)},
                           {"attributes", std::move(attributes)}});
  }
  Json appeared = Json::array();
  for (const auto& p : diff.appeared) appeared.push_back(summary_json(p));
  Json left = Json::array();
  for (const auto& p : diff.left) left.push_back(summary_json(p));
  // The counts come from the stored totals, not the list sizes: with 40 changed players cut to 10,
  // "changed" has 10 entries and its count says 40.
  return dump(Json{{"from", diff.from}, {"to", diff.to}, {"changed", std::move(changed)},
                   {"appeared", std::move(appeared)}, {"left", std::move(left)},
                   {"counts", Json{{"changed", diff.changed_total}, {"appeared", diff.appeared_total}, {"left", diff.left_total}}}});
}

std::string series_json(const Series& series) {
  Json points = Json::array();
  // Overwritten by each named point. As points run oldest first, the newest known name wins, and
  // it stays null if no point has one.
  std::optional<std::string> name;
  for (const auto& point : series.points) {
    const auto& r = point.record;
    Json attributes = Json::object();
    for (const auto entry : r.attrs) attributes[std::string(entry.name)] = entry.value;
    // Hidden attributes join the visible ones in the same object, so a name present in both would
    // keep the hidden value.
    for (const auto entry : r.hidden) attributes[std::string(entry.name)] = entry.value;
    points.push_back(Json{{"readId", point.read_id},
                          {"takenAt", point.taken_at},
                          {"ca", r.ca},
                          {"pa", r.pa},
                          {"value", r.value},
                          {"attributes", std::move(attributes)}});
    if (r.name) name = r.name;
  }
  // A save key of 0 means no stored read holds the player, and is written as null so that it can't
  // be taken for a real key.
  return dump(Json{{"uid", series.uid}, {"name", name_json(name)},
                   {"saveKey", series.save_key == 0 ? Json(nullptr) : Json(series.save_key)},
                   {"series", std::move(points)}});
}

}  // namespace quorvane::history
