#include "mobrel/ftp_listing_bounds.h"

#include <gtest/gtest.h>

#include <string>

using mobrel::ftp::ListingBounds;

namespace {

// A line is measured from its start to its LF however the bytes arrive: in pieces, or many
// lines in one piece.
TEST(FtpListingBounds, LinesAreMeasuredAcrossAndWithinPieces) {
  const std::string bound(ListingBounds::kMaxLineBytes, 'x');
  ListingBounds pieces;
  EXPECT_TRUE(pieces.received("short\r\n" + bound.substr(0, 1000)));
  EXPECT_TRUE(pieces.received(bound.substr(1000) + "\nnext"));
  EXPECT_TRUE(pieces.received(std::string(1000, 'y') + "\n" + bound + "\nlast"));
  EXPECT_TRUE(pieces.within());

  ListingBounds over;
  EXPECT_TRUE(over.received("a\n" + bound));
  EXPECT_FALSE(over.received("x"));
  EXPECT_FALSE(over.within());
  EXPECT_EQ(over.refusal(), "has a line longer than 64 KiB");

  // A long line between short ones in a single piece.
  ListingBounds inside;
  EXPECT_FALSE(inside.received("a\n" + bound + "x\nb\n"));
  EXPECT_EQ(inside.refusal(), "has a line longer than 64 KiB");
}

}  // namespace
