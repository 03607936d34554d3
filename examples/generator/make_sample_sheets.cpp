// make-sample-sheets [--realistic] PATH [FRAMES [VERSION [CODEPAGE]]]: writes a generated
// sheet-set drawing; --realistic gives every frame dimensions, hatches, splines, multi-line
// texts and a detail block of its own. --help prints the usage.

#include <charconv>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "sheetgen/sheet_set.h"

namespace {

constexpr const char* kUsage =
    "usage: make-sample-sheets [--realistic] PATH [FRAMES [VERSION [CODEPAGE]]]\n"
    "  writes a generated sheet set of FRAMES A3 frames (default 4) to PATH\n"
    "  --realistic: every frame with dimensions, hatches, splines, multi-line texts and a\n"
    "               detail block of its own\n"
    "  VERSION: AC1015 (R2000) ... AC1032 (R2018), default AC1024\n"
    "  CODEPAGE: the text encoding before AC1021, default ANSI_936\n"
    "  A PATH that starts with \"-\" is taken for an option: write ./-name for such a file.\n";

int usageError(const std::string& why) {
  std::fprintf(stderr, "make-sample-sheets: %s\n%s", why.c_str(), kUsage);
  return 2;
}

// A whole number of frames from 1 on, nothing else.
bool parseFrames(std::string_view text, int& frames) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), frames);
  return ec == std::errc() && end == text.data() + text.size() && frames >= 1;
}

}  // namespace

int main(int argc, char** argv) {
  // A write past the file-size limit (ulimit -f) fails with EFBIG instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  bool realistic = false;
  if (argc > 1 && std::string_view(argv[1]) == "--realistic") {
    realistic = true;
    --argc;
    ++argv;
  }
  if (argc < 2 || argc > 5) return usageError("expected a PATH and at most three values after it");
  const std::string path = argv[1];
  // An option misspelt or put in the wrong place would otherwise become the file's name.
  if (path.starts_with('-')) return usageError("\"" + path + "\" is an unknown option");
  sheetgen::Options options;
  if (argc > 2 && !parseFrames(argv[2], options.frames))
    return usageError("FRAMES \"" + std::string(argv[2]) + "\" is not a whole number from 1 on");
  try {
    if (realistic) options = sheetgen::Options::realistic(options.frames);
    if (argc > 3) options.version = argv[3];
    if (argc > 4) options.codepage = argv[4];
    sheetgen::SheetSet set = sheetgen::writeSheetSetFile(path, options);
    std::printf("%s: %zu frames, %zu entities\n", path.c_str(), set.frames.size(), set.entityCount);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-sample-sheets: %s\n", e.what());
    return 1;
  }
  return 0;
}
