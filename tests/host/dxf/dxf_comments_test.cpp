// Comments (group code 999) may stand wherever a group may, in ASCII and binary DXF: the
// drawing reads as it reads without them, and they are not written back.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "cadhost/host_error.h"
#include "dxf/dxf_io.h"
#include "dxf/tag_source.h"
#include "dxf_test_support.h"

namespace {

namespace dxf = cadhost::dxf;
using cadhost::model::Drawing;

// A drawing with every kind of section. A line "@" marks a place for a comment: at the start
// of the file and of each section, inside a header variable, a table, a table entry, a block,
// an entity (between the x and y of a point) and a chain, and before the end of each.
constexpr std::string_view kDrawing = R"(@
0 SECTION
2 HEADER
@
9 $ACADVER
@
1 AC1015
9 $HANDSEED
5 FF
@
0 ENDSEC
@
0 SECTION
2 CLASSES
@
0 CLASS
1 ACDBDICTIONARYWDFLT
@
2 AcDbDictionaryWithDefault
3 ObjectDBX Classes
90 0
280 0
281 0
0 ENDSEC
0 SECTION
2 TABLES
@
0 TABLE
2 LAYER
@
5 2
70 1
@
0 LAYER
5 10
@
2 WALLS
70 0
62 1
6 CONTINUOUS
@
0 ENDTAB
@
0 ENDSEC
0 SECTION
2 BLOCKS
@
0 BLOCK
5 20
@
8 0
2 PART
70 0
10 0
20 0
30 0
3 PART
@
0 CIRCLE
5 21
8 0
10 0
@
20 0
40 5
@
0 ENDBLK
5 22
@
8 0
@
0 ENDSEC
0 SECTION
2 ENTITIES
@
0 LINE
5 30
@
8 WALLS
10 1.5
@
20 2.25
30 0
11 3
21 4
31 0
@
0 POLYLINE
5 31
8 0
66 1
70 0
@
0 VERTEX
5 32
8 0
10 0
20 0
@
0 VERTEX
5 33
8 0
10 1
20 1
@
0 SEQEND
5 34
@
8 0
@
0 INSERT
5 35
8 0
2 PART
10 100
20 100
@
0 ENDSEC
0 SECTION
2 OBJECTS
@
0 DICTIONARY
5 C
@
330 0
100 AcDbDictionary
281 1
@
0 ENDSEC
0 SECTION
2 THUMBNAILIMAGE
@
90 2
310 0102
@
0 ENDSEC
@
0 EOF
)";

// What the comments say: texts that would mean something as other groups, an empty one, and
// bytes that are no text in any encoding.
constexpr std::string_view kComments[] = {
    "written by a 3D modeller", "0", "SECTION", "ENDSEC", "EOF", "", "\xFF\xFE\x01",
};

// The drawing as "code value" lines, with a comment at each mark (or none).
std::string drawingLines(bool withComments) {
  std::string out;
  std::size_t n = 0;
  std::string_view rest = kDrawing;
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    const std::string_view line = rest.substr(0, nl);
    rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
    if (line != "@") {
      out.append(line).append("\n");
    } else if (withComments) {
      out.append("999 ").append(kComments[n++ % std::size(kComments)]).append("\n");
    }
  }
  return out;
}

void appendLittleEndian(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Binary DXF of "code value" lines, with two-byte group codes (R13 on) or one-byte ones (R12,
// where 255 escapes a code above 254).
std::string binaryDxf(std::string_view lines, bool oneByteCodes) {
  std::string out(dxf::kBinarySentinel);
  while (!lines.empty()) {
    const std::size_t nl = lines.find('\n');
    const std::string_view line = lines.substr(0, nl);
    lines.remove_prefix(nl == std::string_view::npos ? lines.size() : nl + 1);
    const std::size_t sp = line.find(' ');
    const std::string value(line.substr(sp + 1));
    const int code = std::atoi(std::string(line.substr(0, sp)).c_str());
    if (!oneByteCodes) {
      appendLittleEndian(out, static_cast<std::uint64_t>(code), 2);
    } else if (code < 255) {
      out += static_cast<char>(code);
    } else {
      out += '\xFF';
      appendLittleEndian(out, static_cast<std::uint64_t>(code), 2);
    }
    switch (dxf::valueKindOf(code)) {
      case dxf::ValueKind::Double: {
        const double d = std::strtod(value.c_str(), nullptr);
        std::uint64_t bits = 0;
        std::memcpy(&bits, &d, sizeof d);
        appendLittleEndian(out, bits, 8);
        break;
      }
      case dxf::ValueKind::Int16:
        appendLittleEndian(out, static_cast<std::uint64_t>(std::stoll(value)), 2);
        break;
      case dxf::ValueKind::Int32:
        appendLittleEndian(out, static_cast<std::uint64_t>(std::stoll(value)), 4);
        break;
      case dxf::ValueKind::Int64:
        appendLittleEndian(out, static_cast<std::uint64_t>(std::stoll(value)), 8);
        break;
      case dxf::ValueKind::Bool:
        out += static_cast<char>(std::stoi(value));
        break;
      case dxf::ValueKind::Chunk:
        out += static_cast<char>(value.size() / 2);
        for (std::size_t i = 0; i + 1 < value.size(); i += 2)
          out += static_cast<char>(std::stoi(value.substr(i, 2), nullptr, 16));
        break;
      default:
        out.append(value).append(1, '\0');
    }
  }
  return out;
}

TEST(DxfComments, AreSkippedWhereverTheyStandInAsciiAndBinary) {
  const std::string with = drawingLines(true), without = drawingLines(false);
  ASSERT_NE(with, without);
  const Drawing plain = dxf::readDxf(dxftest::dxfText(without), "plain.dxf");
  // The drawing without comments reads as written above.
  EXPECT_EQ(plain.version, "AC1015");
  EXPECT_EQ(plain.header.size(), 2u);
  EXPECT_EQ(plain.classes.size(), 1u);
  ASSERT_EQ(plain.tables.size(), 1u);
  EXPECT_EQ(plain.tables[0].entries.size(), 1u);
  ASSERT_EQ(plain.blocks.size(), 1u);
  EXPECT_EQ(plain.blocks[0].entities.size(), 1u);
  ASSERT_EQ(plain.entities.size(), 3u);
  EXPECT_EQ(plain.entities[1].subs.size(), 3u);
  EXPECT_EQ(plain.objects.size(), 1u);
  EXPECT_EQ(plain.raw.size(), 1u);

  const Drawing commented = dxf::readDxf(dxftest::dxfText(with), "commented.dxf");
  EXPECT_EQ(commented, plain);
  EXPECT_EQ(dxf::writeDxf(commented), dxf::writeDxf(plain));
  EXPECT_EQ(dxf::readDxf(dxftest::dxfText(with, "\r\n"), "crlf.dxf"),
            dxf::readDxf(dxftest::dxfText(without, "\r\n"), "crlf.dxf"));

  for (bool oneByteCodes : {false, true}) {
    const Drawing binaryPlain = dxf::readDxf(binaryDxf(without, oneByteCodes), "plain.dxf");
    EXPECT_TRUE(binaryPlain.binary);
    EXPECT_EQ(binaryPlain.entities.size(), 3u);
    EXPECT_EQ(dxf::readDxf(binaryDxf(with, oneByteCodes), "commented.dxf"), binaryPlain)
        << (oneByteCodes ? "one-byte group codes" : "two-byte group codes");
  }
}

TEST(DxfComments, ErrorsNameTheLineOfTheGroupNotOfAComment) {
  const std::string bad = dxftest::dxfText("999 a\n0 SECTION\n2 ENTITIES\n999 b\n5 1A\n");
  EXPECT_NE(std::string(dxftest::readError(bad, "bad.dxf").what())
                .find("bad.dxf: line 9: expected an entity, found group code 5"),
            std::string::npos);
  // A file that ends in a comment ends after its last line.
  const std::string cut = dxftest::dxfText("0 SECTION\n2 ENTITIES\n999 c\n");
  EXPECT_NE(std::string(dxftest::readError(cut, "cut.dxf").what())
                .find("cut.dxf: line 5: the file ends inside section ENTITIES"),
            std::string::npos);
}

}  // namespace
