/*
 * Builds the library's Error, which keeps a number and source beside its description, and turns a
 * system error number into text that does not depend on the program's locale.
 */
#include "sheetcut/error.h"

#include <locale.h>
#include <string.h>

#include <utility>

namespace sheetcut {

Error::Error(long number, std::string description, std::string source)
    : std::runtime_error(description),
      number_(number),
      description_(std::move(description)),
      source_(std::move(source)) {}

std::string systemErrorText(int error) {
  // Made once per process and reused, so each call passes the same C locale to strerror_l instead
  // of the program's current one.
  static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
  if (c == locale_t(0)) return "system error " + std::to_string(error);
  return ::strerror_l(error, c);
}

}  // namespace sheetcut
