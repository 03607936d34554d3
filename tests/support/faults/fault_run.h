#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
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

// How the fault driver is run: with the fault library preloaded or not, under a file-size
// limit (ulimit -f, with SIGXFSZ as a program gets it by default) or none, and killed (SIGKILL)
// that many microseconds after it started unless it ended before (0: not killed).
struct DriverRun {
  bool preloadFaults = true;
  rlim_t fileSizeLimit = RLIM_INFINITY;
  long killAfterUs = 0;
};

// Runs the fault driver with `args` and `env` added to the environment (SHEETCUT_FAULT_CALL=
// close, ...), as `how` says.
inline FaultRun runDriver(const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env, const DriverRun& how) {
  FaultRun run;
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return run;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    if (how.preloadFaults) {
      ::setenv("LD_PRELOAD", faultShimPath(), 1);
      // A sanitizer's runtime must come first among the libraries; the shim only forwards calls.
      ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0", 1);
    }
    if (how.fileSizeLimit != RLIM_INFINITY) {
      struct rlimit size {};
      ::getrlimit(RLIMIT_FSIZE, &size);
      size.rlim_cur = how.fileSizeLimit;
      ::setrlimit(RLIMIT_FSIZE, &size);
      ::signal(SIGXFSZ, SIG_DFL);
    }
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
  if (how.killAfterUs > 0) {
    ::usleep(static_cast<useconds_t>(how.killAfterUs));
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

// Runs the fault driver with the fault library preloaded, killed after `killAfterUs` where > 0.
inline FaultRun runDriverWithFaults(const std::vector<std::string>& args,
                                    const std::map<std::string, std::string>& env,
                                    long killAfterUs = 0) {
  return runDriver(args, env, {true, RLIM_INFINITY, killAfterUs});
}

// The whole content of `file` ("" when it cannot be read).
inline std::string contentOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace sheetcut::testing
