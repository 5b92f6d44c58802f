#pragma once
// The messages both transports carry between page and back end. The page sends
//   {"type":"invoke","id":ID,"command":NAME,"args":{…}}
// and receives
//   {"type":"resolve","id":ID,"value":RESULT}   {"type":"reject","id":ID,"error":TEXT}
//   {"type":"event","event":NAME,"payload":PAYLOAD}
// Results and payloads arrive already serialised and are spliced in unchanged, so a read's large
// result is never parsed again on its way out.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace quorvane::protocol {

struct Invoke {
  std::string id_json;  // the page's id as compact JSON, echoed back unchanged
  std::string command;
  std::string args_json = "{}";  // the invoke's arguments as compact JSON; "{}" when it sent none
};

struct InvokeError {
  std::string id_json;  // empty when the message carried no usable id: then nobody can be answered
  std::string text;
};

// How deeply an invoke's JSON may nest (its arguments included).
inline constexpr std::size_t kInvokeNestingLimit = 32;

// True when no array or object in the JSON text lies more than limit levels deep. Looks only at
// brackets outside strings, so it is linear and never recurses; malformed text is left to the parser.
bool nesting_within(std::string_view text, std::size_t limit) noexcept;

std::expected<Invoke, InvokeError> parse_invoke(std::string_view text);

// A page that reads the compact form of read-batch (protocol/columnar.hpp) says so once, before
// its first invoke: {"type":"batches","form":"columnar"}. It has no id and gets no answer; a page
// that never sends it gets every batch as JSON.
bool asks_columnar_batches(std::string_view text);

std::string resolve_message(std::string_view id_json, std::string_view result_json);
// A resolve message is resolve_head(id) + result + "}", so a shared result can be sent in pieces.
std::string resolve_head(std::string_view id_json);
std::string reject_message(std::string_view id_json, std::string_view failure_text);
std::string event_message(std::string_view event, std::string_view payload_json);

}  // namespace quorvane::protocol
