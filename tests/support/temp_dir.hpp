#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::testing {

// A fresh folder below the system's temporary folder, removed with everything in it at the end of
// the scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes a file below the folder (creating its parent folders) and returns its path.
  std::filesystem::path write(const std::filesystem::path& relative, std::string_view contents) const;

 private:
  std::filesystem::path path_;
};

// A temporary folder that stands as HOME for the scope; the previous HOME comes back afterwards.
class TempHome : public TempDir {
 public:
  TempHome();
  ~TempHome();
  // Points HOME somewhere else below the folder (for names the folder itself cannot have).
  void set_home(const std::filesystem::path& path) const;

 private:
  std::optional<std::string> saved_;
};

}  // namespace quorvane::testing
