// Files of fixed-size records, opened the way the old run time opened them: every failure
// ends the program through the run-time error exit (RunError), with 100 for a read that
// finds fewer bytes than the record, 101 for a short write (the disk is full), and the
// system's error number otherwise. Nothing is retried.
//
// Unlike the old single-tasking system, other programs share the folder: a file is never
// opened in a way that could block or change something that is not a plain file, a new
// file appears whole or not at all, and a lock keeps two runs from writing at once. Every
// error carries one plain line naming the file and what is wrong with it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <utility>

#include "machine/file_system.h"

namespace molvek {

class Machine;

enum class LockKind { kShared, kExclusive };

// How long a lock is waited for before the run gives up (a save holds it for milliseconds).
inline constexpr int kLockWait_ms = 10000;

// How a wait for a lock lets time pass: `ms` milliseconds at a time. False when a signal
// asked the program to end meanwhile (SIGTERM, SIGHUP): the wait is given up. A break
// (Ctrl-C, SIGINT) ends the program by BreakEnd, as in every wait.
using PauseFor = std::function<bool(int ms)>;
// Through the machine's wait for something outside the program (Machine::WaitOutside), so
// that the clock ticks, the window and the page stay alive and signals are taken meanwhile,
// also after the display was closed.
PauseFor PauseThrough(Machine& machine);

class DosFile {
 public:
  // Opens the existing plain file at `path` of `files` for reading and writing. A folder
  // (error 21), a named pipe, a device or a socket (error 22) and a file without write
  // permission bits (error 13, whoever runs the program) are refused before anything could
  // block or change; a missing file is error 2. `place` names the routine in a run-time
  // error message.
  DosFile(FileSystem& files, const std::filesystem::path& path, std::string place);
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  ~DosFile();

  // Waits at most kLockWait_ms for the file's lock (flock), pausing by `pause`, then ends the
  // run with error 11; a wait that a break or a signal ends ends the run by LockWaitEnded.
  // On a file system that keeps no locks the file stays unlocked. Taking the other kind
  // changes the lock held (given back while it is waited for); closing gives it back.
  void Lock(LockKind kind, const PauseFor& pause);
  // Gives the lock back.
  void Unlock();
  // Which file this is, whatever name reached it: the device and the file's number there,
  // the same for every name of one file (links).
  std::pair<dev_t, ino_t> Identity();
  void Read(std::span<uint8_t> record);
  // The bytes at `offset`, all of them, or error 100 when the file ends first.
  void ReadAt(int64_t offset, std::span<uint8_t> bytes);
  // `bytes` at `offset` in one write: a process killed meanwhile has written all of them or
  // none (a write within one page of the file is not cut by a kill).
  void WriteAt(int64_t offset, std::span<const uint8_t> bytes);
  int64_t Size();
  // The permission bits.
  mode_t Mode();
  // What was written reaches the disk.
  void Flush();
  void Close();

  const std::filesystem::path& path() const { return path_; }
  // The file system the file lies on.
  FileSystem& files() const { return files_; }

 private:
  friend void LockTogether(LockKind kind, std::span<DosFile* const> files, const PauseFor& pause);

  void Refuse(mode_t mode);
  [[noreturn]] void Fail(int code, const std::string& what);
  [[noreturn]] void FailWithErrno(const char* what);

  FileSystem& files_;
  int fd_ = -1;
  std::filesystem::path path_;
  std::string place_;
};

// Creates `path` holding `bytes`, whole or not at all: the bytes go to a new file beside it,
// reach the disk, and only then take the name, so a failure (101 when the disk is full) or a
// kill leaves no file under that name. All this under the folder's lock (FolderLock), which
// also clears what an earlier run stopped half-way left beside it. Returns false, changing
// nothing, when a file of that name appeared in the meantime: an existing file is never
// replaced. The new file's permissions are those an ordinary create gives it.
bool CreateWholeFile(FileSystem& files, const std::filesystem::path& path,
                     std::span<const uint8_t> bytes, const std::string& place,
                     const PauseFor& pause);

// Takes the locks of several open files together, in the order of their identities, so
// that two runs that lock the same files (under any of their names) can never each hold one
// and wait for the other; a file that is another's second name is locked once. Waits at most
// kLockWait_ms for all of them; fails as DosFile::Lock does, having taken none. Null entries
// are skipped.
void LockTogether(LockKind kind, std::span<DosFile* const> files, const PauseFor& pause);

enum class LockOutcome {
  kLocked,
  kUnsupported,
  kBusy,    // still held by another after kLockWait_ms
  kEnded,   // a signal asked the program to end while it waited
  kBroken,  // a break (Ctrl-C, SIGINT) came while it waited
};
// Ends the run by LockWaitEnded when `outcome` says a break or a signal ended the wait for
// `path`'s lock; returns otherwise.
void EndIfWaitEnded(LockOutcome outcome, const std::filesystem::path& path);

// The exclusive lock of a folder, held while the object lives. Whoever makes a new file
// beside one of the game's files (`.NAME.XXXXXX`) holds it until that file has taken its
// name or is gone, so what such names are left under the lock were left by a run that was
// stopped half-way. A folder that cannot be opened, or a file system without locks, leaves
// the folder unlocked (outcome kUnsupported); a wait ended by a break or a signal leaves it
// unlocked too (kBroken, kEnded: see EndIfWaitEnded).
class FolderLock {
 public:
  FolderLock(FileSystem& files, const std::filesystem::path& folder, const PauseFor& pause);
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  LockOutcome outcome() const { return outcome_; }

 private:
  FileDescriptor folder_;
  LockOutcome outcome_ = LockOutcome::kUnsupported;
};

// The name a new file gets beside `path` while it is written: `.NAME.XXXXXX` in its folder,
// the X's made unique by mkstemp.
std::string TemporaryNameBeside(const std::filesystem::path& path);
// Whether a folder holds files that a run stopped half-way left beside `path`.
bool TemporariesLeftBeside(FileSystem& files, const std::filesystem::path& path);
// Removes them: call only under the folder's lock (FolderLock, held).
void RemoveTemporariesBeside(FileSystem& files, const std::filesystem::path& path);

// A path as one plain line of text shows it: control characters become '?'.
std::string PrintablePath(const std::filesystem::path& path);
// The text for a run-time error number: the run time's own for 100 and 101, else the
// system's.
std::string ErrorText(int code);

}  // namespace molvek
