#pragma once
// An X server of the test's own (Xvfb) on a display number it picks itself, so tests never drive a
// window of the person running them.
#include <sys/types.h>

#include <string>

namespace quorvane::testing {

class Xvfb {
 public:
  // Nothing starts when /usr/bin/Xvfb is missing: available() is then false.
  Xvfb(int width, int height);
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  bool installed() const { return installed_; }
  bool available() const { return !display_.empty(); }
  const std::string& display() const { return display_; }  // ":N"

 private:
  bool installed_ = false;
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace quorvane::testing
