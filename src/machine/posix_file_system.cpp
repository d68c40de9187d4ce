// The system's own file system: each call straight to the POSIX call it is named after.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

#include "machine/file_system.h"

namespace molvek {

namespace {

namespace fs = std::filesystem;

// The int and ssize_t methods report failure as the system does, -1 with the reason in errno, so a
// caller reads errno before its next call. Nothing is retried: an interrupted call or a short read
// or write is left to the caller.
class PosixFileSystem final : public FileSystem {
 public:
  int Stat(const FilePath& path, struct stat& info) override { return ::stat(path.c_str(), &info); }
  int LinkStat(const FilePath& path, struct stat& info) override {
    return ::lstat(path.c_str(), &info);
  }
  // A path that is no symbolic link, or cannot be read, gives an empty path; the reason is
  // dropped.
  FilePath LinkTarget(const FilePath& path) override {
    std::error_code ignored;
    return fs::read_symlink(path, ignored);
  }
  FilePath Canonical(const FilePath& path, std::error_code& error) override {
    return fs::canonical(path, error);
  }
  int Access(const FilePath& path, int mode) override { return ::access(path.c_str(), mode); }
  // Names are appended to what `names` already holds, in whatever order the system lists them.
  // False means that the folder could not be opened.
  bool ListFolder(const FilePath& folder, std::vector<std::string>& names) override {
    DIR* const dir = ::opendir(folder.c_str());
    if (dir == nullptr) return false;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return true;
  }
  // Makes missing parents too; a folder that already exists is no error.
  std::error_code MakeFolders(const FilePath& folder) override {
    std::error_code error;
    fs::create_directories(folder, error);
    return error;
  }
  int Link(const FilePath& existing, const FilePath& name) override {
    return ::link(existing.c_str(), name.c_str());
  }
  int Rename(const FilePath& from, const FilePath& to) override {
    return ::rename(from.c_str(), to.c_str());
  }
  int Remove(const FilePath& path) override { return ::unlink(path.c_str()); }

  int Open(const FilePath& path, int flags, mode_t mode) override {
    return ::open(path.c_str(), flags, mode);
  }
  // The pattern must end in XXXXXX: mkostemp writes the chosen letters over them in place, so the
  // caller's own string then names the created file.
  int MakeUnique(std::string& pattern) override { return ::mkostemp(pattern.data(), O_CLOEXEC); }
  int Close(int fd) override { return ::close(fd); }
  ssize_t Read(int fd, void* bytes, size_t count) override { return ::read(fd, bytes, count); }
  ssize_t Write(int fd, const void* bytes, size_t count) override {
    return ::write(fd, bytes, count);
  }
  ssize_t ReadAt(int fd, void* bytes, size_t count, int64_t offset) override {
    return ::pread(fd, bytes, count, static_cast<off_t>(offset));
  }
  ssize_t WriteAt(int fd, const void* bytes, size_t count, int64_t offset) override {
    return ::pwrite(fd, bytes, count, static_cast<off_t>(offset));
  }
  int FileStat(int fd, struct stat& info) override { return ::fstat(fd, &info); }
  int Flush(int fd) override { return ::fsync(fd); }
  int Lock(int fd, int operation) override { return ::flock(fd, operation); }
  int SetMode(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
  int SetOwner(int fd, uid_t owner, gid_t group) override { return ::fchown(fd, owner, group); }

  mode_t CreationMask() override {
    // The mask can only be read by setting it, so the second call puts the old value back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
  }
  uid_t User() override { return ::geteuid(); }
  std::optional<std::string> Environment(const char* name) override {
    const char* const value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    // Copied, as a later change to the environment may invalidate getenv's pointer. A variable set
    // to nothing gives an empty string, not nullopt.
    return std::string(value);
  }
  std::optional<FilePath> HomeFolder() override {
    const passwd* const entry = ::getpwuid(::getuid());
    if (entry == nullptr || entry->pw_dir == nullptr) return std::nullopt;
    return FilePath(entry->pw_dir);
  }
};

}  // namespace

// Built on the first call, so it is ready whenever the first Machine takes its address.
FileSystem& SystemFiles() {
  // Holds no state: one for the whole process.
  static PosixFileSystem files;
  return files;
}

}  // namespace molvek
