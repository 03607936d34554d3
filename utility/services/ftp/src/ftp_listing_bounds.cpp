/*
 * Enforces size limits on a directory listing as it arrives. entry() counts entries, and
 * received() counts total bytes and the length of the current line, carrying that length across
 * chunks. The first limit passed sets refusal_, after which both methods return false.
 */
#include "mobrel/ftp_listing_bounds.h"

namespace mobrel::ftp {

bool ListingBounds::entry() {
  if (refusal_.isEmpty() && ++entries_ > kMaxEntries) {
    refusal_ = QStringLiteral("holds more than %1 entries").arg(kMaxEntries);
  }
  return refusal_.isEmpty();
}

bool ListingBounds::received(std::string_view bytes) {
  if (!refusal_.isEmpty()) return false;
  bytes_ += static_cast<long long>(bytes.size());
  if (bytes_ > kMaxBytes) {
    refusal_ = QStringLiteral("is longer than %1 MiB").arg(kMaxBytes >> 20);
    return false;
  }
  // Each line in the bytes, the first one going on from the bytes before.
  for (size_t start = 0;;) {
    const size_t end = bytes.find('\n', start);
    // Chunks "ab" then "c\nd" give a line of 2, then 3 at the newline, then 1 carried into the
    // next chunk.
    lineBytes_ +=
        static_cast<long long>((end == std::string_view::npos ? bytes.size() : end) - start);
    if (lineBytes_ > kMaxLineBytes) {
      refusal_ = QStringLiteral("has a line longer than %1 KiB").arg(kMaxLineBytes >> 10);
      return false;
    }
    if (end == std::string_view::npos) return true;
    lineBytes_ = 0;
    start = end + 1;
  }
}

}  // namespace mobrel::ftp
