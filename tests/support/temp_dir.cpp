/*
 * Gives tests a scratch folder and, on request, a HOME that points to it. The two classes nest:
 * the base makes the folder before HOME is moved there, and destructors run in reverse, so HOME is
 * put back before the folder is deleted. HOME belongs to the whole process, so overlapping homes
 * must end in the reverse order of their making.
 */
#include "support/temp_dir.hpp"

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace quorvane::testing {

namespace {

// HOME is a POSIX notion; the Windows build's suites never move it, but the helper still compiles.
void set_environment(const char* name, const char* value) {
#ifdef _WIN32
  ::_putenv_s(name, value != nullptr ? value : "");
#else
  if (value != nullptr) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
#endif
}

}  // namespace

// A fresh folder of a random name (create_directory fails when the name is taken).
TempDir::TempDir() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto candidate = std::filesystem::temp_directory_path() / ("quorvane-test-" + std::to_string(random()));
    std::error_code error;
    // The error_code form returns false for a taken name and for a real failure alike, so either
    // one just uses up an attempt.
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  // Keeps remove_all from throwing, which inside a destructor would end the process.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(const std::filesystem::path& relative, std::string_view contents) const {
  const auto target = path_ / relative;
  std::filesystem::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  if (!out) throw std::runtime_error("cannot write " + target.string());
  return target;
}

TempHome::TempHome() {
  // An unset HOME leaves saved_ empty, so the destructor unsets it again instead of setting it to
  // "".
  if (const char* home = std::getenv("HOME")) saved_ = home;
  set_home(path());
}

TempHome::~TempHome() {
  if (saved_) {
    set_environment("HOME", saved_->c_str());
  } else {
    set_environment("HOME", nullptr);
  }
}

void TempHome::set_home(const std::filesystem::path& home) const { set_environment("HOME", home.string().c_str()); }

}  // namespace quorvane::testing
