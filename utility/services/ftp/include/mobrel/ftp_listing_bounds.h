#pragma once

#include <QString>

#include <string_view>

namespace mobrel::ftp {

// Limits on one folder listing. libcurl keeps every entry the filter accepts until the
// listing has ended, and each line until its end arrives, so a server that lists without end,
// or sends a line without end, would fill the memory. Honest listings stay far below them: a
// listing of 200,000 entries is about 14 MB.
class ListingBounds {
 public:
  static constexpr long long kMaxBytes = 32LL << 20;
  static constexpr long kMaxEntries = 500000;
  static constexpr long long kMaxLineBytes = 64LL << 10;

  // One more entry has been read; false once the listing holds too many.
  bool entry();
  // The next bytes of the listing as they came; false once the listing, or a line in it (up
  // to its LF), is too long.
  bool received(std::string_view bytes);
  // Whether the listing is still within the bounds.
  bool within() const { return refusal_.isEmpty(); }
  // Why the listing was refused, to follow "the listing of ..."; "" while it was not.
  const QString& refusal() const { return refusal_; }

 private:
  long entries_ = 0;
  long long bytes_ = 0;
  long long lineBytes_ = 0;  // since the last LF
  QString refusal_;
};

}  // namespace mobrel::ftp
