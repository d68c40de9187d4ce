/*
 * Passes file calls on to the real system while letting a test make them fail, run out of disk
 * room, stop at a chosen step or meet a lock held elsewhere. A write passes Step, then the queued
 * faults, then the remaining room, before system_ acts. Opened ties descriptors to paths, so a
 * fault set for a path also reaches calls that get only a descriptor. Locks are kept per device
 * and inode, whatever name a file was opened by. SystemHas stands apart and tells tests what the
 * machine supports.
 */
#include "support/test_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "support/headless_fixture.h"

namespace molvek::testing {

// Faults stay in the order they were added, and FaultFor takes the first that is due. An empty
// path matches a call on any file.
void TestFileSystem::Fail(Call call, int error, const FilePath& path, int nth, Times times) {
  faults_.push_back({call, error, path, nth, times});
}

// A descriptor that opened_ does not know gets an empty path, so only faults set without a path
// can hit it.
int TestFileSystem::FaultFor(Call call, int fd) {
  const auto opened = opened_.find(fd);
  return FaultFor(call, opened == opened_.end() ? FilePath() : opened->second);
}

int TestFileSystem::FaultFor(Call call, const FilePath& path) {
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->call != call || (!it->path.empty() && it->path != path)) continue;
    // With 3 calls left, two matching calls pass and the third fails. The search goes on after
    // counting down, so one call can count for several faults, but those behind a fault that fires
    // do not see the call.
    if (it->calls_left > 1) {
      --it->calls_left;
      continue;
    }
    const int error = it->error;
    // The error was copied first because erasing ends the iterator. A fault that is kept stays at
    // its last count and fails each later match it is reached for.
    if (it->times == Times::kOnce) faults_.erase(it);
    return error;
  }
  return 0;
}

// With kill_at_ at 3, two steps succeed, and the third and all later ones fail with EIO without
// being carried out. At 0 the kill is off.
bool TestFileSystem::Step() {
  if (!killed_ && kill_at_ > 0 && ++steps_ == kill_at_) killed_ = true;
  if (killed_) errno = EIO;
  return !killed_;
}

// With 10 bytes of room, a write of 25 is cut to 10 and the next one fails with ENOSPC. Without
// room_ there is no limit.
ssize_t TestFileSystem::Fits(size_t count) {
  if (!room_) return static_cast<ssize_t>(count);
  if (*room_ <= 0) {
    errno = ENOSPC;
    return -1;
  }
  return static_cast<ssize_t>(std::min<int64_t>(*room_, static_cast<int64_t>(count)));
}

// Charges what the system really wrote, so a failed write costs nothing. Overwriting old bytes
// costs room too.
void TestFileSystem::UseRoom(ssize_t written) {
  if (room_ && written > 0) *room_ -= written;
}

int TestFileSystem::Opened(int fd, const FilePath& path) {
  if (fd >= 0) opened_[fd] = path;
  return fd;
}

// Asks system_ directly, so looking up an identity uses up no fault and no step.
std::optional<TestFileSystem::Identity> TestFileSystem::IdentityOf(int fd) {
  struct stat info {};
  if (system_.FileStat(fd, info) != 0) return std::nullopt;
  return Identity{info.st_dev, info.st_ino};
}

// The file must exist already. No real lock is taken: the inode is only marked, and Lock then
// refuses even shared requests for it. The mark follows the file through a rename.
void TestFileSystem::HoldLock(const FilePath& path) {
  struct stat info {};
  ASSERT_EQ(system_.Stat(path, info), 0) << path;
  held_by_another_.insert({info.st_dev, info.st_ino});
}

void TestFileSystem::LetGo(const FilePath& path) {
  struct stat info {};
  ASSERT_EQ(system_.Stat(path, info), 0) << path;
  held_by_another_.erase({info.st_dev, info.st_ino});
}

bool TestFileSystem::Locked(const FilePath& path) {
  struct stat info {};
  if (system_.Stat(path, info) != 0) return false;
  const auto held = locks_.find({info.st_dev, info.st_ino});
  // Unlocking leaves an empty holder map behind, so finding the entry is not enough. Marks made by
  // HoldLock do not count here.
  return held != locks_.end() && !held->second.empty();
}

int TestFileSystem::Stat(const FilePath& path, struct stat& info) {
  return Through(Call::kStat, path, -1, [&] { return system_.Stat(path, info); });
}

int TestFileSystem::LinkStat(const FilePath& path, struct stat& info) {
  return Through(Call::kLinkStat, path, -1, [&] { return system_.LinkStat(path, info); });
}

FilePath TestFileSystem::LinkTarget(const FilePath& path) {
  return Through(Call::kLinkTarget, path, FilePath(), [&] { return system_.LinkTarget(path); });
}

FilePath TestFileSystem::Canonical(const FilePath& path, std::error_code& error) {
  if (const int fault = FaultFor(Call::kCanonical, path)) {
    error = std::error_code(fault, std::generic_category());
    return {};
  }
  return system_.Canonical(path, error);
}

int TestFileSystem::Access(const FilePath& path, int mode) {
  // Refused before the faults are looked at, so this refusal uses up none of their counts.
  if ((mode & W_OK) != 0 && unwritable_.count(path) != 0) {
    errno = EACCES;
    return -1;
  }
  return Through(Call::kAccess, path, -1, [&] { return system_.Access(path, mode); });
}

bool TestFileSystem::ListFolder(const FilePath& folder, std::vector<std::string>& names) {
  return Through(Call::kListFolder, folder, false,
                 [&] { return system_.ListFolder(folder, names); });
}

std::error_code TestFileSystem::MakeFolders(const FilePath& folder) {
  if (!Step()) return std::error_code(EIO, std::generic_category());
  if (const int fault = FaultFor(Call::kMakeFolders, folder)) {
    return std::error_code(fault, std::generic_category());
  }
  return system_.MakeFolders(folder);
}

int TestFileSystem::Link(const FilePath& existing, const FilePath& name) {
  if (!Step()) return -1;
  // Faults match the existing name, not the new one; Rename likewise matches its source.
  return Through(Call::kLink, existing, -1, [&] { return system_.Link(existing, name); });
}

int TestFileSystem::Rename(const FilePath& from, const FilePath& to) {
  if (!Step()) return -1;
  return Through(Call::kRename, from, -1, [&] { return system_.Rename(from, to); });
}

int TestFileSystem::Remove(const FilePath& path) {
  if (!Step()) return -1;
  return Through(Call::kRemove, path, -1, [&] { return system_.Remove(path); });
}

int TestFileSystem::Open(const FilePath& path, int flags, mode_t mode) {
  // Making a file or emptying one changes the disk; opening one does not.
  if ((flags & (O_CREAT | O_TRUNC)) != 0 && !Step()) return -1;
  return Opened(Through(Call::kOpen, path, -1, [&] { return system_.Open(path, flags, mode); }),
                path);
}

int TestFileSystem::MakeUnique(std::string& pattern) {
  if (!Step()) return -1;
  // The fault is matched against the pattern as passed in, while opened_ records what the call
  // left in it.
  const int fd = Through(Call::kMakeUnique, FilePath(pattern), -1,
                         [&] { return system_.MakeUnique(pattern); });
  return Opened(fd, pattern);
}

int TestFileSystem::Close(int fd) {
  // The descriptor's locks go with it, as the system gives them back.
  for (auto& [identity, holders] : locks_) holders.erase(fd);
  // Looked up before opened_ forgets the descriptor, since a fault for a path needs that entry.
  const int error = FaultFor(Call::kClose, fd);
  opened_.erase(fd);
  const int closed = system_.Close(fd);  // a close that fails still gives the descriptor back
  if (error == 0) return closed;
  // Set last, because the real close may have changed errno.
  errno = error;
  return -1;
}

ssize_t TestFileSystem::Read(int fd, void* bytes, size_t count) {
  return Through(Call::kRead, fd, -1, [&] { return system_.Read(fd, bytes, count); });
}

ssize_t TestFileSystem::Write(int fd, const void* bytes, size_t count) {
  if (!Step()) return -1;
  if (const int error = FaultFor(Call::kWrite, fd)) {
    errno = error;
    return -1;
  }
  // The write may come back short, as on a disk that is filling up; WriteAt draws on the same
  // room.
  const ssize_t fits = Fits(count);
  if (fits < 0) return -1;
  const ssize_t written = system_.Write(fd, bytes, static_cast<size_t>(fits));
  UseRoom(written);
  return written;
}

ssize_t TestFileSystem::ReadAt(int fd, void* bytes, size_t count, int64_t offset) {
  return Through(Call::kReadAt, fd, -1, [&] { return system_.ReadAt(fd, bytes, count, offset); });
}

ssize_t TestFileSystem::WriteAt(int fd, const void* bytes, size_t count, int64_t offset) {
  if (!Step()) return -1;
  if (const int error = FaultFor(Call::kWriteAt, fd)) {
    errno = error;
    return -1;
  }
  const ssize_t fits = Fits(count);
  if (fits < 0) return -1;
  const ssize_t written = system_.WriteAt(fd, bytes, static_cast<size_t>(fits), offset);
  UseRoom(written);
  return written;
}

int TestFileSystem::FileStat(int fd, struct stat& info) {
  return Through(Call::kFileStat, fd, -1, [&] { return system_.FileStat(fd, info); });
}

int TestFileSystem::Flush(int fd) {
  if (!Step()) return -1;
  return Through(Call::kFlush, fd, -1, [&] { return system_.Flush(fd); });
}

int TestFileSystem::Lock(int fd, int operation) {
  if (const int error = FaultFor(Call::kLock, fd)) {
    errno = error;
    return -1;
  }
  const std::optional<Identity> identity = IdentityOf(fd);
  if (!identity) return system_.Lock(fd, operation);
  std::map<int, int>& holders = locks_[*identity];
  if ((operation & LOCK_UN) != 0) {
    holders.erase(fd);
    return system_.Lock(fd, operation);
  }
  const int kind = operation & (LOCK_SH | LOCK_EX);
  bool busy = held_by_another_.count(*identity) != 0;
  // Shared locks go together; an exclusive one on either side conflicts. The descriptor's own lock
  // is skipped so that it can change kind: if 5 and 6 both hold shared locks, 5 gets an exclusive
  // one only after 6 lets go.
  for (const auto& [holder, held] : holders) {
    if (holder != fd && (kind == LOCK_EX || held == LOCK_EX)) busy = true;
  }
  if (busy) {
    // The program never waits inside the call: it asks again after a pause of its own.
    EXPECT_NE(operation & LOCK_NB, 0) << "a lock that would wait for ever";
    errno = EWOULDBLOCK;
    return -1;
  }
  // The real lock is taken as well, so other processes see it, and the holder is recorded only
  // once that succeeded.
  if (system_.Lock(fd, operation) != 0) return -1;
  holders[fd] = kind;
  return 0;
}

int TestFileSystem::SetMode(int fd, mode_t mode) {
  if (!Step()) return -1;
  return Through(Call::kSetMode, fd, -1, [&] { return system_.SetMode(fd, mode); });
}

int TestFileSystem::SetOwner(int fd, uid_t owner, gid_t group) {
  if (!Step()) return -1;
  return Through(Call::kSetOwner, fd, -1, [&] { return system_.SetOwner(fd, owner, group); });
}

std::optional<std::string> TestFileSystem::Environment(const char* name) {
  // A value set by the test hides the system's own.
  if (const auto set = environment_.find(name); set != environment_.end()) return set->second;
  return system_.Environment(name);
}

namespace {

bool Probe(SystemFeature feature) {
  namespace fs = std::filesystem;
  const TempDir dir;
  std::error_code error;
  switch (feature) {
    case SystemFeature::kHardLinks:
      // The temporary stream closes at the end of this statement, so the file exists before it is
      // linked.
      std::ofstream(dir.path() / "file") << "x";
      fs::create_hard_link(dir.path() / "file", dir.path() / "link", error);
      // The count of 2 confirms that both names share one file, beyond the call reporting success.
      return !error && fs::hard_link_count(dir.path() / "file", error) == 2;
    case SystemFeature::kNamedPipes: {
      struct stat info {};
      const FilePath pipe = dir.path() / "pipe";
      return ::mkfifo(pipe.c_str(), 0666) == 0 && ::lstat(pipe.c_str(), &info) == 0 &&
             S_ISFIFO(info.st_mode);
    }
    case SystemFeature::kDevices: {
      struct stat info {};
      return ::stat("/dev/zero", &info) == 0 && S_ISCHR(info.st_mode);
    }
  }
  return false;
}

}  // namespace

// Each feature is probed once and the answer kept for the rest of the process, failures included.
bool SystemHas(SystemFeature feature) {
  static std::map<SystemFeature, bool> known;
  const auto found = known.find(feature);
  if (found != known.end()) return found->second;
  return known[feature] = Probe(feature);
}

}  // namespace molvek::testing
