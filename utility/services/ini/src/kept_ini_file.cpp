#include "mobrel/kept_ini_file.h"

#include <sys/stat.h>

#include <QFileInfo>
#include <algorithm>
#include <ctime>
#include <filesystem>

#include "atomic_write.h"
#include "ini_change.h"
#include "ini_document.h"
#include "ini_names.h"
#include "ini_rules.h"
#include "timestamp_doubt.h"

namespace mobrel {

namespace {

// A waiting key reaches the file at the latest this long after it was written; for a large
// file, as long as writing it at kRewriteRate bytes a second takes.
constexpr auto kLongestWait = std::chrono::seconds(1);
constexpr long long kRewriteRate = 64 * 1024;

// The largest answer of timestampDoubtNs.
constexpr long long kLongestTimestampDoubtNs = 3'000'000'000LL;

// Whether a change under `lock` found no file at `path` and one is there now: another writer
// made it meanwhile, and the keys go into that file on a second try.
bool madeMeanwhile(const IniChangeLock& lock, const QString& path) {
  struct stat st {};
  return !lock.file().isOpen() && ::stat(path.toStdString().c_str(), &st) == 0;
}

long long nanoseconds(const timespec& t) {
  return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

}  // namespace

KeptIniFile::KeptIniFile(QString path) : path_(std::move(path)), doc_(new IniDocument) {}

KeptIniFile::~KeptIniFile() {
  sync();
}

KeptIniFile::Stamp KeptIniFile::stampNow() {
  Stamp s;
  // The clock before the look: a change after it is stamped no earlier, to within the doubt.
  timespec looked{};
  ::clock_gettime(CLOCK_REALTIME, &looked);
  struct stat st {};
  if (::stat(path_.toStdString().c_str(), &st) != 0) return s;
  s.exists = true;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = st.st_size;
  s.modified = nanoseconds(st.st_mtim);
  s.changed = nanoseconds(st.st_ctim);
  // Only times near the look ask what the file system keeps.
  const long long latest = std::max(s.modified, s.changed);
  if (latest >= nanoseconds(looked) - kLongestTimestampDoubtNs) {
    // A file system's type stays while its device does.
    if (fileSystem_.device != s.device || fileSystem_.type == 0)
      fileSystem_ = {s.device, fileSystemType(path_.toStdString())};
    s.unproven = latest >= nanoseconds(looked) - timestampDoubtNs(fileSystem_.type, st);
  }
  return s;
}

bool KeptIniFile::refresh(const IniChangeLock* held) {
  const Stamp now = stampNow();
  if (loaded_ && now == stamp_) return true;
  std::optional<std::string> bytes;
  if (now.exists) {
    // Through the file a change holds locked, else under the file's shared lock.
    bytes = held != nullptr ? held->read() : readBytes(path_);
    if (!bytes) return false;
  }
  // The end of an append that could not be cut back is left out, so that the next rewrite
  // drops it; unless the file is no longer as that append left it.
  if (cutTail_ && bytes && bytes->size() == cutTail_->at + cutTail_->bytes.size() &&
      bytes->compare(cutTail_->at, std::string::npos, cutTail_->bytes) == 0) {
    bytes->resize(cutTail_->at);
  } else {
    cutTail_.reset();
  }
  *doc_ = IniDocument::parse(bytes.value_or(std::string()));
  if (!waiting_.empty()) reindexWaiting();
  stamp_ = now;
  loaded_ = true;
  readJustNow_ = true;
  return true;
}

KeptIniFile::Look KeptIniFile::lookAgain(const IniChangeLock& lock, size_t pending) {
  if (!stamp_.exists || !stamp_.unproven || readJustNow_) return Look::Same;
  const Stamp now = stampNow();
  // Through the file the change holds locked: a second lock of this process's would wait for it.
  const std::optional<std::string> bytes = now.exists ? lock.read() : std::nullopt;
  if (!bytes) return Look::Unreadable;
  std::string known = doc_->bytes();
  known.resize(known.size() - std::min(pending, known.size()));
  if (*bytes == known) {
    stamp_ = now;  // may prove the content from now on, once the file's times are old enough
    return Look::Same;
  }
  loaded_ = false;
  return refresh(&lock) ? Look::ReadAgain : Look::Unreadable;
}

QString KeptIniFile::waitingKey(const QString& section, const QString& key) const {
  QString k = doc_->sectionIdentity(section);
  k += QChar(u'\0');
  k += trimBlanks(key).toCaseFolded();
  return k;
}

void KeptIniFile::reindexWaiting() {
  waitingIndex_.clear();
  for (size_t i = 0; i < waiting_.size(); ++i)
    waitingIndex_[waitingKey(waiting_[i].section, waiting_[i].key)] = i;
}

void KeptIniFile::addWaiting(const QString& section, const QString& key, const QString& value) {
  // A key written again keeps its first place: the file ends the same as when each write had
  // reached it in turn. Its line then has the name as last written (a replaced line takes the
  // name as given), in a section as first written (its header is not written again).
  const auto [it, added] = waitingIndex_.try_emplace(waitingKey(section, key), waiting_.size());
  if (!added) {
    waiting_[it->second].key = key;
    waiting_[it->second].value = value;
    return;
  }
  if (waiting_.empty()) firstWaiting_ = std::chrono::steady_clock::now();
  waiting_.push_back({section, key, value});
}

QString KeptIniFile::get(const QString& section, const QString& key) {
  const auto it = waitingIndex_.find(waitingKey(section, key));
  if (it != waitingIndex_.end()) return readBackValue(waiting_[it->second].value);
  if (!refresh()) return QString();
  const std::optional<QString> value = doc_->value(section, key);
  return value ? profileValue(*value) : QString();
}

bool KeptIniFile::write(const std::vector<Key>& keys) {
  failure_.clear();
  readJustNow_ = false;
  if (keys.empty()) return true;
  for (const Key& k : keys) {
    failure_ = unholdableName(k.section, k.key);
    if (!failure_.isEmpty()) return false;
  }
  if (onlyWait(keys)) return true;
  const IniChangeLock lock(path_);
  if (!lock.locked() || !readyToChange(lock)) {
    if (failure_.isEmpty()) failure_ = lock.failure();
    return false;
  }
  failure_ = unholdable(keys);
  if (!failure_.isEmpty()) return false;
  const size_t lines = doc_->lineCount();
  const size_t lastSize = lines > 0 ? doc_->lineSize(lines - 1) : 0;
  const size_t waitingBefore = waiting_.size();
  bool mustRewrite = false;
  for (const Key& k : keys) {
    const QString value = oneLine(k.value);
    // Keys of different sections, or different keys of one section, land in the same places
    // whichever reaches the file first; a key already waiting keeps waiting. After a failed
    // append nothing is appended before the keys it left waiting are written, which would
    // otherwise land after the lines of later writes.
    if (!appendFailed_ && doc_->appendsAtEnd(k.section, k.key) &&
        !waitingIndex_.contains(waitingKey(k.section, k.key))) {
      doc_->setValue(k.section, k.key, value);
    } else {
      addWaiting(k.section, k.key, value);
      if (!k.mayWait || appendFailed_) mustRewrite = true;
    }
  }
  // Every key of this write waits now, in its order, as a failed rewrite leaves its keys; none
  // of its lines is in the file. Nothing is appended before they are written, which would
  // otherwise land after the lines of later writes.
  const auto allWait = [&] {
    waiting_.resize(waitingBefore);
    reindexWaiting();  // the file may have been read again meanwhile
    for (const Key& k : keys) addWaiting(k.section, k.key, oneLine(k.value));
  };
  const auto keepWaiting = [&] {
    loaded_ = false;  // read again: the lines just added are not in the file
    allWait();
    appendFailed_ = true;
  };
  // Lines added at the end: the file grows by them.
  const bool grew =
      doc_->lineCount() > lines || (lines > 0 && doc_->lineSize(lines - 1) != lastSize);
  const std::string tail = !grew       ? std::string()
                           : lines > 0 ? doc_->bytesFrom(lines - 1, lastSize)
                                       : doc_->bytes();
  const bool due = !waiting_.empty() &&
                   (mustRewrite ||
                    appendedSinceRewrite_ + static_cast<long long>(tail.size()) >= sizeAtRewrite_ ||
                    waitedLongEnough(std::chrono::steady_clock::now()));
  if (due) {
    // The lines of this write go into the rewrite rather than being appended first: when the
    // rewrite fails (a disk with room for the lines but not for a new copy of the file), the
    // file holds none of them, and a caller that takes the write back (withdraw) finds none
    // of it in the file later.
    const Look look = lookAgain(lock, tail.size());
    if (look == Look::Unreadable) {
      failure_ = QStringLiteral("无法读取") + quoted(path_);
      keepWaiting();
      return false;
    }
    // Someone else's change the stamp did not show: the keys go into the file as it is now.
    if (look == Look::ReadAgain) allWait();
    if (rewrite(lock)) return true;
    if (grew) keepWaiting();
    return madeMeanwhile(lock, path_) && sync();
  }
  if (grew) {
    size_t left = 0;
    const bool appended = stamp_.exists ? appendToFile(lock.file(), tail, &left)
                                        : writeFileAtomically(lock.file(), doc_->bytes());
    if (!appended) {
      const int error = errno;
      if (left > 0) {
        // What stayed at the end is no line of the file: the next rewrite leaves it out.
        cutTail_ = CutTail{static_cast<size_t>(stamp_.size), tail.substr(0, left)};
        failure_ = cutAppendFailure(error, path_, left < tail.size());
      } else {
        failure_ = error == EAGAIN ? nameChangedProblem(path_)
                                   : changeFailure(error, path_, lock.folder());
      }
      keepWaiting();
      return madeMeanwhile(lock, path_) && sync();
    }
    appendedSinceRewrite_ += static_cast<long long>(tail.size());
    stamp_ = stampNow();
  }
  return true;
}

bool KeptIniFile::waitedLongEnough(std::chrono::steady_clock::time_point now) const {
  const auto rewriteTime = std::chrono::milliseconds(sizeAtRewrite_ * 1000 / kRewriteRate);
  return now - firstWaiting_ >=
         std::max<std::chrono::steady_clock::duration>(kLongestWait, rewriteTime);
}

QString KeptIniFile::unholdable(const std::vector<Key>& keys) const {
  for (const Key& k : keys) {
    QString problem = unholdableWrite(*doc_, k.section, k.key, oneLine(k.value));
    if (!problem.isEmpty()) return problem;
  }
  // A change that would leave a GBK file reading as UTF-8 is refused now, as a plain write
  // refuses it, not only when the keys that wait reach the file.
  if (doc_->inUtf8()) return QString();
  std::vector<IniFile::KeyWrite> after = waiting_;
  for (const Key& k : keys) after.push_back({k.section, k.key, oneLine(k.value)});
  return unholdableChange(*doc_, after, path_);
}

bool KeptIniFile::onlyWait(const std::vector<Key>& keys) {
  if (appendFailed_ || cutTail_) return false;
  for (const Key& k : keys) {
    if (!k.mayWait) return false;
  }
  // The file as it is now, read under its shared lock where it changed: what the keys go into.
  // Read so, it may change before a write takes the locks: it still counts as not read then.
  const bool read = refresh();
  readJustNow_ = false;
  if (!read || !stamp_.exists || !doc_->readable() || !unholdable(keys).isEmpty())
    return false;  // the write under the file's lock says why
  // Whether the file may be written, checked again only when its status changed: a change of
  // its mode, owner, access list or attributes changes its status-change time. (A file system
  // remounted read-only changes none: the rewrite of the keys then fails and says so.)
  if (!(writableAt_ == stamp_)) {
    if (!writeRefusal(path_).isEmpty()) return false;
    writableAt_ = stamp_;
  }
  size_t added = 0;
  for (const Key& k : keys) {
    const bool waits = waitingIndex_.contains(waitingKey(k.section, k.key));
    if (!waits && doc_->appendsAtEnd(k.section, k.key)) return false;
    added += waits ? 0 : 1;
  }
  // A rewrite falls due as write() finds it.
  const auto now = std::chrono::steady_clock::now();
  if (!waiting_.empty() || added > 0) {
    if (appendedSinceRewrite_ >= sizeAtRewrite_) return false;
    if (!waiting_.empty() && waitedLongEnough(now)) return false;
  }
  for (const Key& k : keys) addWaiting(k.section, k.key, oneLine(k.value));
  return true;
}

bool KeptIniFile::readyToChange(const IniChangeLock& lock) {
  if (!refresh(&lock)) {
    failure_ = QStringLiteral("无法读取") + quoted(path_);
    return false;
  }
  // A file that is no text reads as holding nothing: neither an append nor a rewrite touches it.
  failure_ = unreadableText(*doc_, path_);
  if (!failure_.isEmpty()) return false;
  // A file that is there but cannot be written stays as it is.
  if (stamp_.exists) failure_ = writeRefusal(path_);
  return failure_.isEmpty();
}

bool KeptIniFile::rewrite(const IniChangeLock& lock) {
  // The file may have been read again since the keys began to wait, now in another encoding:
  // they are checked against it as a write is.
  for (const IniFile::KeyWrite& w : waiting_) {
    failure_ = unholdableWrite(*doc_, w.section, w.key, w.value);
    if (!failure_.isEmpty()) return false;
  }
  // What the file holds, as read and appended to: a write in place holds these bytes.
  const std::string old = stamp_.exists ? doc_->bytes() : std::string();
  doc_->setValues(waiting_);
  const std::string bytes = doc_->bytes();
  failure_ = unholdableBytes(*doc_, bytes, path_);
  if (!failure_.isEmpty()) {
    loaded_ = false;  // the lines read again: the waiting keys are not in the file
    return false;
  }
  WriteDamage damage;
  if (!writeFileAtomically(lock.file(), bytes, stamp_.exists ? &old : nullptr, &damage)) {
    // The waiting keys stay waiting until a write of them succeeds; the lines read again.
    failure_ = errno == EAGAIN ? nameChangedProblem(path_)
                               : changeFailure(errno, path_, lock.folder(), damage);
    loaded_ = false;
    return false;
  }
  doc_->rereadAs(bytes);
  waiting_.clear();
  waitingIndex_.clear();
  appendFailed_ = false;
  cutTail_.reset();
  stamp_ = stampNow();
  sizeAtRewrite_ = static_cast<long long>(bytes.size());
  appendedSinceRewrite_ = 0;
  return true;
}

void KeptIniFile::withdraw(const std::vector<Key>& keys) {
  bool any = false;
  for (const Key& k : keys) any = waitingIndex_.erase(waitingKey(k.section, k.key)) > 0 || any;
  if (!any) return;
  std::vector<IniFile::KeyWrite> kept;
  for (IniFile::KeyWrite& w : waiting_) {
    if (waitingIndex_.contains(waitingKey(w.section, w.key))) kept.push_back(std::move(w));
  }
  waiting_ = std::move(kept);
  reindexWaiting();
  // Nothing waits behind a failed append any more: appends may go on, but not after the end
  // of one that could not be cut back.
  if (waiting_.empty() && !cutTail_) appendFailed_ = false;
}

bool KeptIniFile::sync() {
  readJustNow_ = false;
  // The end of an append that could not be cut back goes with a rewrite, keys waiting or not.
  if (waiting_.empty() && !cutTail_) {
    failure_.clear();
    return true;
  }
  for (int attempt = 1;; ++attempt) {
    failure_.clear();
    const IniChangeLock lock(path_);
    if (!lock.locked() || !readyToChange(lock)) {
      if (failure_.isEmpty()) failure_ = lock.failure();
      return false;
    }
    if (lookAgain(lock, 0) == Look::Unreadable) {
      failure_ = QStringLiteral("无法读取") + quoted(path_);
      return false;
    }
    if (rewrite(lock)) return true;
    if (attempt == 2 || !madeMeanwhile(lock, path_)) return false;
  }
}

}  // namespace mobrel
