/*
 * Finds out why Linux refuses a read of the game's memory, and whether the desktop window can open
 * here, and words both for the user. access_facts() tries to open the process's memory file and,
 * when refused, gathers uids, the Yama setting, our effective capabilities and our own path.
 * memory_access_advice() works from those facts alone and looks nothing up in /proc, so it can be
 * run on made-up facts. Its tests go from specific causes to a general fallback, and the first
 * match decides the text.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>

#include "cli/doctor.hpp"
#include "platform/display.hpp"

namespace quorvane::cli {

namespace {

std::string setcap(const std::string& program) { return "“sudo setcap cap_sys_ptrace=ep " + program + "”"; }

// Nothing when the file is missing, as on a kernel without Yama, or holds no number; the advice
// then leaves the setting out.
std::optional<int> read_ptrace_scope() {
  std::ifstream file("/proc/sys/kernel/yama/ptrace_scope");
  int scope = 0;
  if (file >> scope) return scope;
  return std::nullopt;
}

// CapEff is a hexadecimal mask with one bit per capability, and CAP_SYS_PTRACE is bit 19: a mask
// of 80000 has just that bit set and gives true. A missing line counts as not having the
// capability.
bool has_ptrace_capability() {
  constexpr int kCapSysPtrace = 19;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("CapEff:", 0) != 0) continue;
    const auto mask = std::stoull(line.substr(7), nullptr, 16);
    return (mask >> kCapSysPtrace) & 1;
  }
  return false;
}

std::string own_program() {
  char path[PATH_MAX];
  const auto length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  // readlink() writes no terminating zero, so the returned length sets the end of the string.
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "quorvane";
}

}  // namespace

Advice memory_access_advice(std::uint32_t pid, const AccessFacts& facts) {
  const std::string game = "fm.exe (pid " + std::to_string(pid) + ")";
  if (facts.error == ESRCH || facts.error == ENOENT) return {game + " ended while it was being checked", "Start the game again."};
  if (facts.error != EPERM && facts.error != EACCES) {
    return {"Cannot read the memory of " + game + ": " + std::strerror(facts.error),
            "Close the game, start it again, then retry."};
  }
  // Comes before the Yama tests because a differing uid blocks the read at every scope, so
  // lowering the scope would not help. An unknown game uid skips this test.
  if (facts.game_uid && *facts.game_uid != facts.own_uid && !facts.has_ptrace_capability) {
    return {game + " runs as another user (uid " + std::to_string(*facts.game_uid) + ", Quorvane as uid " +
                std::to_string(facts.own_uid) +
                "), and reading another user’s process needs the CAP_SYS_PTRACE capability, which Quorvane lacks",
            "Run Quorvane as the user the game runs as, or give it the capability with " + setcap(facts.program) + "."};
  }
  const auto scope = facts.ptrace_scope;
  // Scope 3 refuses even programs with the capability, so unlike the two tests below this one does
  // not ask for it.
  if (scope && *scope >= 3) {
    return {"kernel.yama.ptrace_scope is " + std::to_string(*scope) +
                ": no program may read another’s memory until the next restart",
            "Set a lower value (“echo kernel.yama.ptrace_scope=1 | sudo tee /etc/sysctl.d/60-ptrace.conf”), restart, "
            "then run " + setcap(facts.program) + "."};
  }
  if (scope == 2 && !facts.has_ptrace_capability) {
    return {"kernel.yama.ptrace_scope is 2: only programs with the CAP_SYS_PTRACE capability may read another’s "
            "memory, and Quorvane lacks it",
            "Give Quorvane the capability with " + setcap(facts.program) + "."};
  }
  if (scope == 1 && !facts.has_ptrace_capability) {
    return {"kernel.yama.ptrace_scope is 1: a program may read only the memory of programs it started, and "
            "Quorvane did not start the game",
            "Give Quorvane the right with " + setcap(facts.program) +
                ", or allow it for all your programs until the next restart with “sudo sysctl kernel.yama.ptrace_scope=0”."};
  }
  // Reached, for example, with scope 0 or unknown, or with scope 1 while the capability is in
  // effect.
  return {"The system refused to let Quorvane read " + game + " (" + std::strerror(facts.error) + ")" +
              (scope ? "; kernel.yama.ptrace_scope is " + std::to_string(*scope) : std::string{}),
          "Run Quorvane as the user the game runs as, or give it the right with " + setcap(facts.program) + "."};
}

std::optional<AccessFacts> access_facts(std::uint32_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid);
  AccessFacts facts;
  // Opening the memory file takes the same permission check as reading it, without the maps.
  const int fd = ::open((dir + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
  // errno is saved at once, since the calls that follow may overwrite it.
  facts.error = fd < 0 ? errno : 0;
  if (fd >= 0) ::close(fd);
  if (facts.error == 0) return std::nullopt;
  struct stat owner {};
  if (::stat(dir.c_str(), &owner) == 0) facts.game_uid = owner.st_uid;
  facts.own_uid = ::geteuid();
  facts.ptrace_scope = read_ptrace_scope();
  facts.has_ptrace_capability = has_ptrace_capability();
  facts.program = own_program();
  return facts;
}

std::optional<std::string> window_unavailable() {
  if (auto why = platform::display_unavailable()) return why;
  // Loading the library shows that it and its own dependencies can be resolved; the handle is not
  // kept.
  void* web_view = ::dlopen("libwebkit2gtk-4.1.so.0", RTLD_LAZY | RTLD_LOCAL);
  if (!web_view) return "The web view (WebKitGTK 4.1, package libwebkit2gtk-4.1-0) is not installed";
  ::dlclose(web_view);
  return std::nullopt;
}

}  // namespace quorvane::cli
