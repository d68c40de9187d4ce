#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <system_error>

#include "platform/program_end.h"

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

// A new file's name beside `path` while it is written: hidden, and unique to this run.
std::string TemporaryName(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  return (folder / ("." + path.filename().string() + ".XXXXXX")).string();
}

// Removes a half-made file on every way out, unless it has been given its name.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string name) : name_(std::move(name)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    ::unlink(name_.c_str());
  }
  std::string& name() { return name_; }
  int& fd() { return fd_; }

 private:
  std::string name_;
  int fd_ = -1;
};

}  // namespace

DosFile::DosFile(const std::filesystem::path& path, std::string place)
    : path_(path), place_(std::move(place)) {
  // Looked at before it is opened: opening a named pipe or a device can block, or do
  // something to the device.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) Fail(ENOENT, "is missing");
    FailWithErrno("cannot be reached");
  }
  Refuse(info.st_mode);
  fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) FailWithErrno("cannot be opened for writing");
  // Whatever was put in its place between the look and the open is refused as well.
  if (::fstat(fd_, &info) != 0) FailWithErrno("cannot be read");
  Refuse(info.st_mode);
}

DosFile::~DosFile() {
  if (fd_ >= 0) ::close(fd_);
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
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  throw RunError(code, place_, PrintablePath(path_) + " " + what);
}

void DosFile::FailWithErrno(const char* what) {
  const int error = errno;
  Fail(error, std::string(what) + ": " + ErrorText(error));
}

void DosFile::Lock(LockKind kind) {
  if (LockDescriptor(fd_, kind) == LockOutcome::kBusy) {
    Fail(EWOULDBLOCK, "is still locked by another run of the game after " +
                          std::to_string(kLockWait_ms / 1000) + " seconds");
  }
}

void DosFile::Read(std::span<uint8_t> record) {
  size_t done = 0;
  while (done < record.size()) {
    const ssize_t n = ::read(fd_, record.data() + done, record.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FailWithErrno("cannot be read");
    if (n == 0) Fail(kShortRead, "ends inside a record");
    done += static_cast<size_t>(n);
  }
}

void DosFile::Write(std::span<const uint8_t> record) {
  size_t done = 0;
  while (done < record.size()) {
    const ssize_t n = ::write(fd_, record.data() + done, record.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (n < 0 && DiskFull(errno)))
      Fail(kShortWrite, "cannot be written: the disk is full");
    if (n < 0) FailWithErrno("cannot be written");
    done += static_cast<size_t>(n);
  }
}

void DosFile::Seek(int64_t offset) {
  if (::lseek(fd_, offset, SEEK_SET) < 0) FailWithErrno("cannot be read");
}

int64_t DosFile::Size() {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) FailWithErrno("cannot be read");
  return info.st_size;
}

void DosFile::Flush() {
  // A file system that cannot flush (EINVAL) has nothing to flush.
  if (::fsync(fd_) != 0 && errno != EINVAL) FailWithErrno("cannot be written");
}

void DosFile::Close() {
  const int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) FailWithErrno("cannot be written");
}

bool CreateWholeFile(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                     const std::string& place) {
  const auto fail = [&](int code) {
    throw RunError(code, place, PrintablePath(path) + " cannot be created: " + ErrorText(code));
  };
  const auto fail_with_errno = [&] { fail(errno); };
  TemporaryFile file(TemporaryName(path));
  file.fd() = ::mkostemp(file.name().data(), O_CLOEXEC);
  if (file.fd() < 0) fail_with_errno();
  // The permissions of an ordinary create: everyone's read and write, less the umask.
  const mode_t umask = ::umask(0);
  ::umask(umask);
  if (::fchmod(file.fd(), 0666 & ~umask) != 0) fail_with_errno();
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(file.fd(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (n < 0 && DiskFull(errno))) fail(kShortWrite);
    if (n < 0) fail_with_errno();
    done += static_cast<size_t>(n);
  }
  if (::fsync(file.fd()) != 0 && errno != EINVAL) fail_with_errno();
  const int fd = file.fd();
  file.fd() = -1;
  if (::close(fd) != 0) fail_with_errno();
  // A second name for the finished file: this never replaces a file that is there.
  if (::link(file.name().c_str(), path.c_str()) == 0) return true;
  if (errno == EEXIST) return false;
  // A file system without links (FAT, some network ones) takes the name by a rename.
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOTSUP && errno != EMLINK &&
      errno != ENOSYS) {
    fail_with_errno();
  }
  if (::rename(file.name().c_str(), path.c_str()) != 0) fail_with_errno();
  return true;
}

LockOutcome LockDescriptor(int fd, LockKind kind) {
  const int operation = (kind == LockKind::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  for (int waited_ms = 0;;) {
    if (::flock(fd, operation) == 0) return LockOutcome::kLocked;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return LockOutcome::kUnsupported;
    if (waited_ms >= kLockWait_ms) return LockOutcome::kBusy;
    timespec pause{0, long{kLockRetry_ms} * 1'000'000};
    ::nanosleep(&pause, nullptr);
    waited_ms += kLockRetry_ms;
  }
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
