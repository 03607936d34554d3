/*
 * Moves names and paths between Qt text and the raw ANSI-code-page bytes a server uses.
 * encodeForServer refuses text that would not convert back unchanged. urlPathOf escapes a raw path
 * for a curl URL. The listed-name helpers check and display names read from a listing, and the
 * join helpers build local and remote paths.
 */
#include "mobrel/ftp_remote_names.h"

#include <curl/curl.h>

#include "sheetcut/ansi_codepage.h"

namespace mobrel::ftp {

using sheetcut::ansiToUtf8;
using sheetcut::utf8ToAnsi;

bool hasLineBreakOrNul(const QString& text) {
  for (QChar c : text) {
    if (c == u'\r' || c == u'\n' || c == u'\0') return true;
  }
  return false;
}

std::optional<std::string> encodeForServer(const QString& text) {
  // Text holding CR, LF or NUL is refused whole rather than altered.
  if (hasLineBreakOrNul(text)) return std::nullopt;
  const std::string utf8 = text.toStdString();
  std::string raw = utf8ToAnsi(utf8);
  // A replaced character would address another file than the one asked for, or log in with
  // another password.
  if (ansiToUtf8(raw) != utf8) return std::nullopt;
  return raw;
}

std::optional<std::string> encodeRemotePath(const QString& path) {
  return encodeForServer(path);
}

std::string urlPathOf(std::string_view rawPath) {
  std::string url;
  size_t start = 0;
  // curl reads an FTP URL path from the login folder, so an escaped first slash makes it start at
  // the root: "/a b/c" becomes "%2Fa%20b/c".
  if (!rawPath.empty() && rawPath.front() == '/') {
    url = "%2F";
    start = 1;
  }
  while (true) {
    const size_t slash = rawPath.find('/', start);
    const std::string_view segment = rawPath.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // An empty segment adds nothing but keeps its slash, so "a//b" stays "a//b".
    if (!segment.empty()) {
      char* escaped = curl_easy_escape(nullptr, segment.data(), static_cast<int>(segment.size()));
      if (escaped != nullptr) {
        url += escaped;
        curl_free(escaped);
      }
    }
    if (slash == std::string_view::npos) break;
    url += '/';
    start = slash + 1;
  }
  return url;
}

bool isSafeListedName(std::string_view rawName) {
  // The raw bytes are checked before decoding. The decoded name is checked again for empty, dot
  // entries and either separator, any of which could leave the target folder once joined.
  if (rawName.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) return false;
  const QString name = QString::fromStdString(ansiToUtf8(rawName));
  if (name.isEmpty() || name == u"." || name == u"..") return false;
  return !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0));
}

QString shownListedName(std::string_view rawName) {
  const std::string decoded = ansiToUtf8(rawName);
  // Names whose bytes survive decoding and re-encoding are shown decoded. Any other name shows
  // each byte outside printable ASCII as \xHH, so byte 0xE9 becomes "\xE9".
  if (utf8ToAnsi(decoded) == rawName) return shownText(QString::fromStdString(decoded));
  QString shown;
  for (const char c : rawName) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += QChar(byte);
    } else {
      shown += QStringLiteral("\\x") + QString::number(byte, 16).toUpper().rightJustified(2, u'0');
    }
  }
  return shownText(shown);
}

QString shownText(const QString& text) {
  if (text.size() <= kShownLength) return text;
  qsizetype head = kShownLength / 2;
  // The ellipsis takes one place: with a limit of 9, head is 4, tail is 4, and the result has 9
  // characters.
  qsizetype tail = kShownLength - head - 1;
  // Neither part ends or starts in the middle of a character written as two UTF-16 units.
  if (text.at(head - 1).isHighSurrogate()) --head;
  if (text.at(text.size() - tail).isLowSurrogate()) --tail;
  return text.left(head) + QChar(0x2026) + text.right(tail);
}

QString localPathIn(const QString& folder, const QString& name) {
  // An empty folder means the current one: "a" becomes "./a".
  if (folder.isEmpty()) return QStringLiteral("./") + name;
  return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

std::string joinRemote(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  // An empty folder yields "/name", the root.
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

}  // namespace mobrel::ftp
