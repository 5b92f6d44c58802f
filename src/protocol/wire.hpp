#pragma once
// The JSON the back end sends: compact UTF-8, keys of fixed records in declaration order, the
// attribute maps in ascending byte order of their keys. Written by hand into one string, because a
// read serialises every record twice (once in a batch event, once in the result) and tens of
// thousands of records should cost milliseconds, not a second.
//
// Strings: quotation mark, backslash and U+0000…U+001F are escaped (\b \f \n \r \t in their short
// forms, the rest as \u00xx); everything else is written as itself. A byte sequence that is not
// valid UTF-8 is written as U+FFFD, one per offending byte, so the output is always valid JSON.
// Names decoded from game memory are valid UTF-8 already; this only guards other callers.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "reader/read_loop.hpp"
#include "reader/record.hpp"

namespace quorvane::protocol {

inline constexpr std::string_view kReadProgressEvent = "read-progress";
inline constexpr std::string_view kReadBatchEvent = "read-batch";
inline constexpr std::string_view kReadDoneEvent = "read-done";

inline constexpr std::string_view kPhaseScanning = "scanning";
inline constexpr std::string_view kPhaseReading = "reading";

// Payload of read-progress.
struct ReadProgress {
  std::string_view phase;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
};

// Payload of read-batch: the players in the order the read loop accepted them.
struct ReadBatch {
  std::span<const reader::PlayerRecord> players;
};

// Result of read_players. `count` on the wire is the number of players. A read that could not read
// some elements of the run adds "unread" (how many) and "elements" (of how many) after it; a
// complete read's JSON has neither key.
struct ReadResult {
  std::span<const reader::PlayerRecord> players;
  std::string_view provenance = "approx";
  std::string_view currency = "GBP";
  reader::ReadCoverage coverage{};
};

void append_json(std::string& out, const reader::PlayerRecord& record);
void append_json(std::string& out, const ReadProgress& progress);
void append_json(std::string& out, const ReadBatch& batch);
void append_json(std::string& out, const ReadResult& result);
// The result's JSON, the same bytes as append_json's, handed to write in pieces of about a
// megabyte as they are made: the answer of a large read never has to sit in memory whole, and the
// memory of one piece is used again for the next.
void write_json(const ReadResult& result, const std::function<void(std::string_view)>& write);
// The result for a page that kept the read's batches: "players" is the string "streamed" in place
// of the list, the rest as append_json writes it.
std::string to_streamed_json(const ReadResult& result);
// A JSON string literal, quotes included.
void append_json_string(std::string& out, std::string_view text);

template <class T>
std::string to_json(const T& value) {
  std::string out;
  append_json(out, value);
  return out;
}

// One line of `quorvane read --events`: {"event":NAME,"payload":PAYLOAD}, without a line break.
std::string event_line(std::string_view event, std::string_view payload_json);

}  // namespace quorvane::protocol
