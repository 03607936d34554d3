#pragma once

#include <locale.h>
#include <string.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace cadhost {

// The step of a file's handling that failed.
enum class FileStep { None, Open, Read, Write, CreateFolder };

// Where reading a damaged file stopped: a line of an ASCII file, or a byte offset of a binary
// one.
struct FilePlace {
  enum Unit { None, Line, Byte };
  Unit unit = None;
  std::uint64_t at = 0;
};

// What is known of a file that could not be handled, as values rather than words: the step
// that failed and the system's error number (errno; 0 when the system did not refuse it), or
// for a damaged file the place where reading stopped.
struct FileFault {
  FileStep step = FileStep::None;
  int systemError = 0;
  FilePlace place;

  static FileFault ofStep(FileStep step, int systemError = 0) {
    FileFault fault;
    fault.step = step;
    fault.systemError = systemError;
    return fault;
  }
  static FileFault at(FilePlace place) {
    FileFault fault;
    fault.place = place;
    return fault;
  }
};

// Every failure of the host is a HostError with a code and a message that names what failed
// (the file and, for a bad DXF, the line). A failure to handle a file also keeps its FileFault,
// so that a caller decides from numbers, never from the words of the message (the system's
// own texts would be translated under the user's locale).
class HostError : public std::runtime_error {
 public:
  enum Code {
    NotFound,
    Exists,
    NoDocument,
    Dead,
    Refused,
    Io,
    Unsupported,
    Cancelled,
    BadFile,
    NotRegularFile,  // a named pipe, a device or a folder where a file was to be read
  };

  HostError(Code code, const std::string& message) : std::runtime_error(message), code_(code) {}
  HostError(Code code, const std::string& message, FileFault fault)
      : std::runtime_error(message), code_(code), fault_(fault) {}
  Code code() const { return code_; }
  const FileFault& fault() const { return fault_; }

 private:
  Code code_;
  FileFault fault_;
};

// The system's text for an error number in English (the C locale's words) whatever the user's
// locale, so that a message reads the same on every desktop. Every message of the host and of
// the component that says a system error takes its words from here.
inline std::string systemErrorText(int error) {
  static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
  if (c == locale_t(0)) return "system error " + std::to_string(error);
  return ::strerror_l(error, c);
}

}  // namespace cadhost
