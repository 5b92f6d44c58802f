/*
 * Looks for a newer release, prints what it offers and, unless only a check was asked for,
 * downloads and installs it. The download reports through events, which the progress display adds
 * up and draws on stderr, while the offer and the outcome go to stdout. Being up to date and a
 * completed check both return 0; a failed check or installation returns 1.
 */
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "base/version.hpp"
#include "cli/cli.hpp"
#include "update/updater.hpp"

namespace quorvane::cli {

namespace {

std::string bytes_text(double bytes) {
  char buf[32];
  // From one mebibyte up the text has one decimal, so 1572864 gives “1.5 MiB”; below that it is
  // whole kibibytes, so 524288 gives “512 KiB”.
  if (bytes >= 1024.0 * 1024.0) {
    std::snprintf(buf, sizeof buf, "%.1f MiB", bytes / (1024.0 * 1024.0));
  } else {
    std::snprintf(buf, sizeof buf, "%.0f KiB", bytes / 1024.0);
  }
  return buf;
}

// One line on the terminal, redrawn in place at most ten times a second and once at the end.
class ProgressBar {
 public:
  explicit ProgressBar(std::string version) : version_(std::move(version)) {}

  void on_event(const update::DownloadEvent& event) {
    using Kind = update::DownloadEvent::Kind;
    switch (event.kind) {
      case Kind::started:
        // Said when the download really starts: a refusal before it prints no "Downloading".
        std::fprintf(stderr, "Downloading Quorvane %s…\n", version_.c_str());
        // A length the server did not state becomes 0, which makes draw leave out the bar and the
        // percentage.
        total_ = event.content_length.value_or(0);
        start_ = std::chrono::steady_clock::now();
        draw(true);
        break;
      case Kind::progress:
        // Each event carries the size of its own chunk, not a running total, so the sizes are
        // summed here.
        received_ += event.chunk_length;
        draw(false);
        break;
      case Kind::finished:
        draw(true);
        std::fputc('\n', stderr);
        break;
    }
  }

 private:
  void draw(bool force) {
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    // The floor of a millisecond avoids a division by zero in the first draw, made right after the
    // start time is set.
    const double rate = static_cast<double>(received_) / std::max(seconds, 0.001);
    const std::string speed = bytes_text(rate) + "/s";
    if (total_ > 0) {
      // Receiving more than was announced must not push the fraction past 1: the count of dashes
      // below would turn negative and become a huge size.
      const double fraction = std::min(1.0, static_cast<double>(received_) / static_cast<double>(total_));
      constexpr int kWidth = 30;
      // Adding a half rounds to the nearest cell: a quarter done is 7.5 cells, drawn as 8 hashes
      // and 22 dashes.
      const int filled = static_cast<int>(fraction * kWidth + 0.5);
      std::string bar(static_cast<std::size_t>(filled), '#');
      bar.append(static_cast<std::size_t>(kWidth - filled), '-');
      std::fprintf(stderr, "\r[%s] %3d%%  %s / %s  %s  ", bar.c_str(), static_cast<int>(fraction * 100.0 + 0.5),
                   bytes_text(static_cast<double>(received_)).c_str(),
                   bytes_text(static_cast<double>(total_)).c_str(), speed.c_str());
    } else {
      std::fprintf(stderr, "\r%s  %s  ", bytes_text(static_cast<double>(received_)).c_str(), speed.c_str());
    }
    std::fflush(stderr);
  }

  std::string version_;
  std::uint64_t total_ = 0;
  std::uint64_t received_ = 0;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_{};
};

void print_offer(const update::Offer& offer) {
  const auto& r = offer.release;
  std::printf("Quorvane %s is available (this is %s)%s.\n", r.version.c_str(), offer.current_version.c_str(),
              r.pub_date ? (", released " + *r.pub_date).c_str() : "");
  if (r.notes && !r.notes->empty()) std::printf("\n%s\n\n", r.notes->c_str());
}

}  // namespace

int cmd_update(std::span<const std::string_view> args) {
  bool check_only = false;
  for (const auto arg : args) {
    if (arg == "--check") {
      check_only = true;
    } else {
      return usage_error("update", unknown_word_text(arg));
    }
  }
  const auto config = update::default_config(std::string(base::kVersion));
  const auto offer = update::check_for_update(config);
  if (!offer) {
    std::fprintf(stderr, "quorvane update: %s\n", offer.error().c_str());
    return 1;
  }
  // The result has two layers: the outer one holds an error or an answer, and the answer is empty
  // when there is no newer release.
  if (!*offer) {
    std::printf("Quorvane %s is up to date.\n", config.current_version.c_str());
    return 0;
  }
  print_offer(**offer);
  if (check_only) {
    std::puts("Run “quorvane update” to download and install it.");
    return 0;
  }
  // The offer is flushed before the progress goes to stderr, so the two appear in order when they
  // share a terminal.
  std::fflush(stdout);
  ProgressBar bar((*offer)->release.version);
  const auto installed = update::download_and_install(config, **offer,
                                                      [&](const update::DownloadEvent& e) { bar.on_event(e); });
  if (!installed) {
    // The leading line break leaves a half-drawn progress line intact above the message.
    std::fprintf(stderr, "\nquorvane update: %s\n", installed.error().c_str());
    return 1;
  }
  if (update::installer_takes_over()) {
    std::printf("Quorvane %s was verified; its installer puts it in place once this command has ended.\n",
                (*offer)->release.version.c_str());
  } else {
    std::printf("Quorvane %s was verified and installed. Start Quorvane again to use it.\n",
                (*offer)->release.version.c_str());
  }
  return 0;
}

}  // namespace quorvane::cli
