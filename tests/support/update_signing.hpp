#pragma once
// Fixtures for the update suites, made with the real tools: key pairs and signatures from Debian's
// minisign, packages from tar. Nothing here calls the code under test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "support/subprocess.hpp"

namespace quorvane::update_testing {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const fs::path& path, const std::string& contents, bool executable = false) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << contents;
  if (executable) fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

inline std::string base64(const std::string& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(v >> s) & 63];
  }
  if (const auto rest = bytes.size() - i; rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

inline testing::ProgramResult run_ok(const std::vector<std::string>& argv) {
  auto result = testing::run_program(argv);
  EXPECT_EQ(result.status, 0) << argv[0] << " failed: " << result.err;
  return result;
}

struct KeyPair {
  fs::path public_file;
  fs::path secret_file;
  std::string public_text;  // the two-line public key file
  std::string public_base64;
};

inline KeyPair make_key_pair(const fs::path& dir, const std::string& name) {
  fs::create_directories(dir);
  KeyPair k{dir / (name + ".pub"), dir / (name + ".key"), {}, {}};
  run_ok({"minisign", "-G", "-f", "-W", "-p", k.public_file.string(), "-s", k.secret_file.string()});
  k.public_text = read_file(k.public_file);
  k.public_base64 = base64(k.public_text);
  return k;
}

// The .minisig text for the file: prehashed ("ED") unless legacy ("Ed").
inline std::string sign(const KeyPair& key, const fs::path& file, bool legacy = false,
                        const std::string& trusted_comment = "Quorvane test package") {
  const fs::path sig = file.string() + ".minisig";
  std::vector<std::string> argv{"minisign", "-S", "-s", key.secret_file.string(), "-m", file.string(),
                                "-x", sig.string(), "-t", trusted_comment};
  if (legacy) argv.insert(argv.begin() + 2, "-l");
  run_ok(argv);
  return read_file(sig);
}

// A release tarball as the packaging makes it: one top folder holding bin/quorvane (a script that
// prints its version) and a data file.
inline fs::path make_tarball(const fs::path& work, const std::string& version,
                             const std::string& top = "", bool with_program = true) {
  const std::string folder = top.empty() ? "quorvane-" + version + "-linux-x86_64" : top;
  const fs::path tree = work / ("tree-" + version);
  fs::remove_all(tree);
  if (with_program) write_file(tree / folder / "bin" / "quorvane", "#!/bin/sh\necho " + version + "\n", true);
  write_file(tree / folder / "share" / "quorvane" / "VERSION", version + "\n");
  const fs::path archive = work / (folder + ".tar.gz");
  run_ok({"tar", "-czf", archive.string(), "-C", tree.string(), folder});
  return archive;
}

// Every file below root with its contents, to show that a refused update changed nothing.
inline std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = read_file(e.path());
  }
  return files;
}

}  // namespace quorvane::update_testing
