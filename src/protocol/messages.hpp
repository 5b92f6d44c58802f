#pragma once
// The messages both transports carry between page and back end. The page sends
//   {"type":"invoke","id":ID,"command":NAME,"args":{…}}
// and receives
//   {"type":"resolve","id":ID,"value":RESULT}   {"type":"reject","id":ID,"error":TEXT}
//   {"type":"event","event":NAME,"payload":PAYLOAD}
// Results and payloads arrive already serialised and are spliced in unchanged, so a read's large
// result is never parsed again on its way out.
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

std::expected<Invoke, InvokeError> parse_invoke(std::string_view text);

std::string resolve_message(std::string_view id_json, std::string_view result_json);
std::string reject_message(std::string_view id_json, std::string_view failure_text);
std::string event_message(std::string_view event, std::string_view payload_json);

}  // namespace quorvane::protocol
