/*
 * Turns the bytes of a DXF file into a stream of raw tags, each a group code with its value text
 * and the place where it starts. Two private classes implement TagSource. The ASCII one pairs each
 * code line with the value line after it, reading either from memory or in growing blocks from a
 * file descriptor. The binary one decodes typed little-endian values after the sentinel and
 * formats them as text. Both report malformed input through fail, which asks the source to
 * describe and place the position; factory functions hand the sources out, and layoutOf reads back
 * the ASCII line-end and byte-order-mark findings.
 */
#include "dxf/tag_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>

#include "cadhost/host_error.h"
#include "dxf/printable.h"
#include "model/tags.h"

namespace cadhost::dxf {
namespace {

[[noreturn]] void fail(const std::string& name, const TagSource& source, std::uint64_t position,
                       const std::string& what) {
  throw HostError(HostError::BadFile, name + ": " + source.describe(position) + ": " + what,
                  FileFault::at(source.place(position)));
}

// Strips only spaces and tabs from both ends, so a padded code such as "  10" still parses; an
// all-blank line becomes empty.
std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Splits lines of an ASCII DXF text. In streaming mode it refills its buffer from a file
// descriptor; a line stays valid until the next call.
class AsciiSource : public TagSource {
 public:
  // Memory mode: fd_ stays -1 and eof_ keeps its default true, so refill never reads, and the
  // caller's bytes must outlive the source because every line is a view into them.
  AsciiSource(std::string_view bytes, const std::string& name) : name_(name), data_(bytes) {
    skipBom();
  }
  // Streaming mode: a requested block below 16 becomes 16, the buffer starts at one block, and the
  // first refill runs before skipBom so the mark is looked for in the first block.
  AsciiSource(int fd, const std::string& name, size_t blockSize)
      : name_(name), block_(std::max<size_t>(blockSize, 16)), fd_(fd), eof_(false) {
    storage_.resize(block_);
    refill();
    skipBom();
  }

  // The code line is trimmed and must parse whole as a signed 16-bit integer; the following line
  // is taken untrimmed as the value. The tag's position is the code line's number, counted from 1.
  bool next(RawTag& tag) override {
    std::string_view codeLine;
    if (!nextLine(codeLine)) return false;
    std::uint64_t codeLineNo = line_;
    std::string_view text = trimBlanks(codeLine);
    int code = 0;
    // from_chars accepts a leading minus but not a plus, and p must reach the end, so "10x" is
    // rejected.
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), code);
    if (text.empty() || ec != std::errc() || p != text.data() + text.size() || code < -32768 ||
        code > 32767) {
      // A blank line at the very end of a file is not a tag.
      if (text.empty() && atEnd()) return false;
      fail(name_, *this, codeLineNo,
           "the group code \"" + printableExcerpt(text) + "\" is not a number");
    }
    std::string_view value;
    // A code line with nothing after it is a cut-off tag, not a clean end of input.
    if (!nextLine(value))
      fail(name_, *this, codeLineNo,
           "the file ends after group code " + std::to_string(code) + " without its value");
    tag.code = code;
    // In streaming mode this view points into storage_, which the next refill shifts or
    // reallocates, hence RawTag's rule that a value lasts only until the next call.
    tag.value = value;
    tag.position = codeLineNo;
    return true;
  }

  FilePlace::Unit unit() const override { return FilePlace::Line; }

  TextLayout layout() const { return layout_; }

 private:
  // Runs once, with pos_ at the very start; the mark is skipped and recorded, so it never becomes
  // part of the first line.
  void skipBom() {
    if (data_.substr(pos_).starts_with("\xEF\xBB\xBF")) {
      pos_ += 3;
      layout_.bom = true;
    }
  }

  // True when every byte has been read; a stream whose buffer is used up reads on to see.
  bool atEnd() {
    // With the buffer used up, one refill either adds bytes or sets eof_, because it reads until
    // the buffer is full or read returns 0.
    if (pos_ >= data_.size() && !eof_) refill();
    return pos_ >= data_.size() && eof_;
  }

  // Reads more of the file, keeping the unread rest. Returns false when nothing was added.
  bool refill() {
    // Memory sources (fd_ is -1) and finished streams never read.
    if (fd_ < 0 || eof_) return false;
    // The unread tail [pos_, size) moves to the front so that a partly read line stays in one
    // piece.
    size_t rest = data_.size() - pos_;
    if (rest > 0 && pos_ > 0) std::memmove(storage_.data(), storage_.data() + pos_, rest);
    // A line longer than half the buffer: make room for more of it.
    if (rest + block_ / 2 > storage_.size()) storage_.resize(storage_.size() * 2);
    size_t filled = rest;
    bool added = false;
    // Reads until the buffer is full or read returns 0; EINTR retries, and any other error throws
    // Io with the errno.
    while (filled < storage_.size()) {
      ssize_t n = ::read(fd_, storage_.data() + filled, storage_.size() - filled);
      if (n < 0) {
        const int err = errno;
        if (err == EINTR) continue;
        throw HostError(HostError::Io, name_ + ": cannot read the file: " + systemErrorText(err),
                        FileFault::ofStep(FileStep::Read, err));
      }
      if (n == 0) {
        eof_ = true;
        break;
      }
      filled += static_cast<size_t>(n);
      added = true;
    }
    // storage_ may have been resized, so the view is rebuilt over it; line views handed out
    // earlier no longer hold.
    data_ = std::string_view(storage_.data(), filled);
    pos_ = 0;
    return added;
  }

  // Finds the next LF, drops one CR before it, and counts the line. With no LF in the buffer it
  // refills and searches again over the moved tail; only when nothing more arrives is the rest
  // returned as a last line without a line end.
  bool nextLine(std::string_view& line) {
    for (;;) {
      const char* begin = data_.data() + pos_;
      size_t left = data_.size() - pos_;
      const void* nl = left ? std::memchr(begin, '\n', left) : nullptr;
      if (nl) {
        size_t len = static_cast<const char*>(nl) - begin;
        line = std::string_view(begin, len);
        pos_ += len + 1;
        if (!line.empty() && line.back() == '\r') {
          line.remove_suffix(1);
          // Only the first line decides crlf.
          if (line_ == 0) layout_.crlf = true;
        }
        ++line_;
        return true;
      }
      if (refill()) continue;
      // An empty tail with no more input is the end, and line_ does not advance.
      if (left == 0) return false;
      // The last line has no line end.
      line = std::string_view(data_.data() + pos_, left);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      pos_ = data_.size();
      // Setting eof_ makes atEnd true after a last unterminated line, in streaming mode too.
      eof_ = true;
      ++line_;
      return true;
    }
  }

  std::string name_;
  size_t block_ = 0;
  // Owned buffer used only in streaming mode.
  std::string storage_;
  // The bytes being split: a view of storage_ when streaming, or of the caller's bytes in memory
  // mode.
  std::string_view data_;
  // Offset of the next unread byte within data_.
  size_t pos_ = 0;
  int fd_ = -1;
  bool eof_ = true;
  // Lines consumed so far, which is also the number of the line just read.
  std::uint64_t line_ = 0;
  TextLayout layout_;
};

// Decodes binary DXF tags from memory: each tag is a group code followed by a value whose encoding
// valueKindOf picks from that code.
class BinarySource : public TagSource {
 public:
  BinarySource(std::string_view bytes, const std::string& name) : name_(name), data_(bytes) {
    // Decoding starts right after the sentinel's length; the sentinel bytes themselves are not
    // compared.
    pos_ = kBinarySentinel.size();
    // From R13 on a group code takes two bytes. The first tag is (0, "SECTION") or a comment
    // (999): in the two-byte form its second byte is 0 (or 3 for 999), in the one-byte form
    // the first character of the value.
    if (data_.size() > pos_ + 1) {
      unsigned char lo = static_cast<unsigned char>(data_[pos_]);
      unsigned char hi = static_cast<unsigned char>(data_[pos_ + 1]);
      // Example: comment code 999 is 0x03E7, stored little-endian as E7 03.
      twoByteCodes_ = hi == 0 || (lo == 0xE7 && hi == 0x03);
    }
  }

  bool next(RawTag& tag) override {
    // Positions are byte offsets from the start of the buffer, sentinel included.
    if (pos_ >= data_.size()) return false;
    std::uint64_t start = pos_;
    int code = 0;
    if (twoByteCodes_) {
      // The cast sign-extends, so a stored FF FF comes back as code -1.
      code = static_cast<std::int16_t>(readLe(2, start));
    } else {
      code = static_cast<unsigned char>(data_[pos_++]);
      // In the one-byte form, 255 escapes to a following two-byte code, so codes above 254 can
      // still occur.
      if (code == 255) code = static_cast<std::int16_t>(readLe(2, start));
    }
    tag.code = code;
    tag.position = start;
    switch (valueKindOf(code)) {
      case ValueKind::String: {
        // Text runs to the next NUL byte; the value views the caller's bytes, and the NUL is
        // stepped over.
        const void* end = std::memchr(data_.data() + pos_, 0, data_.size() - pos_);
        if (!end) fail(name_, *this, start, "the file ends inside a text value");
        size_t len = static_cast<const char*>(end) - (data_.data() + pos_);
        tag.value = data_.substr(pos_, len);
        pos_ += len + 1;
        break;
      }
      case ValueKind::Double: {
        // The eight bytes are copied bit for bit into a double, then formatted into text_, which
        // the value views until the next call.
        std::uint64_t bits = readLe(8, start);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        text_ = model::formatDouble(v);
        tag.value = text_;
        break;
      }
      case ValueKind::Int16:
        text_ = std::to_string(static_cast<std::int16_t>(readLe(2, start)));
        tag.value = text_;
        break;
      case ValueKind::Int32:
        text_ = std::to_string(static_cast<std::int32_t>(readLe(4, start)));
        tag.value = text_;
        break;
      case ValueKind::Int64:
        text_ = std::to_string(static_cast<std::int64_t>(readLe(8, start)));
        tag.value = text_;
        break;
      case ValueKind::Bool:
        text_ = std::to_string(static_cast<unsigned>(readLe(1, start)));
        tag.value = text_;
        break;
      case ValueKind::Chunk: {
        // The length is one byte, so a chunk holds at most 255 bytes, each written as two
        // upper-case hex digits: bytes 0x0A 0xFF give "0AFF".
        size_t len = static_cast<size_t>(readLe(1, start));
        if (pos_ + len > data_.size()) fail(name_, *this, start, "the file ends inside data");
        static constexpr char kHex[] = "0123456789ABCDEF";
        text_.clear();
        for (size_t i = 0; i < len; ++i) {
          unsigned char b = static_cast<unsigned char>(data_[pos_ + i]);
          text_ += kHex[b >> 4];
          text_ += kHex[b & 15];
        }
        pos_ += len;
        tag.value = text_;
        break;
      }
      case ValueKind::Unknown:
        // fail throws, so no Unknown tag is ever returned.
        fail(name_, *this, start, "unknown group code " + std::to_string(code));
    }
    return true;
  }

  FilePlace::Unit unit() const override { return FilePlace::Byte; }

 private:
  // Checks the bound before reading, then assembles n bytes lowest first (34 12 gives 0x1234) and
  // advances pos_ past them.
  std::uint64_t readLe(size_t n, std::uint64_t start) {
    if (pos_ + n > data_.size()) fail(name_, *this, start, "the file ends inside a value");
    std::uint64_t v = 0;
    for (size_t i = 0; i < n; ++i)
      v |= static_cast<std::uint64_t>(static_cast<unsigned char>(data_[pos_ + i])) << (8 * i);
    pos_ += n;
    return v;
  }

  std::string name_;
  std::string_view data_;
  size_t pos_ = 0;
  bool twoByteCodes_ = true;
  // Formatted text of non-string values; each call overwrites it.
  std::string text_;
};

}  // namespace

std::string TagSource::describe(std::uint64_t position) const {
  return (unit() == FilePlace::Line ? "line " : "byte offset ") + std::to_string(position);
}

// Maps a group code to its binary value type by fixed ranges; anything outside them, negative
// codes included, is Unknown and makes BinarySource::next throw.
ValueKind valueKindOf(int code) {
  auto in = [code](int lo, int hi) { return code >= lo && code <= hi; };
  if (in(0, 9) || in(100, 109) || in(300, 309) || in(320, 369) || in(390, 399) || in(410, 419) ||
      in(430, 439) || in(470, 481) || code == 999 || in(1000, 1003) || in(1005, 1009))
    return ValueKind::String;
  if (in(10, 59) || in(110, 149) || in(210, 239) || in(460, 469) || in(1010, 1059))
    return ValueKind::Double;
  if (in(60, 79) || in(170, 179) || in(270, 289) || in(370, 389) || in(400, 409) || in(1060, 1070))
    return ValueKind::Int16;
  if (in(90, 99) || in(420, 429) || in(440, 459) || code == 1071) return ValueKind::Int32;
  if (in(160, 169)) return ValueKind::Int64;
  if (in(290, 299)) return ValueKind::Bool;
  if (in(310, 319) || code == 1004) return ValueKind::Chunk;
  return ValueKind::Unknown;
}

std::unique_ptr<TagSource> asciiSource(std::string_view bytes, const std::string& name) {
  return std::make_unique<AsciiSource>(bytes, name);
}

std::unique_ptr<TagSource> asciiFileSource(int fd, const std::string& name, size_t blockSize) {
  return std::make_unique<AsciiSource>(fd, name, blockSize);
}

std::unique_ptr<TagSource> binarySource(std::string_view bytes, const std::string& name) {
  return std::make_unique<BinarySource>(bytes, name);
}

TextLayout layoutOf(const TagSource& source) {
  // Only an AsciiSource records a layout; any other source gives both flags false.
  if (auto* a = dynamic_cast<const AsciiSource*>(&source)) return a->layout();
  return {};
}

}  // namespace cadhost::dxf
