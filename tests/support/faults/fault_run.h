#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace sheetcut::testing {

// The library that makes chosen calls fail (see fault_shim.c) and the program that does one
// file operation under it (see fault_driver.cpp).
inline const char* faultShimPath() {
  return SHEETCUT_FAULT_SHIM;
}
inline const char* faultDriverPath() {
  return SHEETCUT_FAULT_DRIVER;
}

struct FaultRun {
  int status = -1;     // as waitpid() gives it
  std::string output;  // what the program wrote on its two streams
  bool exited(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
  bool killed() const { return WIFSIGNALED(status); }
};

// Runs the fault driver with `args`, the shim preloaded and `env` added to the environment
// (SHEETCUT_FAULT_CALL=close, ...). With `killAfterUs` > 0 the driver is killed (SIGKILL)
// that many microseconds after it started, unless it ended before.
inline FaultRun runDriverWithFaults(const std::vector<std::string>& args,
                                    const std::map<std::string, std::string>& env,
                                    long killAfterUs = 0) {
  FaultRun run;
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return run;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::setenv("LD_PRELOAD", faultShimPath(), 1);
    // A sanitizer's runtime must come first among the libraries; the shim only forwards calls.
    ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0", 1);
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(faultDriverPath())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  if (pid < 0) {
    ::close(out[0]);
    return run;
  }
  if (killAfterUs > 0) {
    ::usleep(static_cast<useconds_t>(killAfterUs));
    ::kill(pid, SIGKILL);
  }
  char buf[4096];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    run.output.append(buf, static_cast<size_t>(n));
  }
  ::close(out[0]);
  while (::waitpid(pid, &run.status, 0) < 0 && errno == EINTR) {
  }
  return run;
}

}  // namespace sheetcut::testing
