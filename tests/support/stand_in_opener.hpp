#pragma once
// A stand-in for the desktop's opener (xdg-open) in a folder of its own: put first in PATH, it
// records every start, with its arguments and the descriptors it inherited, and opens nothing.
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace quorvane::testing {

struct OpenerCall {
  std::vector<std::string> arguments;
  std::vector<std::string> descriptors;  // what each inherited descriptor refers to ("socket:[…]", a path)
  std::string first_file;                // the content of the first argument when it is a readable file
  std::string first_file_mode;           // and its permission bits in octal, as stat prints them
};

class StandInOpener {
 public:
  StandInOpener();
  // The folder to put first in PATH.
  const std::filesystem::path& folder() const { return dir_.path(); }
  std::string path_variable() const { return folder().string() + ":/usr/bin:/bin"; }
  // The starts recorded so far, each once it has been recorded in full.
  std::vector<OpenerCall> calls() const;

 private:
  TempDir dir_;
};

}  // namespace quorvane::testing
