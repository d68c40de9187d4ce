#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/program_end.h"

namespace molvek {

DosFile::DosFile(const std::filesystem::path& path, Mode mode, std::string place)
    : place_(std::move(place)) {
  const int flags = mode == Mode::kCreate ? O_RDWR | O_CREAT | O_TRUNC : O_RDWR;
  fd_ = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd_ < 0) Fail(errno);
}

DosFile::DosFile(DosFile&& other) noexcept : fd_(other.fd_), place_(std::move(other.place_)) {
  other.fd_ = -1;
}

DosFile::~DosFile() {
  if (fd_ >= 0) ::close(fd_);
}

void DosFile::Fail(int code) const { throw RunError(code, place_); }

void DosFile::Read(std::span<uint8_t> record) {
  size_t done = 0;
  while (done < record.size()) {
    const ssize_t n = ::read(fd_, record.data() + done, record.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(errno);
    if (n == 0) Fail(kShortRead);
    done += static_cast<size_t>(n);
  }
}

void DosFile::Write(std::span<const uint8_t> record) {
  size_t done = 0;
  while (done < record.size()) {
    const ssize_t n = ::write(fd_, record.data() + done, record.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(errno == ENOSPC ? kShortWrite : errno);
    if (n == 0) Fail(kShortWrite);
    done += static_cast<size_t>(n);
  }
}

void DosFile::Seek(int64_t offset) {
  if (::lseek(fd_, offset, SEEK_SET) < 0) Fail(errno);
}

int64_t DosFile::Size() {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) Fail(errno);
  return info.st_size;
}

void DosFile::Close() {
  const int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) Fail(errno);
}

}  // namespace molvek
