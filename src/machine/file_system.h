// The machine's file service: every call the program makes on the file system goes through
// one FileSystem, reached by Machine::Files(), as the old PC's programs reached the disk
// only through the operating system. The program runs on the system's own (SystemFiles():
// the terminal, the window and the web page alike, whose file system is POSIX too); a test
// may put another under it that fails where the test wants.
//
// Each call does what the POSIX call named beside it does, and fails as that call fails: -1
// (or an empty answer) with errno set. The program leans on the system's promises (a link
// never replaces a name, a rename replaces one at once, a lock is held until its descriptor
// is closed), so a file system put in the system's place keeps them too.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace molvek {

// A file's name on the machine's file system.
using FilePath = std::filesystem::path;

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // --- Names.
  virtual int Stat(const FilePath& path, struct stat& info) = 0;      // stat(2)
  virtual int LinkStat(const FilePath& path, struct stat& info) = 0;  // lstat(2)
  // What the symbolic link at `path` names (readlink(2)); empty when it names nothing.
  virtual FilePath LinkTarget(const FilePath& path) = 0;
  // The path with every link, "." and ".." resolved (realpath(3)); `error` says why not.
  virtual FilePath Canonical(const FilePath& path, std::error_code& error) = 0;
  virtual int Access(const FilePath& path, int mode) = 0;  // access(2)
  // The names a folder holds, "." and ".." left out; false when it cannot be read.
  virtual bool ListFolder(const FilePath& folder, std::vector<std::string>& names) = 0;
  // Makes `folder` and every folder above it that is missing.
  virtual std::error_code MakeFolders(const FilePath& folder) = 0;
  virtual int Link(const FilePath& existing,
                   const FilePath& name) = 0;  // link(2)
  virtual int Rename(const FilePath& from,
                     const FilePath& to) = 0;    // rename(2)
  virtual int Remove(const FilePath& path) = 0;  // unlink(2)

  // --- Open files, by descriptor.
  virtual int Open(const FilePath& path, int flags, mode_t mode = 0) = 0;  // open(2)
  // A new file of the user's alone under a name not yet taken: the six X's that end
  // `pattern` are replaced to make it (mkostemp(3), closed on exec).
  virtual int MakeUnique(std::string& pattern) = 0;
  virtual int Close(int fd) = 0;                                                  // close(2)
  virtual ssize_t Read(int fd, void* bytes, size_t count) = 0;                    // read(2)
  virtual ssize_t Write(int fd, const void* bytes, size_t count) = 0;             // write(2)
  virtual ssize_t ReadAt(int fd, void* bytes, size_t count, int64_t offset) = 0;  // pread(2)
  virtual ssize_t WriteAt(int fd, const void* bytes, size_t count,
                          int64_t offset) = 0;                 // pwrite(2)
  virtual int FileStat(int fd, struct stat& info) = 0;         // fstat(2)
  virtual int Flush(int fd) = 0;                               // fsync(2)
  virtual int Lock(int fd, int operation) = 0;                 // flock(2)
  virtual int SetMode(int fd, mode_t mode) = 0;                // fchmod(2)
  virtual int SetOwner(int fd, uid_t owner, gid_t group) = 0;  // fchown(2)

  // --- The user the files are made for.
  virtual mode_t CreationMask() = 0;  // umask(2), read and left as it is
  virtual uid_t User() = 0;           // geteuid(2)
  // The environment's variable `name`, when it is set.
  virtual std::optional<std::string> Environment(const char* name) = 0;
  // The user's home folder as the user database has it, when it has one.
  virtual std::optional<FilePath> HomeFolder() = 0;
};

// The system's own file system (POSIX).
FileSystem& SystemFiles();

// An open descriptor of a FileSystem, closed on every way out.
class FileDescriptor {
 public:
  FileDescriptor(FileSystem& files, int fd) : files_(files), fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) files_.Close(fd_);
  }
  int get() const { return fd_; }
  // Closes it now; false (with errno set) where the system reports the close failed, which
  // for a file just written can mean its data did not reach the disk.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return files_.Close(fd) == 0;
  }

 private:
  FileSystem& files_;
  int fd_;
};

}  // namespace molvek
