#include "commands/locators.hpp"

#include "platform/process.hpp"
#include "reader/image_source.hpp"

namespace quorvane::commands {
namespace {

// An image stands in for a running game: it is always there, and each read maps the file afresh,
// so an image rewritten between reads is seen as it is now. A missing or malformed file fails
// the open with the image reader's message.
class ImageLocator final : public GameLocator {
 public:
  explicit ImageLocator(std::filesystem::path path) : path_(std::move(path)) {}

  std::optional<std::uint32_t> find() override { return platform::own_pid(); }

  std::expected<std::unique_ptr<reader::MemorySource>, std::string> open(std::uint32_t) override {
    auto image = reader::open_image(path_);
    if (!image) return std::unexpected(std::move(image.error()));
    // Nothing to search is no read: an empty result would pass for a game without players.
    if ((*image)->regions().empty()) {
      return std::unexpected("memory image " + path_.string() + ": it holds no memory regions, so there is nothing to read");
    }
    return std::unique_ptr<reader::MemorySource>(std::move(*image));
  }

 private:
  std::filesystem::path path_;
};

}  // namespace

std::unique_ptr<GameLocator> make_game_locator(const std::optional<std::filesystem::path>& image) {
  if (image) return std::make_unique<ImageLocator>(*image);
  return running_game_locator();
}

}  // namespace quorvane::commands
