// A file system for the tests: the system's own, with the faults a test puts where it wants
// them. A call that fails with a chosen error, a disk that runs out of room, a lock that
// another run of the game holds, a user who may not write somewhere, an environment of the
// test's own, and a process killed just before a chosen step that changes the disk. What the
// test does not change goes through to the system below.
//
// It also keeps the locks of this process itself as the system does (flock(2): one open file
// holds a lock until it is closed, and another open file of the same file waits for it), so
// that a test of two names of one file means the same under node, whose file system grants
// every lock at once.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "machine/file_system.h"

namespace molvek::testing {

class TestFileSystem : public FileSystem {
 public:
  explicit TestFileSystem(FileSystem& system = SystemFiles()) : system_(system) {}

  // The calls a fault may hit, one for each call of FileSystem.
  enum class Call {
    kStat,
    kLinkStat,
    kLinkTarget,
    kCanonical,
    kAccess,
    kListFolder,
    kMakeFolders,
    kLink,
    kRename,
    kRemove,
    kOpen,
    kMakeUnique,
    kClose,
    kRead,
    kWrite,
    kReadAt,
    kWriteAt,
    kFileStat,
    kFlush,
    kLock,
    kSetMode,
    kSetOwner,
  };

  // The `nth` call of `call` from now on (1: the next) fails with `error` and changes
  // nothing; kFromThenOn: that call and every one after it. With `path`, only the calls on
  // that path count, or on a descriptor opened by it.
  enum class Times { kOnce, kFromThenOn };
  void Fail(Call call, int error, const FilePath& path = {}, int nth = 1,
            Times times = Times::kOnce);
  // Writes find room for `bytes` more bytes in all: the write that reaches the end of the
  // room writes what fits, and every write after it fails as on a full disk (ENOSPC).
  void RoomFor(int64_t bytes) { room_ = bytes; }
  // Another run of the game holds the lock of the file or folder at `path`, whatever name
  // this process reaches it by, until it lets go.
  void HoldLock(const FilePath& path);
  void LetGo(const FilePath& path);
  // Whether this process holds the lock of the file or folder at `path`.
  bool Locked(const FilePath& path);
  // The user may not write at `path` (access(2) says so, whatever the permission bits).
  void DenyWriting(const FilePath& path) { unwritable_.insert(path); }
  // The environment's variable `name` as the program sees it: `value`, or unset.
  void SetEnvironment(const std::string& name, std::optional<std::string> value) {
    environment_[name] = std::move(value);
  }
  // The process stops just before its `step`-th step that changes the disk from now on (a
  // file made, emptied, written, flushed, given a mode or an owner, linked, renamed or
  // removed, a folder made), as a kill would stop it there: from that step on nothing
  // reaches the disk any more, each such call failing (EIO) and changing nothing, whatever
  // the program then goes on to do.
  void KillAtStep(int step) {
    kill_at_ = step;
    steps_ = 0;
  }
  bool killed() const { return killed_; }

  // --- FileSystem.
  int Stat(const FilePath& path, struct stat& info) override;
  int LinkStat(const FilePath& path, struct stat& info) override;
  FilePath LinkTarget(const FilePath& path) override;
  FilePath Canonical(const FilePath& path, std::error_code& error) override;
  int Access(const FilePath& path, int mode) override;
  bool ListFolder(const FilePath& folder, std::vector<std::string>& names) override;
  std::error_code MakeFolders(const FilePath& folder) override;
  int Link(const FilePath& existing, const FilePath& name) override;
  int Rename(const FilePath& from, const FilePath& to) override;
  int Remove(const FilePath& path) override;
  int Open(const FilePath& path, int flags, mode_t mode) override;
  int MakeUnique(std::string& pattern) override;
  int Close(int fd) override;
  ssize_t Read(int fd, void* bytes, size_t count) override;
  ssize_t Write(int fd, const void* bytes, size_t count) override;
  ssize_t ReadAt(int fd, void* bytes, size_t count, int64_t offset) override;
  ssize_t WriteAt(int fd, const void* bytes, size_t count, int64_t offset) override;
  int FileStat(int fd, struct stat& info) override;
  int Flush(int fd) override;
  int Lock(int fd, int operation) override;
  int SetMode(int fd, mode_t mode) override;
  int SetOwner(int fd, uid_t owner, gid_t group) override;
  mode_t CreationMask() override { return system_.CreationMask(); }
  uid_t User() override { return system_.User(); }
  std::optional<std::string> Environment(const char* name) override;
  std::optional<FilePath> HomeFolder() override { return system_.HomeFolder(); }

 private:
  using Identity = std::pair<dev_t, ino_t>;
  struct Fault {
    Call call;
    int error;
    FilePath path;
    int calls_left;
    Times times;
  };

  // The error a fault gives this call on `path`, or 0 when it goes through.
  int FaultFor(Call call, const FilePath& path);
  int FaultFor(Call call, int fd);
  // The call on `on` (a path or a descriptor) made on the system below (`made`), unless a
  // fault fails it: `failed` then, with errno set.
  template <typename On, typename Made>
  std::invoke_result_t<Made> Through(Call call, const On& on, std::invoke_result_t<Made> failed,
                                     Made made) {
    if (const int error = FaultFor(call, on)) {
      errno = error;
      return failed;
    }
    return made();
  }
  // Counts a step that changes the disk; false once the process is stopped.
  bool Step();
  // How much of a write of `count` bytes fits in the room left (all of it without a limit);
  // -1 with errno set when none does.
  ssize_t Fits(size_t count);
  void UseRoom(ssize_t written);
  std::optional<Identity> IdentityOf(int fd);
  // A descriptor made by Open or MakeUnique, and the path it was made by.
  int Opened(int fd, const FilePath& path);

  FileSystem& system_;
  std::map<int, FilePath> opened_;
  std::vector<Fault> faults_;
  std::optional<int64_t> room_;
  std::set<Identity> held_by_another_;
  // The locks this process holds: for each file, the descriptors holding it and how
  // (LOCK_SH or LOCK_EX).
  std::map<Identity, std::map<int, int>> locks_;
  std::set<FilePath> unwritable_;
  std::map<std::string, std::optional<std::string>> environment_;
  int kill_at_ = 0;
  int steps_ = 0;
  bool killed_ = false;
};

// Whether the system the tests run on can do what a test needs: hard links, named pipes
// and devices (the browser's file system under node has none of them).
enum class SystemFeature { kHardLinks, kNamedPipes, kDevices };
bool SystemHas(SystemFeature feature);

}  // namespace molvek::testing
