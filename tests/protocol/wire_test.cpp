/*
 * Pins the exact JSON that records, progress, batches, results and event lines take on the wire.
 * Records are built in memory and the text from to_json is compared with literals, or parsed by
 * nlohmann::json as a second opinion. The streaming write_json is held to the same text as
 * to_json, and the appending functions must keep what the string already holds, so a change in key
 * order, escaping or optional keys shows up here.
 */
#include "protocol/wire.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace quorvane::protocol {
namespace {

using reader::ByteMap;
using reader::PlayerRecord;

// The scalar fields differ from one another, so a swap of two would change the text, and ca and
// value sit at the 16-bit and 32-bit maxima. name is left unset, which the wire shows as null.
PlayerRecord small_record() {
  PlayerRecord r;
  r.index = 12350;
  r.uid = 29179241;
  // Inserted out of order: the wire lists keys by byte value, upper case before lower case,
  // non-ASCII last.
  r.attrs = ByteMap{{"b", 3}, {"Pace", 15}, {"\xC3\x84ra", 9}, {"B", 4}, {"Acceleration", 12}};
  r.positions = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 255};
  r.ca = 65535;
  r.pa = -75;
  r.value = 4294967295u;
  r.height = 187;
  r.rep_world = 1;
  r.rep_home = 2;
  r.rep_current = 3;
  r.birth_year = 2001;
  r.birth_month = 12;
  r.age = 24;
  r.foot_left = 7;
  r.foot_right = 20;
  r.hidden = ByteMap{{"temperament", 5}, {"adaptability", 1}, {"controversy", 20}};
  r.name_pointer = 0x7F00'0000'0000;
  return r;
}

TEST(WireRecord, ExactFormWithKeysInDeclarationOrder) {
  EXPECT_EQ(to_json(small_record()),
            R"({"index":12350,"uid":29179241,"attrs":{"Acceleration":12,"B":4,"Pace":15,"b":3,"Ära":9},)"
            R"("positions":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,255],"ca":65535,"pa":-75,"name":null,)"
            R"("value":4294967295,"height":187,"rep_world":1,"rep_home":2,"rep_current":3,"birth_year":2001,)"
            R"("birth_month":12,"age":24,"foot_left":7,"foot_right":20,)"
            R"("hidden":{"adaptability":1,"controversy":20,"temperament":5}})");
}

TEST(WireRecord, NamesAreStandardJsonStrings) {
  struct Case {
    std::string name;
    std::string json;
  };
  // The case with an embedded zero passes its length, 3, since a plain literal would end at the
  // zero. 0xC3 opens a two-byte sequence that the bracket cannot continue, so one byte is replaced
  // and the bracket survives. 0xED 0xA0 0x80 would encode a surrogate and 0xF0 0x9F 0x98 lacks its
  // fourth byte; each becomes three U+FFFD.
  const Case cases[] = {
      {"Ann Lee", R"("Ann Lee")"},
      {"O\"Neil \\ Jr", R"("O\"Neil \\ Jr")"},
      {"Zoë Kovač Łukasz 😀", R"("Zoë Kovač Łukasz 😀")"},
      {std::string("a\0b", 3), R"("a\u0000b")"},
      {"\b\f\n\r\t\x01\x1f\x7f/", "\"\\b\\f\\n\\r\\t\\u0001\\u001f\x7f/\""},
      {"\u2028\u2029", "\"\u2028\u2029\""},
      // Bytes that are not UTF-8 become U+FFFD, one per byte, so the JSON stays valid.
      {"A\xC3(", "\"A\uFFFD(\""},
      {"\xED\xA0\x80", "\"\uFFFD\uFFFD\uFFFD\""},
      {"\xF0\x9F\x98", "\"\uFFFD\uFFFD\uFFFD\""},
      {"\xC0\xAF\xFF", "\"\uFFFD\uFFFD\uFFFD\""},
      {"", R"("")"},
  };
  for (const auto& c : cases) {
    PlayerRecord r;
    r.name = c.name;
    const auto json = to_json(r);
    // The marker is 8 characters long, so this is where the value starts. A quote inside a name is
    // written escaped, so the search for the next key cannot stop inside the name.
    const auto at = json.find(",\"name\":") + 8;
    const auto end = json.find(",\"value\":");
    EXPECT_EQ(json.substr(at, end - at), c.json) << c.name;
    EXPECT_TRUE(nlohmann::json::accept(json)) << c.name;
  }
}

TEST(WireRecord, EscapesWhereverTheCharacterStands) {
  // Long plain stretches are copied in blocks; a special character must be caught at any offset.
  const std::pair<std::string, std::string> specials[] = {
      {"\"", "\\\""}, {"\\", "\\\\"}, {std::string(1, '\0'), "\\u0000"}, {"\x1f", "\\u001f"},
      {" ", " "},        {"\x7f", "\x7f"},   {"é", "é"},                              {"\xff", "\uFFFD"},
  };
  for (const auto& [raw, escaped] : specials) {
    // The text has 17 letters, so offset 17 puts the special after the last one, and the 18
    // offsets cover each slot of an 8-byte or 16-byte block.
    for (std::size_t at = 0; at <= 17; ++at) {
      const std::string plain = "abcdefghijklmnopq";
      std::string text = plain;
      text.insert(at, raw);
      std::string expected = plain;
      expected.insert(at, escaped);
      std::string out;
      append_json_string(out, text);
      EXPECT_EQ(out, "\"" + expected + "\"") << "at " << at;
    }
  }
}

TEST(WireRecord, ParsesBackToTheSameValues) {
  auto record = small_record();
  record.name = "Ann \"Q\" Lee";
  // ordered_json keeps keys as they were written; the default json type sorts them, which would
  // make the order check below meaningless.
  const auto parsed = nlohmann::ordered_json::parse(to_json(record));
  std::vector<std::string> keys;
  for (const auto& [key, _] : parsed.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"index", "uid", "attrs", "positions", "ca", "pa", "name", "value",
                                            "height", "rep_world", "rep_home", "rep_current", "birth_year",
                                            "birth_month", "age", "foot_left", "foot_right", "hidden"}));
  EXPECT_EQ(parsed["name"], "Ann \"Q\" Lee");
  EXPECT_EQ(parsed["pa"], -75);
  EXPECT_EQ(parsed["value"], 4294967295u);
  EXPECT_EQ(parsed["attrs"]["\xC3\x84ra"], 9);
  EXPECT_FALSE(parsed.contains("name_pointer"));
}

TEST(WirePayloads, ProgressBatchResultAndEventLines) {
  EXPECT_EQ(to_json(ReadProgress{kPhaseScanning, 0, 0}), R"({"phase":"scanning","done":0,"total":0})");
  // The total is the 64-bit maximum, which a detour through double would round to
  // 18446744073709551616.
  EXPECT_EQ(to_json(ReadProgress{kPhaseReading, 512, 18446744073709551615u}),
            R"({"phase":"reading","done":512,"total":18446744073709551615})");

  EXPECT_EQ(to_json(ReadBatch{}), R"({"players":[]})");
  EXPECT_EQ(to_json(ReadResult{}), R"({"players":[],"provenance":"approx","currency":"GBP","count":0})");

  PlayerRecord a;
  a.index = 1;
  a.uid = 9;
  PlayerRecord b = a;
  b.index = 2;
  b.name = "B";
  const std::vector<PlayerRecord> two{a, b};
  const auto a_json = to_json(a);
  const auto b_json = to_json(b);
  EXPECT_EQ(a_json,
            R"({"index":1,"uid":9,"attrs":{},"positions":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],"ca":0,"pa":0,"name":null,)"
            R"("value":0,"height":0,"rep_world":0,"rep_home":0,"rep_current":0,"birth_year":0,"birth_month":0,)"
            R"("age":0,"foot_left":0,"foot_right":0,"hidden":{}})");
  EXPECT_EQ(to_json(ReadBatch{two}), "{\"players\":[" + a_json + "," + b_json + "]}");
  EXPECT_EQ(to_json(ReadResult{two}),
            "{\"players\":[" + a_json + "," + b_json + "],\"provenance\":\"approx\",\"currency\":\"GBP\",\"count\":2}");

  // The payload goes in as finished JSON, not as a string to quote, so the text null gives a bare
  // null.
  EXPECT_EQ(event_line(kReadDoneEvent, "null"), R"({"event":"read-done","payload":null})");
  EXPECT_EQ(event_line(kReadProgressEvent, to_json(ReadProgress{kPhaseScanning, 0, 0})),
            R"({"event":"read-progress","payload":{"phase":"scanning","done":0,"total":0}})");
}

TEST(WirePayloads, AResultThatCouldNotReadEveryElementSaysHowManyAfterTheCount) {
  PlayerRecord a;
  a.index = 1;
  a.uid = 9;
  const std::vector<PlayerRecord> one{a};
  // Stops before the closing brace, because each case's end supplies it, with or without the
  // coverage keys. They appear for 143 unread of 5000 and are left out when unread is 0, even with
  // elements at 1.
  const std::string head = "{\"players\":[" + to_json(a) + "],\"provenance\":\"approx\",\"currency\":\"GBP\",\"count\":1";
  struct Case {
    reader::ReadCoverage coverage;
    std::string end;
  };
  const Case cases[] = {
      {{.elements = 5000, .unread = 143}, R"(,"unread":143,"elements":5000})"},
      {{.elements = 1, .unread = 0}, "}"},
      {{.elements = 0, .unread = 0}, "}"},
  };
  for (const Case& c : cases) {
    const ReadResult result{.players = one, .coverage = c.coverage};
    EXPECT_EQ(to_json(result), head + c.end);
    std::string written;
    write_json(result, [&](std::string_view piece) { written += piece; });
    EXPECT_EQ(written, head + c.end);
  }
}

TEST(WirePayloads, ResultWrittenInPiecesIsTheSameJson) {
  // Enough players for several pieces of about a megabyte, with names that need escaping.
  std::vector<PlayerRecord> players(3000);
  // Two of three players get a name of over 400 characters: 2000 names make 800000 bytes, and the
  // 3000 records add over 240 bytes each, so the total passes 1.5 million and cannot fit one piece
  // under the limit of 1126400.
  for (std::size_t k = 0; k < players.size(); ++k) {
    players[k].index = static_cast<std::uint32_t>(k + 1);
    players[k].uid = static_cast<std::uint32_t>(7 * k);
    if (k % 3 != 0) players[k].name = std::string(400, 'a') + "\"\n" + std::to_string(k);
  }
  const std::span<const PlayerRecord> all(players);
  for (const std::span<const PlayerRecord> some : {all, all.first(1), all.first(0)}) {
    SCOPED_TRACE(some.size());
    std::vector<std::string> pieces;
    // The empty span must still give the whole frame around an empty list, with a count of 0.
    write_json(ReadResult{some}, [&](std::string_view piece) { pieces.emplace_back(piece); });
    std::string joined;
    for (const auto& piece : pieces) {
      EXPECT_LT(piece.size(), std::size_t{1100} * 1024);
      joined += piece;
    }
    EXPECT_EQ(joined, to_json(ReadResult{some}));
    if (some.size() == players.size()) {
      EXPECT_GE(pieces.size(), 2u);
    }
  }
}

TEST(WirePayloads, AppendingKeepsWhatIsThere) {
  std::string out = "prefix:";
  append_json(out, ReadProgress{kPhaseReading, 1, 2});
  append_json_string(out, "x");
  EXPECT_EQ(out, R"(prefix:{"phase":"reading","done":1,"total":2}"x")");
}

}  // namespace
}  // namespace quorvane::protocol
