/*
 * The constructor writes a shell script named xdg-open that appends one block of tagged lines to
 * calls.txt per start, framed by "call" and "end". calls() parses that file anew each time, so it
 * can be polled while the program under test is still starting openers.
 */
#include "support/stand_in_opener.hpp"

#include <fstream>
#include <iterator>
#include <sstream>

namespace quorvane::testing {

StandInOpener::StandInOpener() {
  const auto record = dir_.path() / "calls.txt";
  // $$ stays the script's own shell even inside a command substitution, so the descriptors listed
  // are those of the started process and not of readlink. Line feeds in the file become spaces
  // because the parser takes one record per line.
  const auto script = dir_.write("xdg-open", "#!/bin/sh\n"
                                             "{\n"
                                             "  echo call\n"
                                             "  for a in \"$@\"; do echo \"arg $a\"; done\n"
                                             "  for f in /proc/$$/fd/*; do echo \"fd $(readlink \"$f\")\"; done\n"
                                             "  if [ -r \"$1\" ]; then\n"
                                             "    echo \"mode $(stat -c %a \"$1\")\"\n"
                                             "    echo \"file $(cat \"$1\" | tr '\\n' ' ')\"\n"
                                             "  fi\n"
                                             "  echo end\n"
                                             "} >> '" + record.string() + "'\n");
  // The script needs the execute bit to be started through PATH.
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
}

std::vector<OpenerCall> StandInOpener::calls() const {
  std::ifstream in(dir_.path() / "calls.txt");
  std::vector<OpenerCall> calls;
  // Starts out true so that a missing or empty record gives an empty list and the pop_back below
  // is skipped.
  bool complete = true;
  for (std::string line; std::getline(in, line);) {
    if (line == "call") {
      calls.emplace_back();
      complete = false;
      continue;
    }
    if (line == "end") {
      complete = true;
      continue;
    }
    if (calls.empty()) continue;
    // Only the first space separates the tag, so "arg a b" yields the single argument "a b".
    const std::size_t space = line.find(' ');
    const std::string kind = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (kind == "arg") calls.back().arguments.push_back(rest);
    if (kind == "fd") calls.back().descriptors.push_back(rest);
    if (kind == "mode") calls.back().first_file_mode = rest;
    if (kind == "file") calls.back().first_file = rest;
  }
  // A call still being written is not one yet.
  if (!complete) calls.pop_back();
  return calls;
}

}  // namespace quorvane::testing
