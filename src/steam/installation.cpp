/*
 * Looks for the game by building an ordered list of library roots and testing, root by root,
 * whether the executable exists below it. The roots come from the text of Steam's library list,
 * read line by line, with the Steam root's own spellings added after them. The platform's path
 * rules supply the folder names and the separator for each candidate path. The search stops at the
 * first hit, so the order of the list decides the result. A list that is missing, unreadable or
 * not valid UTF-8 adds no roots, and the Steam root is still searched.
 */
#include "steam/installation.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "base/text.hpp"
#include "steam/path_rules.hpp"

namespace quorvane::steam {

namespace {

// Must stay lower case, since it is looked for in a lowered copy of the line. The quotation marks
// belong to the key, so "mypath" does not match.
constexpr std::string_view kPathKey = "\"path\"";
constexpr std::string_view kExeName = "fm.exe";

// Library lists never hold empty or repeated roots (compared byte for byte), so a library named
// twice, or equal to the Steam root, is searched once.
void add_library(std::vector<std::string>& libraries, std::string root) {
  if (root.empty() || std::ranges::find(libraries, root) != libraries.end()) return;
  libraries.push_back(std::move(root));
}

// The text between the first two quotation marks, with doubled backslashes undone. The file's
// other escapes are not interpreted: Steam writes only backslashes that way in paths.
std::optional<std::string> quoted_value(std::string_view text) {
  const auto open = text.find('"');
  if (open == std::string_view::npos) return std::nullopt;
  const auto close = text.find('"', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  const auto raw = text.substr(open + 1, close - open - 1);
  std::string value;
  value.reserve(raw.size());
  // On a doubled backslash the first is kept and the second skipped: D:\\Games gives D:\Games, and
  // three in a row give two.
  for (std::size_t i = 0; i < raw.size(); ++i) {
    value += raw[i];
    if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == '\\') ++i;
  }
  return value;
}

// The lines are views into text, which must outlive them. "a\r\nb" gives "a" and "b"; a final line
// feed adds no empty line after it.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    auto line = text.substr(0, end);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// Puts the separator in unconditionally, so a root has to arrive without a trailing one.
std::string join(std::string_view root, std::string_view relative, char separator) {
  std::string joined(root);
  joined += separator;
  joined += relative;
  return joined;
}

// Paths here are UTF-8 text; Windows would otherwise read a narrow path in its ANSI code page.
std::filesystem::path utf8_path(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The error_code overload does not throw for a path that cannot be examined; it returns false,
// which counts as not found.
bool file_exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(utf8_path(path), error);
}

std::optional<std::string> read_utf8_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad() || !base::is_valid_utf8(text)) return std::nullopt;
  return text;
}

}  // namespace

std::vector<std::string> parse_library_folders(std::string_view vdf_text) {
  const auto lines = split_lines(vdf_text);
  std::vector<std::string> libraries;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The position found in the lowered copy is used to cut the original line, which keeps the
    // value's own letter case. This relies on ascii_lower leaving the length unchanged.
    const auto key = base::ascii_lower(lines[i]).find(kPathKey);
    if (key == std::string::npos) continue;
    if (auto value = quoted_value(lines[i].substr(key + kPathKey.size()))) {
      add_library(libraries, std::move(*value));
      continue;
    }
    // The value may stand on the next non-blank line; only that one line is tried.
    for (std::size_t j = i + 1; j < lines.size(); ++j) {
      const auto next = trim(lines[j]);
      if (next.empty()) continue;
      if (auto value = quoted_value(next)) add_library(libraries, std::move(*value));
      break;
    }
  }
  return libraries;
}

std::optional<Installation> find_game_in_libraries(const std::vector<std::string>& libraries) {
  const auto& rules = platform_path_rules();
  for (std::string_view root : libraries) {
    while (!root.empty() && (root.back() == '/' || root.back() == '\\')) root.remove_suffix(1);
    // Every spelling of the game folder is tried in one library before the next library gets its
    // turn.
    for (const auto folder : rules.game_folders) {
      auto install_dir = join(root, folder, rules.separator);
      auto exe_path = join(install_dir, kExeName, rules.separator);
      if (file_exists(exe_path)) return Installation{std::move(install_dir), std::move(exe_path)};
    }
  }
  return std::nullopt;
}

std::optional<Installation> discover_installation_at(const std::string& steam_root) {
  std::vector<std::string> libraries;
  const auto vdf = utf8_path(steam_root) / "steamapps" / "libraryfolders.vdf";
  if (const auto text = read_utf8_file(vdf)) {
    for (auto& library : parse_library_folders(*text)) add_library(libraries, std::move(library));
  }
  // For C:/Steam this adds C:\Steam ahead of the root as read. A root without forward slashes
  // gives the same text twice, and add_library drops the second.
  if (platform_path_rules().try_backslash_root) {
    std::string backslashed = steam_root;
    std::ranges::replace(backslashed, '/', '\\');
    add_library(libraries, std::move(backslashed));
  }
  add_library(libraries, steam_root);
  return find_game_in_libraries(libraries);
}

std::optional<Installation> discover_installation() {
  const auto root = find_steam_root();
  if (!root) return std::nullopt;
  return discover_installation_at(*root);
}

}  // namespace quorvane::steam
