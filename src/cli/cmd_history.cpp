/*
 * Lists, compares, shows and forgets the reads kept in the history. The arguments are checked
 * first and turned into a command name plus a JSON object of parameters, and one shared call runs
 * the command and gives back JSON text. With --json that text is written as it came; otherwise it
 * is parsed and laid out by the printer that belongs to the command. Forgetting a read stands
 * apart: it has its own call, prints its own answer and returns before the shared path.
 */
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/cli.hpp"
#include "commands/history.hpp"
#include "platform/process.hpp"

namespace quorvane::cli {
namespace {

int usage(const std::string& problem) { return usage_error("history", problem); }

std::string quoted(std::string_view word) { return "“" + std::string(word) + "”"; }

std::string grouped(std::int64_t value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  // Commas go in from the right, so an insertion never shifts a position still to come: 1234567
  // takes one at 4 and then at 1, giving 1,234,567. Stopping at 0 keeps 123456 from starting with
  // a comma, and the index is signed because a number under three digits starts below zero.
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
  return value < 0 ? "−" + digits : digits;
}

// A rise needs its plus added here, while a fall already has its minus from grouped: 120 to 135
// gives +15, and 135 to 120 gives −15.
std::string signed_change(std::int64_t before, std::int64_t after) {
  const auto d = after - before;
  return d > 0 ? "+" + grouped(d) : d < 0 ? grouped(d) : "±0";
}

std::string local_time(std::int64_t ms) {
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  // The command line is one thread, so the shared result of localtime is safe here.
  const std::tm* tm = std::localtime(&seconds);
  // The question mark is what remains when localtime cannot represent the time and returns null.
  char text[32] = "?";
  if (tm) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", tm);
  return text;
}

// Pads or cuts text to width characters (code points, which is what a terminal shows for the
// names the game holds), never splitting a character.
std::string fit(std::string_view text, std::size_t width, bool right = false) {
  std::size_t chars = 0;
  std::size_t cut = text.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so only the first byte of a character
    // is counted.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // The test comes before the count, so a cut is made only when one character too many begins;
    // text of exactly width characters stays whole.
    if (chars == width) {
      cut = i;
      break;
    }
    ++chars;
  }
  std::string out(text.substr(0, cut));
  // With width 4, “Müller” is first cut to “Müll” and then becomes “Mül…”, again four characters.
  // A width of 0 gets no ellipsis, since there is no room for one.
  if (cut < text.size() && width > 0) {
    // Room for the ellipsis: drop the last character kept.
    auto back = out.size();
    while (back > 0 && (static_cast<unsigned char>(out[back - 1]) & 0xC0) == 0x80) --back;
    out.resize(back > 0 ? back - 1 : 0);
    out += "…";
  }
  // Text that was cut has chars equal to width and so gets no padding.
  const std::string pad(width > chars ? width - chars : 0, ' ');
  return right ? pad + out : out + pad;
}

// The name may be null, but its key has to be there: operator[] on a const JSON object does not
// check for a missing one.
std::string name_of(const nlohmann::json& player) {
  return player["name"].is_string() ? player["name"].get<std::string>() : "(no name)";
}

void print_list(const nlohmann::json& reads) {
  if (reads.empty()) {
    std::printf("No reads are kept yet. Every successful read of the running game is kept here.\n");
    return;
  }
  std::printf("%6s  %-16s  %6s  %4s  %9s\n", "Read", "Taken", "Save", "Year", "Players");
  for (const auto& r : reads) {
    std::printf("%6lld  %-16s  %6lld  %4u  %9s\n", static_cast<long long>(r["id"].get<std::int64_t>()),
                local_time(r["takenAt"].get<std::int64_t>()).c_str(), static_cast<long long>(r["saveKey"].get<std::int64_t>()),
                r["year"].get<unsigned>(), grouped(r["count"].get<std::int64_t>()).c_str());
  }
}

void print_diff(const nlohmann::json& diff) {
  const auto& changed = diff["changed"];
  const auto& counts = diff["counts"];
  std::printf("Read %lld → read %lld: %zu changed, %zu appeared, %zu left\n",
              static_cast<long long>(diff["from"].get<std::int64_t>()), static_cast<long long>(diff["to"].get<std::int64_t>()),
              counts["changed"].get<std::size_t>(), counts["appeared"].get<std::size_t>(), counts["left"].get<std::size_t>());
  // The counts cover the whole comparison, while the list may hold fewer players; without this
  // line the table would seem to contradict the heading.
  if (changed.size() < counts["changed"].get<std::size_t>()) {
    std::printf("(the %zu largest changes of ability either way)\n", changed.size());
  }
  if (!changed.empty()) {
    // Columns are padded by fit and not by printf widths, because printf counts bytes and “→”, “£”
    // and accented letters take more than one.
    std::printf("\n%s %s %s %s  %s\n", fit("Player", 24).c_str(), fit("CA", 14, true).c_str(), fit("PA", 14, true).c_str(),
                fit("Value", 28, true).c_str(), "Attributes");
    for (const auto& p : changed) {
      // Going from 120 to 135 reads “120 → 135 +15”. Two three-digit numbers with a signed
      // three-digit change fill the 14 characters of the column exactly.
      const auto span = [&](const char* key) {
        const auto b = p[key]["before"].get<std::int64_t>();
        const auto a = p[key]["after"].get<std::int64_t>();
        return std::to_string(b) + " → " + std::to_string(a) + " " + signed_change(b, a);
      };
      std::string attributes;
      for (const auto& [name, change] : p["attributes"].items()) {
        if (!attributes.empty()) attributes += ", ";
        attributes += name + " " + signed_change(change["before"].get<std::int64_t>(), change["after"].get<std::int64_t>());
      }
      const auto vb = p["value"]["before"].get<std::int64_t>();
      const auto va = p["value"]["after"].get<std::int64_t>();
      std::printf("%s %s %s %s  %s\n", fit(name_of(p), 24).c_str(), fit(span("ca"), 14, true).c_str(),
                  fit(span("pa"), 14, true).c_str(), fit("£" + grouped(vb) + " → £" + grouped(va), 28, true).c_str(),
                  attributes.c_str());
    }
  }
  for (const auto* key : {"appeared", "left"}) {
    if (diff[key].empty()) continue;
    // The key is a plain char pointer, so one side is made a string to compare the text and not
    // the addresses.
    std::printf("\n%s:\n", key == std::string("appeared") ? "Appeared" : "Left");
    for (const auto& p : diff[key]) {
      std::printf("  %s CA %3lld  PA %3lld  £%s\n", fit(name_of(p), 24).c_str(), static_cast<long long>(p["ca"].get<std::int64_t>()),
                  static_cast<long long>(p["pa"].get<std::int64_t>()), grouped(p["value"].get<std::int64_t>()).c_str());
    }
  }
}

void print_player(const nlohmann::json& player) {
  // With an empty series only the uid is read, so the name and save key are not needed in that
  // answer.
  if (player["series"].empty()) {
    std::printf("No stored read holds player %lld.\n", static_cast<long long>(player["uid"].get<std::int64_t>()));
    return;
  }
  std::printf("%s (uid %lld), save %lld\n\n%6s  %-16s  %4s  %4s  %14s\n", name_of(player).c_str(),
              static_cast<long long>(player["uid"].get<std::int64_t>()),
              static_cast<long long>(player["saveKey"].get<std::int64_t>()), "Read", "Taken", "CA", "PA", "Value");
  for (const auto& p : player["series"]) {
    std::printf("%6lld  %-16s  %4lld  %4lld  %14s\n", static_cast<long long>(p["readId"].get<std::int64_t>()),
                local_time(p["takenAt"].get<std::int64_t>()).c_str(), static_cast<long long>(p["ca"].get<std::int64_t>()),
                static_cast<long long>(p["pa"].get<std::int64_t>()), ("£" + grouped(p["value"].get<std::int64_t>())).c_str());
  }
}

}  // namespace

int cmd_history(std::span<const std::string_view> args) {
  bool json = false;
  std::optional<std::uint64_t> top;
  std::vector<std::string_view> words;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--json") {
      json = true;
    } else if (args[i] == "--top") {
      if (i + 1 == args.size()) return usage("--top needs a number of players");
      // Stepping past the value here keeps the loop from taking it for a word of its own; the
      // message below then quotes that same value.
      top = whole_number<std::uint64_t>(args[++i]);
      if (!top || *top == 0) return usage("--top takes a number of players from 1 up, not " + quoted(args[i]));
    } else if (args[i].starts_with("-")) {
      // This also catches a negative number, so “diff -5 3” is refused here and never reaches the
      // read id check.
      return usage(unknown_word_text(args[i]));
    } else {
      words.push_back(args[i]);
    }
  }
  const auto read_id = [](std::string_view word) { return whole_number<std::int64_t>(word); };
  const auto not_a_read = [](std::string_view word) {
    return quoted(word) + " is not a read id (the numbers “quorvane history” lists)";
  };
  // Gives an exit code when there are more words than the command takes, and nothing when the
  // count is fine. For “diff 12 15 18” with 3 expected, words[3], the “18”, is the one reported.
  const auto extra = [&](std::size_t expected) -> std::optional<int> {
    if (words.size() > expected) return usage(unknown_word_text(words[expected]));
    return std::nullopt;
  };
  // Checked once all the words are known, so --top may stand before or after “diff”.
  if (top && (words.empty() || words[0] != "diff")) return usage("--top goes with “history diff A B”");

  std::string command;
  nlohmann::ordered_json call = nlohmann::ordered_json::object();
  if (words.empty()) {
    command = commands::kHistoryList;
  } else if (words[0] == "diff") {
    // The count is checked before words[1] and words[2] are read, which would otherwise be out of
    // range.
    if (words.size() < 3) return usage("diff needs two read ids, as in “history diff 12 15”");
    if (const auto wrong = extra(3)) return *wrong;
    const auto a = read_id(words[1]);
    const auto b = read_id(words[2]);
    if (!a) return usage(not_a_read(words[1]));
    if (!b) return usage(not_a_read(words[2]));
    command = commands::kHistoryDiff;
    call["from"] = *a;
    call["to"] = *b;
    // The key is left out when --top was not given, so the limit is then up to the command.
    if (top) call["top"] = *top;
  } else if (words[0] == "player") {
    if (words.size() < 2) return usage("player needs a player's uid, as in “history player 29179241”");
    if (const auto wrong = extra(2)) return *wrong;
    // The 32-bit type sets the range that the message names.
    const auto uid = whole_number<std::uint32_t>(words[1]);
    if (!uid) return usage(quoted(words[1]) + " is not a player's uid (a whole number from 0 to 4294967295)");
    command = commands::kHistoryPlayer;
    call["uid"] = *uid;
  } else if (words[0] == "forget") {
    if (words.size() < 2) return usage("forget needs a read id, as in “history forget 12”");
    if (const auto wrong = extra(2)) return *wrong;
    const auto id = read_id(words[1]);
    if (!id) return usage(not_a_read(words[1]));
    if (auto done = commands::forget_read(*id); !done) {
      std::fprintf(stderr, "%s\n", done.error().c_str());
      return 1;
    }
    if (json) {
      // The id is a plain integer, so this JSON needs no escaping and can be written by hand.
      std::printf("{\"forgotten\":%lld}\n", static_cast<long long>(*id));
    } else {
      std::printf("Read %lld is forgotten.\n", static_cast<long long>(*id));
    }
    return 0;
  } else {
    return usage(unknown_word_text(words[0]));
  }

  const auto result = commands::run_history_command(command, call.dump());
  if (!result) {
    std::fprintf(stderr, "%s\n", result.error().c_str());
    return 1;
  }
  if (json) {
    platform::set_stdout_binary();
    std::fwrite(result->data(), 1, result->size(), stdout);
    std::fputc('\n', stdout);
  } else {
    const auto parsed = nlohmann::json::parse(*result);
    if (command == commands::kHistoryList) print_list(parsed);
    else if (command == commands::kHistoryDiff) print_diff(parsed);
    else print_player(parsed);
  }
  // Output is buffered, so a full disk or a closed pipe may show only at this flush; the exit code
  // then becomes 1.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace quorvane::cli
