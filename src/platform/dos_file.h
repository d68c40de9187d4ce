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
#include <span>
#include <string>

namespace molvek {

enum class LockKind { kShared, kExclusive };

// How long a lock is waited for before the run gives up (a save holds it for milliseconds).
inline constexpr int kLockWait_ms = 10000;

class DosFile {
 public:
  // Opens the existing plain file at `path` for reading and writing. A folder (error 21), a
  // named pipe, a device or a socket (error 22) and a file without write permission bits
  // (error 13, whoever runs the program) are refused before anything could block or change;
  // a missing file is error 2. `place` names the routine in a run-time error message.
  DosFile(const std::filesystem::path& path, std::string place);
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  ~DosFile();

  // Waits at most kLockWait_ms for the file's lock (flock), then ends the run with error 11.
  // On a file system that keeps no locks the file stays unlocked. Closing gives it back.
  void Lock(LockKind kind);
  void Read(std::span<uint8_t> record);
  void Write(std::span<const uint8_t> record);
  void Seek(int64_t offset);
  int64_t Size();
  // What was written reaches the disk.
  void Flush();
  void Close();

  const std::filesystem::path& path() const { return path_; }

 private:
  void Refuse(mode_t mode);
  [[noreturn]] void Fail(int code, const std::string& what);
  [[noreturn]] void FailWithErrno(const char* what);

  int fd_ = -1;
  std::filesystem::path path_;
  std::string place_;
};

// Creates `path` holding `bytes`, whole or not at all: the bytes go to a new file beside it,
// reach the disk, and only then take the name, so a failure (101 when the disk is full)
// leaves no file behind. Returns false, changing nothing, when a file of that name appeared
// in the meantime: an existing file is never replaced. The new file's permissions are those
// an ordinary create gives it.
bool CreateWholeFile(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                     const std::string& place);

enum class LockOutcome { kLocked, kUnsupported, kBusy };
// Takes the lock (flock) of the open file or folder `fd`, waiting at most kLockWait_ms.
LockOutcome LockDescriptor(int fd, LockKind kind);

// A path as one plain line of text shows it: control characters become '?'.
std::string PrintablePath(const std::filesystem::path& path);
// The text for a run-time error number: the run time's own for 100 and 101, else the
// system's.
std::string ErrorText(int code);

}  // namespace molvek
