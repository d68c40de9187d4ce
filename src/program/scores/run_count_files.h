// The files the run count is kept in: the program file or the per-user state file, each read
// whole and replaced all at once, under the lock of its folder.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "machine/dos_file.h"
#include "machine/file_system.h"

namespace molvek {

struct RunCounterState;

// The run-time error exit of the count's update, with a line naming the file the count
// could not be kept in.
[[noreturn]] void FailToKeepCount(int code, const FilePath& path);

struct FileContents {
  std::vector<uint8_t> bytes;
  struct stat info {};
};

// The whole file in one read.
FileContents ReadWholeFile(FileSystem& files, const FilePath& path);

// Puts `bytes` in the place of `target` all at once: a new file beside it, flushed to disk,
// renamed over the old one. Until the rename the old file stands untouched; a failure
// removes the new one and ends the run with the system's error. The new file takes the
// owner and permission bits of `like`; without it, it is the user's alone. Under the
// folder's lock, what an earlier run stopped half-way left beside it is cleared first.
void ReplaceFile(FileSystem& files, const FilePath& target, std::span<const uint8_t> bytes,
                 const struct stat* like, bool folder_locked);

// Holds the lock of the folder where the count is kept while the count is read and written
// back, so that two runs that end together count two. A folder that cannot be locked (no
// right to read it, or a file system without locks) leaves the count unguarded, as it was.
class CountLock {
 public:
  CountLock(FileSystem& files, const FilePath& folder, const PauseFor& pause);
  bool held() const { return lock_.outcome() == LockOutcome::kLocked; }

 private:
  FolderLock lock_;
};

// The state file this run counts in.
FilePath StateFileOf(FileSystem& files, const RunCounterState& state);

// An installed copy's count: taken from the state file when it holds a record, raised, and
// written back there.
void CountInStateFile(FileSystem& files, RunCounterState& state, const PauseFor& pause);

// The line for standard error when the count cannot be kept in the state file `file`: the
// path, what is wrong, what to do (by default, how to give it a folder it may write).
std::string UnkeptLine(FileSystem& files, const FilePath& file, const std::string& what,
                       std::string advice = {});

// Why the state file cannot hold the count, or nothing when it can (its folder made).
std::optional<std::string> StateFileProblem(FileSystem& files, const FilePath& file);

}  // namespace molvek
