/*
 * Turns the text of a release document into a Release, or into a sentence saying why it cannot.
 * The size is checked before parsing and the shape before any field is read. The version, notes
 * and date come from the top level, while url and signature come from the platform's entry or,
 * without `platforms`, from the top level too.
 */
#include "update/release.hpp"

#include <nlohmann/json.hpp>

#include "update/version.hpp"

namespace quorvane::update {

namespace {

using nlohmann::json;

// The outer result is the type check, the inner optional the presence: absent and null both
// succeed with nothing, while a number fails.
std::expected<std::optional<std::string>, std::string> optional_text(const json& doc, const char* key) {
  const auto it = doc.find(key);
  if (it == doc.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) return std::unexpected(std::string("`") + key + "` is not a text");
  return std::optional<std::string>{it->get<std::string>()};
}

// Absent, of another type and empty all give the same "is missing" text; where is appended to name
// the platform.
std::expected<std::string, std::string> required_text(const json& doc, const char* key, std::string_view where) {
  const auto it = doc.find(key);
  if (it == doc.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
    return std::unexpected("`" + std::string(key) + "` is missing" + std::string(where));
  }
  return it->get<std::string>();
}

}  // namespace

std::expected<Release, std::string> parse_release(std::string_view text, std::string_view platform) {
  auto fail = [](const std::string& why) { return std::unexpected("The release document is invalid: " + why + "."); };
  if (text.size() > kMaxReleaseDocument) return fail("it is larger than 1 MiB");
  // With exceptions off, a syntax error comes back as a discarded value, tested next.
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) return fail("it is not JSON");
  if (!doc.is_object()) return fail("it is not a JSON object");

  Release release;
  auto version = required_text(doc, "version", "");
  if (!version) return fail(version.error());
  if (!parse_version(*version)) return fail("`version` \"" + *version + "\" is not a semantic version");
  release.version = std::move(*version);
  auto notes = optional_text(doc, "notes");
  if (!notes) return fail(notes.error());
  release.notes = std::move(*notes);
  auto date = optional_text(doc, "pub_date");
  if (!date) return fail(date.error());
  release.pub_date = std::move(*date);

  // Points into doc, which therefore has to outlive it.
  const json* source = &doc;
  std::string where;
  if (const auto platforms = doc.find("platforms"); platforms != doc.end()) {
    if (!platforms->is_object()) return fail("`platforms` is not an object");
    const auto entry = platforms->find(std::string(platform));
    // Once `platforms` exists there is no falling back to a top-level url, which could be a
    // package for another platform.
    if (entry == platforms->end()) return fail("it offers no package for " + std::string(platform));
    if (!entry->is_object()) return fail("the entry for " + std::string(platform) + " is not an object");
    source = &*entry;
    where = " for " + std::string(platform);
  }
  auto url = required_text(*source, "url", where);
  if (!url) return fail(url.error());
  auto signature = required_text(*source, "signature", where);
  if (!signature) return fail(signature.error());
  release.url = std::move(*url);
  release.signature = std::move(*signature);
  // Written out again from the parsed value, so spacing and key order can differ from the text
  // received.
  release.raw_json = doc.dump();
  return release;
}

}  // namespace quorvane::update
