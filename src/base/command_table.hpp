#pragma once
// A table of commands looked up by name, for the command line and for the bridge. It is built once,
// when the program starts; a name (or alias) given twice is refused there, with std::logic_error,
// so one command can never silently hide another.
#include <algorithm>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::base {

// Entry has a std::string_view `name` and may have `aliases`, a range of std::string_view that
// find() also answers to.
template <class Entry>
class CommandTable {
 public:
  CommandTable(std::initializer_list<Entry> entries) : entries_(entries) {
    std::vector<std::string_view> seen;
    for (const Entry& entry : entries_) {
      for_each_name(entry, [&](std::string_view name) {
        if (std::ranges::find(seen, name) != seen.end()) {
          throw std::logic_error("the command name “" + std::string(name) + "” is given twice");
        }
        seen.push_back(name);
      });
    }
  }

  // The entry with this name or alias; nothing when none has it.
  const Entry* find(std::string_view name) const {
    for (const Entry& entry : entries_) {
      bool found = false;
      for_each_name(entry, [&](std::string_view each) { found = found || each == name; });
      if (found) return &entry;
    }
    return nullptr;
  }

  // In the order given.
  std::span<const Entry> entries() const { return entries_; }

 private:
  template <class Visit>
  static void for_each_name(const Entry& entry, Visit&& visit) {
    visit(std::string_view(entry.name));
    if constexpr (requires { entry.aliases; }) {
      for (std::string_view alias : entry.aliases) {
        if (!alias.empty()) visit(alias);
      }
    }
  }

  std::vector<Entry> entries_;
};

}  // namespace quorvane::base
