#include "commands/locators.hpp"

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

#include "commands/process_locator.hpp"
#include "commands/read_players.hpp"
#include "reader/image_source.hpp"

namespace quorvane::commands {
namespace {

std::uint32_t own_pid() {
#if defined(_WIN32)
  return static_cast<std::uint32_t>(_getpid());
#else
  return static_cast<std::uint32_t>(getpid());
#endif
}

// An image stands in for a running game: it is always there, and each read maps the file afresh,
// so an image rewritten between reads is seen as it is now. A missing or malformed file fails
// the open with the image reader's message.
class ImageLocator final : public GameLocator {
 public:
  explicit ImageLocator(std::filesystem::path path) : path_(std::move(path)) {}

  std::optional<std::uint32_t> find() override { return own_pid(); }

  std::expected<std::unique_ptr<reader::MemorySource>, std::string> open(std::uint32_t) override {
    auto image = reader::open_image(path_);
    if (!image) return std::unexpected(std::move(image.error()));
    return std::unique_ptr<reader::MemorySource>(std::move(*image));
  }

 private:
  std::filesystem::path path_;
};

#if defined(_WIN32)
// Until the process on this platform can be read: the game is never found.
class AbsentGameLocator final : public GameLocator {
 public:
  std::optional<std::uint32_t> find() override { return std::nullopt; }
  std::expected<std::unique_ptr<reader::MemorySource>, std::string> open(std::uint32_t) override {
    return std::unexpected(std::string(kNotRunningText));
  }
};
#endif

}  // namespace

std::unique_ptr<GameLocator> make_game_locator(const std::optional<std::filesystem::path>& image) {
  if (image) return std::make_unique<ImageLocator>(*image);
#if defined(_WIN32)
  return std::make_unique<AbsentGameLocator>();
#else
  return std::make_unique<ProcessLocator>();
#endif
}

}  // namespace quorvane::commands
