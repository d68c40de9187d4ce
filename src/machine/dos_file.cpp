#include "machine/dos_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>
#include <vector>

#include "machine/machine.h"
#include "machine/program_end.h"

namespace molvek {

namespace {

constexpr int kLockRetry_ms = 10;

// What a thing that is not a plain file is, as a person would call it.
const char* KindOfThing(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "something other than a file";
}

// Errors of a write that found no room, which the old run time saw as a short write.
bool DiskFull(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

std::filesystem::path FolderOf(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// The name of a file that mkstemp made beside `path`: `.NAME.` and six letters or digits.
bool IsTemporaryBeside(std::string_view entry, std::string_view leaf) {
  constexpr size_t kUnique = 6;
  if (entry.size() != leaf.size() + 2 + kUnique || entry[0] != '.' ||
      entry.substr(1, leaf.size()) != leaf || entry[leaf.size() + 1] != '.') {
    return false;
  }
  for (const char c : entry.substr(leaf.size() + 2)) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
      return false;
    }
  }
  return true;
}

// The plain files that mkstemp made beside `path`, by their full names.
std::vector<std::filesystem::path> TemporariesBeside(FileSystem& files,
                                                     const std::filesystem::path& path) {
  std::vector<std::filesystem::path> found;
  const std::filesystem::path folder = FolderOf(path);
  const std::string leaf = path.filename().string();
  std::vector<std::string> entries;
  if (!files.ListFolder(folder, entries)) return found;
  for (const std::string& entry : entries) {
    if (!IsTemporaryBeside(entry, leaf)) continue;
    struct stat info {};
    const std::filesystem::path name = folder / entry;
    if (files.LinkStat(name, info) == 0 && S_ISREG(info.st_mode)) found.push_back(name);
  }
  return found;
}

// Removes a half-made file on every way out, unless it has been given its name.
class TemporaryFile {
 public:
  TemporaryFile(FileSystem& files, std::string name) : files_(files), name_(std::move(name)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) files_.Close(fd_);
    files_.Remove(name_);
  }
  std::string& name() { return name_; }
  int& fd() { return fd_; }

 private:
  FileSystem& files_;
  std::string name_;
  int fd_ = -1;
};

// Takes the lock of `fd`, waiting at most `left_ms`, which it lowers by the time it waited.
LockOutcome LockWithin(FileSystem& files, int fd, LockKind kind, const PauseFor& pause,
                       int& left_ms) {
  const int operation = (kind == LockKind::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  for (;;) {
    if (files.Lock(fd, operation) == 0) return LockOutcome::kLocked;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return LockOutcome::kUnsupported;
    if (left_ms <= 0) return LockOutcome::kBusy;
    try {
      if (!pause(kLockRetry_ms)) return LockOutcome::kEnded;
    } catch (const BreakEnd&) {
      return LockOutcome::kBroken;
    }
    left_ms -= kLockRetry_ms;
  }
}

}  // namespace

PauseFor PauseThrough(Machine& machine) {
  return [&machine](int ms) { return machine.WaitOutside(static_cast<uint32_t>(ms)); };
}

DosFile::DosFile(FileSystem& files, const std::filesystem::path& path, std::string place)
    : files_(files), path_(path), place_(std::move(place)) {
  // Looked at before it is opened: opening a named pipe or a device can block, or do
  // something to the device.
  struct stat info {};
  if (files_.Stat(path, info) != 0) {
    const int error = errno;
    if (error == ENOENT && files_.LinkStat(path, info) == 0 && S_ISLNK(info.st_mode)) {
      // The name is there: a link to a file that is not.
      Fail(ENOENT, "is a link to " + PrintablePath(files_.LinkTarget(path)) + ", which is missing");
    }
    if (error == ENOENT) Fail(ENOENT, "is missing");
    errno = error;
    FailWithErrno("cannot be reached");
  }
  Refuse(info.st_mode);
  fd_ = files_.Open(path, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) FailWithErrno("cannot be opened for writing");
  // Whatever was put in its place between the look and the open is refused as well.
  if (files_.FileStat(fd_, info) != 0) FailWithErrno("cannot be read");
  Refuse(info.st_mode);
}

DosFile::~DosFile() {
  if (fd_ >= 0) files_.Close(fd_);
}

void DosFile::Refuse(mode_t mode) {
  if (S_ISDIR(mode)) Fail(EISDIR, "is a folder, not a file");
  if (!S_ISREG(mode)) Fail(EINVAL, std::string("is ") + KindOfThing(mode) + ", not a file");
  // A file marked read-only is not written, even by a user (root) whom the system would
  // let write it anyway.
  if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) Fail(EACCES, "is read-only");
}

void DosFile::Fail(int code, const std::string& what) {
  // A constructor that fails runs no destructor: the file is closed here.
  if (fd_ >= 0) files_.Close(fd_);
  fd_ = -1;
  throw RunError(code, place_, PrintablePath(path_) + " " + what);
}

void DosFile::FailWithErrno(const char* what) {
  const int error = errno;
  Fail(error, std::string(what) + ": " + ErrorText(error));
}

void DosFile::Lock(LockKind kind, const PauseFor& pause) {
  DosFile* const self = this;
  LockTogether(kind, std::span(&self, 1), pause);
}

void DosFile::Unlock() {
  if (fd_ >= 0) files_.Lock(fd_, LOCK_UN);
}

std::pair<dev_t, ino_t> DosFile::Identity() {
  struct stat info {};
  if (files_.FileStat(fd_, info) != 0) FailWithErrno("cannot be read");
  return {info.st_dev, info.st_ino};
}

void LockTogether(LockKind kind, std::span<DosFile* const> files, const PauseFor& pause) {
  std::vector<std::pair<std::pair<dev_t, ino_t>, DosFile*>> order;
  for (DosFile* const file : files) {
    if (file != nullptr) order.emplace_back(file->Identity(), file);
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // Whatever these files held is given back first: a run that held one while it waited for
  // another could wait for a run that waits for it.
  for (const auto& entry : order) entry.second->Unlock();
  int left_ms = kLockWait_ms;
  for (size_t i = 0; i < order.size(); ++i) {
    // A second name of a file locked already: a second lock of it would wait for the first.
    if (i > 0 && order[i].first == order[i - 1].first) continue;
    DosFile& file = *order[i].second;
    const LockOutcome outcome = LockWithin(file.files_, file.fd_, kind, pause, left_ms);
    if (outcome == LockOutcome::kLocked || outcome == LockOutcome::kUnsupported) continue;
    for (size_t j = 0; j < i; ++j) order[j].second->Unlock();
    EndIfWaitEnded(outcome, file.path());
    file.Fail(EWOULDBLOCK, "is still locked by another run of the game after " +
                               std::to_string(kLockWait_ms / 1000) + " seconds");
  }
}

void DosFile::Read(std::span<uint8_t> record) {
  size_t done = 0;
  while (done < record.size()) {
    const ssize_t n = files_.Read(fd_, record.data() + done, record.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FailWithErrno("cannot be read");
    if (n == 0) Fail(kShortRead, "ends inside a record");
    done += static_cast<size_t>(n);
  }
}

void DosFile::ReadAt(int64_t offset, std::span<uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = files_.ReadAt(fd_, bytes.data() + done, bytes.size() - done,
                                    offset + static_cast<int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FailWithErrno("cannot be read");
    if (n == 0) Fail(kShortRead, "ends inside a record");
    done += static_cast<size_t>(n);
  }
}

void DosFile::WriteAt(int64_t offset, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = files_.WriteAt(fd_, bytes.data() + done, bytes.size() - done,
                                     offset + static_cast<int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (n < 0 && DiskFull(errno)))
      Fail(kShortWrite, "cannot be written: the disk is full");
    if (n < 0) FailWithErrno("cannot be written");
    done += static_cast<size_t>(n);
  }
}

int64_t DosFile::Size() {
  struct stat info {};
  if (files_.FileStat(fd_, info) != 0) FailWithErrno("cannot be read");
  return info.st_size;
}

mode_t DosFile::Mode() {
  struct stat info {};
  if (files_.FileStat(fd_, info) != 0) FailWithErrno("cannot be read");
  return info.st_mode & 07777;
}

void DosFile::Flush() {
  // A file system that cannot flush (EINVAL) has nothing to flush.
  if (files_.Flush(fd_) != 0 && errno != EINVAL) FailWithErrno("cannot be written");
}

void DosFile::Close() {
  const int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && files_.Close(fd) != 0) FailWithErrno("cannot be written");
}

bool CreateWholeFile(FileSystem& files, const std::filesystem::path& path,
                     std::span<const uint8_t> bytes, const std::string& place,
                     const PauseFor& pause) {
  const auto fail = [&](int code) {
    throw RunError(code, place, PrintablePath(path) + " cannot be created: " + ErrorText(code));
  };
  const auto fail_with_errno = [&] { fail(errno); };
  const FolderLock lock(files, FolderOf(path), pause);
  if (lock.outcome() == LockOutcome::kBusy) fail(EWOULDBLOCK);
  if (lock.outcome() == LockOutcome::kLocked) RemoveTemporariesBeside(files, path);
  TemporaryFile file(files, TemporaryNameBeside(path));
  file.fd() = files.MakeUnique(file.name());
  if (file.fd() < 0) fail_with_errno();
  // The permissions of an ordinary create: everyone's read and write, less the umask.
  if (files.SetMode(file.fd(), 0666 & ~files.CreationMask()) != 0) fail_with_errno();
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = files.Write(file.fd(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (n < 0 && DiskFull(errno))) fail(kShortWrite);
    if (n < 0) fail_with_errno();
    done += static_cast<size_t>(n);
  }
  if (files.Flush(file.fd()) != 0 && errno != EINVAL) fail_with_errno();
  const int fd = file.fd();
  file.fd() = -1;
  if (files.Close(fd) != 0) fail_with_errno();
  // A second name for the finished file: this never replaces a file that is there.
  if (files.Link(file.name(), path) == 0) return true;
  if (errno == EEXIST) return false;
  // A file system without links (FAT, some network ones) takes the name by a rename.
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOTSUP && errno != EMLINK &&
      errno != ENOSYS) {
    fail_with_errno();
  }
  if (files.Rename(file.name(), path) != 0) fail_with_errno();
  return true;
}

void EndIfWaitEnded(LockOutcome outcome, const std::filesystem::path& path) {
  if (outcome != LockOutcome::kEnded && outcome != LockOutcome::kBroken) return;
  throw LockWaitEnded{outcome == LockOutcome::kBroken,
                      PrintablePath(path) +
                          " is locked by another run of the game, and the game was ended while "
                          "it waited"};
}

FolderLock::FolderLock(FileSystem& files, const std::filesystem::path& folder,
                       const PauseFor& pause)
    : folder_(files, files.Open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (folder_.get() < 0) return;
  int wait_ms = kLockWait_ms;
  outcome_ = LockWithin(files, folder_.get(), LockKind::kExclusive, pause, wait_ms);
}

std::string TemporaryNameBeside(const std::filesystem::path& path) {
  return (FolderOf(path) / ("." + path.filename().string() + ".XXXXXX")).string();
}

bool TemporariesLeftBeside(FileSystem& files, const std::filesystem::path& path) {
  return !TemporariesBeside(files, path).empty();
}

void RemoveTemporariesBeside(FileSystem& files, const std::filesystem::path& path) {
  for (const std::filesystem::path& name : TemporariesBeside(files, path)) files.Remove(name);
}

std::string PrintablePath(const std::filesystem::path& path) {
  std::string text = path.string();
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return text;
}

std::string ErrorText(int code) {
  if (code == kShortRead) return "the file ends inside a record";
  if (code == kShortWrite) return "the disk is full";
  return std::error_code(code, std::generic_category()).message();
}

}  // namespace molvek
