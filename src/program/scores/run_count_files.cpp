/*
 * Keeps the run count in a file that is read whole, raised, and swapped for a new one under a lock
 * on its folder. CountInStateFile runs that sequence for the per-user file, with ReadWholeFile and
 * ReplaceFile doing the transfers and reporting failures through FailToKeepCount as a RunError.
 * StateFileProblem instead tries a place out, making its folder but writing no count, and returns
 * a line of text.
 */
#include "program/scores/run_count_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "machine/program_end.h"
#include "program/scores/run_counter.h"

namespace molvek {

namespace {

constexpr const char* kPlace = "UpdateRunCounter";

// What a person can do about a state folder that cannot hold the count.
std::string StateFileAdvice(FileSystem& files, const FilePath& file) {
  const std::optional<std::string> xdg = files.Environment("XDG_STATE_HOME");
  // The variable is blamed only if it is absolute and really leads to this file; a state file
  // chosen another way would not move when it changes.
  const bool from_xdg =
      xdg && !xdg->empty() && (*xdg)[0] == '/' && file == DefaultRunCounterStateFile(files);
  if (from_xdg) return "Set XDG_STATE_HOME to a folder you may write, or unset it";
  return "Make " + PrintablePath(file.parent_path()) + " a folder you may write";
}

// The first folder on the way to `folder` that is there but is not a folder.
std::optional<FilePath> FileInTheWay(FileSystem& files, const FilePath& folder) {
  // Climbs from the deepest folder until something exists, and that decides: if /a/b is a plain
  // file, asking for /a/b/c returns /a/b.
  for (FilePath at = folder; !at.empty(); at = at.parent_path()) {
    struct stat info {};
    if (files.Stat(at, info) == 0) {
      return S_ISDIR(info.st_mode) ? std::nullopt : std::optional(at);
    }
    // The root is its own parent, so the climb must stop here or it would never end.
    if (at == at.parent_path()) break;
  }
  return std::nullopt;
}

}  // namespace

void FailToKeepCount(int code, const FilePath& path) {
  throw RunError(
      code, kPlace,
      "the run count cannot be kept in " + PrintablePath(path) + ": " + ErrorText(code) + ".");
}

FileContents ReadWholeFile(FileSystem& files, const FilePath& path) {
  FileDescriptor file(files, files.Open(path, O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) FailToKeepCount(errno, path);
  FileContents contents;
  if (files.FileStat(file.get(), contents.info) != 0) FailToKeepCount(errno, path);
  // The size comes from the open descriptor, not the path, so it belongs to the same file as the
  // bytes even if another is renamed into its place.
  contents.bytes.resize(static_cast<size_t>(contents.info.st_size));
  size_t done = 0;
  while (done < contents.bytes.size()) {
    const ssize_t n =
        files.Read(file.get(), contents.bytes.data() + done, contents.bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FailToKeepCount(errno, path);
    // End of file before the expected size means the file shrank after it was measured; a partial
    // record is not accepted.
    if (n == 0) FailToKeepCount(kShortRead, path);
    done += static_cast<size_t>(n);
  }
  if (!file.Close()) FailToKeepCount(errno, path);
  return contents;
}

void ReplaceFile(FileSystem& files, const FilePath& target, std::span<const uint8_t> bytes,
                 const struct stat* like, bool folder_locked) {
  // A bare file name has no parent path, and the folder flush below needs something to open.
  const FilePath folder = target.has_parent_path() ? target.parent_path() : FilePath(".");
  // Without the lock, a temporary found here could belong to another run that is still writing it.
  if (folder_locked) RemoveTemporariesBeside(files, target);
  std::string name = TemporaryNameBeside(target);
  FileDescriptor file(files, files.MakeUnique(name));
  if (file.get() < 0) FailToKeepCount(errno, target);
  try {
    if (like != nullptr) {
      // The owner can only be kept by a user allowed to give files away; the permission
      // bits always are (set after the owner, which may clear them).
      [[maybe_unused]] const int ignored = files.SetOwner(file.get(), like->st_uid, like->st_gid);
      // The mask drops the file type and keeps the permission and set-id bits: 0100644 becomes
      // 0644.
      if (files.SetMode(file.get(), like->st_mode & 07777) != 0) FailToKeepCount(errno, target);
    }
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = files.Write(file.get(), bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      // A full disk is reported with the same code as a write that takes no bytes.
      if (n < 0) FailToKeepCount(errno == ENOSPC ? kShortWrite : errno, target);
      if (n == 0) FailToKeepCount(kShortWrite, target);
      done += static_cast<size_t>(n);
    }
    // The contents must be on disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    if (files.Flush(file.get()) != 0) FailToKeepCount(errno, target);
    if (!file.Close()) FailToKeepCount(errno, target);
    if (files.Rename(name, target) != 0) FailToKeepCount(errno, target);
  } catch (...) {
    // Reached from any failure up to and including the rename, so the target is still the old file
    // and only the temporary goes.
    files.Remove(name);
    throw;
  }
  // The rename itself reaches the disk with the folder; a folder that cannot be flushed
  // still holds the one file or the other.
  const FileDescriptor dir(files, files.Open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) files.Flush(dir.get());
}

CountLock::CountLock(FileSystem& files, const FilePath& folder, const PauseFor& pause)
    : lock_(files, folder, pause) {
  EndIfWaitEnded(lock_.outcome(), folder);
  // A lock still busy fails the count, while a folder that cannot be locked gets through with
  // held() false.
  if (lock_.outcome() == LockOutcome::kBusy) FailToKeepCount(EWOULDBLOCK, folder);
}

FilePath StateFileOf(FileSystem& files, const RunCounterState& state) {
  return state.state_file.empty() ? DefaultRunCounterStateFile(files) : state.state_file;
}

void CountInStateFile(FileSystem& files, RunCounterState& state, const PauseFor& pause) {
  const FilePath file = StateFileOf(files, state);
  struct stat info {};
  // The folder has to exist before it can be locked.
  if (const std::error_code error = files.MakeFolders(file.parent_path())) {
    FailToKeepCount(error.value(), file.parent_path());
  }
  // Taken before the read: two runs that both read 7 would otherwise both write 8.
  const CountLock lock(files, file.parent_path(), pause);
  const bool exists = files.Stat(file, info) == 0;
  // Only a file that does not exist may start afresh; any other error could hide a count that the
  // replacement would overwrite.
  if (!exists && errno != ENOENT) FailToKeepCount(errno, file);
  if (exists) {
    const FileContents contents = ReadWholeFile(files, file);
    if (contents.bytes.size() < kRunRecordBytes) FailToKeepCount(kShortRead, file);
    const RunRecord stored = RunRecord::FromBytes(
        std::span<const uint8_t, kRunRecordBytes>(contents.bytes.data(), kRunRecordBytes));
    // A record with another tag does not supply the count: the one already in the state is raised
    // and replaces that file.
    if (stored.RunTag == state.record.RunTag) state.record.RunCounter = stored.RunCounter;
  }
  AddOneRun(state.record);
  ReplaceFile(files, file, state.record.Bytes(), exists ? &info : nullptr, lock.held());
}

std::string UnkeptLine(FileSystem& files, const FilePath& file, const std::string& what,
                       std::string advice) {
  if (advice.empty()) advice = StateFileAdvice(files, file);
  return "the run count cannot be kept in " + PrintablePath(file) + ": " + what + ". " + advice +
         "; this run was not counted.";
}

std::optional<std::string> StateFileProblem(FileSystem& files, const FilePath& file) {
  const FilePath folder = file.parent_path();
  // Looked for before the folders are made, so that the line can name the very file that blocks
  // the path.
  if (const std::optional<FilePath> in_the_way = FileInTheWay(files, folder)) {
    return UnkeptLine(files, file, PrintablePath(*in_the_way) + " is a file, not a folder");
  }
  if (const std::error_code error = files.MakeFolders(folder)) {
    return UnkeptLine(files, file, PrintablePath(folder) + " cannot be made: " + error.message());
  }
  struct stat info {};
  // A file that does not exist yet is no problem, since the first count creates it.
  if (files.Stat(file, info) == 0 && !S_ISREG(info.st_mode)) {
    return UnkeptLine(files, file, "it is not a file");
  }
  // The folder's rights are what matter, because the count is replaced by creating and renaming a
  // file in it, not by writing into the old one.
  if (files.Access(folder, W_OK | X_OK) != 0) {
    return UnkeptLine(files, file, PrintablePath(folder) + " may not be written");
  }
  return std::nullopt;
}

// An absolute XDG_STATE_HOME comes first, then HOME, then the home folder the system reports. With
// HOME at /h and no XDG_STATE_HOME the result is /h/.local/state/molvek/run-counter; with no home
// at all it throws.
FilePath DefaultRunCounterStateFile(FileSystem& files) {
  FilePath state_home;
  if (const std::optional<std::string> xdg = files.Environment("XDG_STATE_HOME");
      xdg && !xdg->empty() && (*xdg)[0] == '/') {
    state_home = *xdg;
  } else {
    FilePath home;
    if (const std::optional<std::string> env_home = files.Environment("HOME");
        env_home && !env_home->empty()) {
      home = *env_home;
    } else if (const std::optional<FilePath> user_home = files.HomeFolder()) {
      home = *user_home;
    } else {
      FailToKeepCount(ENOENT, "~");
    }
    state_home = home / ".local" / "state";
  }
  return state_home / "molvek" / "run-counter";
}

}  // namespace molvek
