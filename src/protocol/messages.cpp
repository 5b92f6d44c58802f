/*
 * Reads the JSON messages a page sends and builds the ones sent back. parse_invoke checks a
 * message step by step and keeps its id as JSON text, which the resolve and reject builders then
 * place unchanged into the answer. The builders join strings instead of building a document, so
 * results and payloads must already be valid JSON, while failure texts and event names are quoted
 * here.
 */
#include "protocol/messages.hpp"

#include <nlohmann/json.hpp>

namespace quorvane::protocol {
namespace {

std::string quoted(std::string_view text) {
  // Replacement of invalid UTF-8 keeps a failure text from a foreign source from breaking the message.
  return nlohmann::json(std::string{text}).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string quoted_id(const nlohmann::json& id) {
  return id.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// Counts open brackets outside strings without checking that they match; malformed text is left
// for the parser to refuse. With a limit of 2, [[1]] passes and [[[1]]] fails at its third
// bracket.
bool nesting_within(std::string_view text, std::size_t limit) noexcept {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        // Skips the escaped character, so that \" does not end the string and the brackets after
        // it are not counted.
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

bool asks_columnar_batches(std::string_view text) {
  constexpr std::size_t kLongest = 256;
  // The size and word checks spare most messages a parse, and the size also bounds how deep the
  // parsed text can nest.
  if (text.size() > kLongest || text.find("batches") == std::string_view::npos) return false;
  const nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
  // is_object has to come first, since value() throws on anything else; a missing field gives
  // null, which equals neither string.
  return message.is_object() && message.value("type", nlohmann::json()) == "batches" &&
         message.value("form", nlohmann::json()) == "columnar";
}

std::expected<Invoke, InvokeError> parse_invoke(std::string_view text) {
  // Building a deeply nested document costs far more than reading it; an invoke nests only a
  // few levels, so anything deeper is refused before it is parsed.
  if (!nesting_within(text, kInvokeNestingLimit)) {
    return std::unexpected(InvokeError{"", "the message is nested too deeply"});
  }
  const nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) {
    return std::unexpected(InvokeError{"", "the message is not a JSON object"});
  }
  const auto id = message.find("id");
  // Until an id is found, errors carry an empty one, as there is nothing to address an answer to.
  // Fractional numbers are not taken as ids.
  if (id == message.end() || !(id->is_number_integer() || id->is_string())) {
    return std::unexpected(InvokeError{"", "the message has no id"});
  }
  // The id keeps its JSON form, so 7 and "7" stay distinct in the answer. Errors from here on
  // carry it.
  Invoke invoke{quoted_id(*id), {}};
  const auto type = message.find("type");
  if (type == message.end() || *type != "invoke") {
    return std::unexpected(InvokeError{invoke.id_json, "the message is not an invoke"});
  }
  const auto command = message.find("command");
  if (command == message.end() || !command->is_string()) {
    return std::unexpected(InvokeError{invoke.id_json, "the invoke names no command"});
  }
  invoke.command = command->get<std::string>();
  // Missing args, or args that are not an object, do not fail the invoke; args_json then keeps its
  // initial value.
  if (const auto args = message.find("args"); args != message.end() && args->is_object()) {
    invoke.args_json = quoted_id(*args);
  }
  return invoke;
}

// Leaves the object open after "value": so the caller has to append the value and the closing
// brace, as resolve_message does.
std::string resolve_head(std::string_view id_json) {
  std::string out = R"({"type":"resolve","id":)";
  out.append(id_json).append(R"(,"value":)");
  return out;
}

std::string resolve_message(std::string_view id_json, std::string_view result_json) {
  std::string out;
  out.reserve(result_json.size() + id_json.size() + 40);
  out.append(resolve_head(id_json)).append(result_json).append("}");
  return out;
}

std::string reject_message(std::string_view id_json, std::string_view failure_text) {
  std::string out = R"({"type":"reject","id":)";
  out.append(id_json).append(R"(,"error":)").append(quoted(failure_text)).append("}");
  return out;
}

std::string event_message(std::string_view event, std::string_view payload_json) {
  std::string out;
  out.reserve(payload_json.size() + event.size() + 40);
  out.append(R"({"type":"event","event":)").append(quoted(event)).append(R"(,"payload":)").append(payload_json).append("}");
  return out;
}

}  // namespace quorvane::protocol
