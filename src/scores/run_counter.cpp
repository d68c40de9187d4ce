#include "scores/run_counter.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/dos_file.h"
#include "platform/program_end.h"
#include "scores/descriptor.h"
#include "scores/score_run.h"

// The record the program file carries, with the count a newly built program starts from
// (0, so the farewell line counts the earlier runs). It is the only place the tag's bytes
// stand in the program file: it is read through volatile, so the compiler can neither fold
// the bytes into the code nor lay down a second copy, and it is kept in the program by name
// whether or not anything else is.
// NOLINTNEXTLINE(readability-identifier-naming): the link keeps it by this name.
extern "C" [[gnu::used]] const volatile uint8_t molvek_run_record[molvek::kRunRecordBytes] = {
    0x07, 0x7A, 0x61, 0x64, 0x65, 0x64, 0x61, 0x72, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

namespace molvek {

namespace {

namespace fs = std::filesystem;

constexpr const char* kPlace = "UpdateRunCounter";
constexpr int kExponentBias = 129;
constexpr int kFractionBits = 39;
constexpr uint64_t kFractionOne = uint64_t{1} << kFractionBits;

// The run-time error exit, with a line naming the file the count could not be kept in.
[[noreturn]] void Fail(int code, const fs::path& path) {
  throw RunError(
      code, kPlace,
      "the run count cannot be kept in " + PrintablePath(path) + ": " + ErrorText(code) + ".");
}

struct FileContents {
  std::vector<uint8_t> bytes;
  struct stat info {};
};

// The whole file in one read.
FileContents ReadWholeFile(const fs::path& path) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) Fail(errno, path);
  FileContents contents;
  if (::fstat(file.get(), &contents.info) != 0) Fail(errno, path);
  contents.bytes.resize(static_cast<size_t>(contents.info.st_size));
  size_t done = 0;
  while (done < contents.bytes.size()) {
    const ssize_t n =
        ::read(file.get(), contents.bytes.data() + done, contents.bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(errno, path);
    if (n == 0) Fail(kShortRead, path);
    done += static_cast<size_t>(n);
  }
  if (!file.Close()) Fail(errno, path);
  return contents;
}

// Puts `bytes` in the place of `target` all at once: a new file beside it, flushed to disk,
// renamed over the old one. Until the rename the old file stands untouched; a failure
// removes the new one and ends the run with the system's error. The new file takes the
// owner and permission bits of `like`; without it, it is the user's alone. Under the
// folder's lock, what an earlier run stopped half-way left beside it is cleared first.
void ReplaceFile(const fs::path& target, std::span<const uint8_t> bytes, const struct stat* like,
                 bool folder_locked) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  if (folder_locked) RemoveTemporariesBeside(target);
  std::string name = TemporaryNameBeside(target);
  BeforeFileStep("make");
  Descriptor file(::mkostemp(name.data(), O_CLOEXEC));
  if (file.get() < 0) Fail(errno, target);
  try {
    if (like != nullptr) {
      // The owner can only be kept by a user allowed to give files away; the permission
      // bits always are (set after the owner, which may clear them).
      [[maybe_unused]] const int ignored = ::fchown(file.get(), like->st_uid, like->st_gid);
      if (::fchmod(file.get(), like->st_mode & 07777) != 0) Fail(errno, target);
    }
    size_t done = 0;
    while (done < bytes.size()) {
      BeforeFileStep("write");
      const ssize_t n = ::write(file.get(), bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Fail(errno == ENOSPC ? kShortWrite : errno, target);
      if (n == 0) Fail(kShortWrite, target);
      done += static_cast<size_t>(n);
    }
    BeforeFileStep("flush");
    if (::fsync(file.get()) != 0) Fail(errno, target);
    if (!file.Close()) Fail(errno, target);
    BeforeFileStep("rename");
    if (::rename(name.c_str(), target.c_str()) != 0) Fail(errno, target);
  } catch (...) {
    ::unlink(name.c_str());
    throw;
  }
  // The rename itself reaches the disk with the folder; a folder that cannot be flushed
  // still holds the one file or the other.
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

bool AccessAllowsWriting(const fs::path& path) { return ::access(path.c_str(), W_OK) == 0; }

// Whether a rename may replace the file without anyone losing anything: a file of another
// user's would become this user's, and another name of the file would keep the old count.
// Whatever else is wrong with it is for the update to find.
bool PlainlyOurs(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return true;
  return info.st_uid == ::geteuid() && (!S_ISREG(info.st_mode) || info.st_nlink == 1);
}

// Holds the lock of the folder where the count is kept while the count is read and written
// back, so that two runs that end together count two. A folder that cannot be locked (no
// right to read it, or a file system without locks) leaves the count unguarded, as it was.
class CountLock {
 public:
  CountLock(const fs::path& folder, const PauseFor& pause) : lock_(folder, pause) {
    EndIfWaitEnded(lock_.outcome(), folder);
    if (lock_.outcome() == LockOutcome::kBusy) Fail(EWOULDBLOCK, folder);
  }
  bool held() const { return lock_.outcome() == LockOutcome::kLocked; }

 private:
  FolderLock lock_;
};

// The file now under the running program's path. The system names a program whose file was
// replaced after it started (as another run's count update replaces it) by its path with
// " (deleted)" after it; the count goes into the file that has taken its place.
fs::path ProgramFileNow(const fs::path& path) {
  constexpr std::string_view kReplaced = " (deleted)";
  const std::string name = path.string();
  std::error_code error;
  if (name.size() > kReplaced.size() && name.ends_with(kReplaced) && !fs::exists(path, error)) {
    return name.substr(0, name.size() - kReplaced.size());
  }
  return path;
}

// The count stored with the tag at `at`, the one a run that ended meanwhile wrote, in
// place of the one loaded with the program. A record cut short by the file's end keeps the
// loaded count.
void TakeStoredCount(RunRecord& record, std::span<const uint8_t> file, size_t at) {
  if (file.size() - at < kRunRecordBytes) return;
  record.RunCounter = RunRecord::FromBytes(file.subspan(at).first<kRunRecordBytes>()).RunCounter;
}

void AddOneRun(RunRecord& record) {
  record.RunCounter = Real48::FromDouble(record.RunCounter.ToDouble() + 1.0);
}

fs::path StateFile(const RunCounterState& state) {
  return state.state_file.empty() ? DefaultRunCounterStateFile() : state.state_file;
}

// Whether this run counts in the state file rather than in the program file at `program`.
bool CountsInStateFile(const RunCounterState& state, const fs::path& program_file) {
  if (state.place == RunCountPlace::kStateFile) return true;
  const WritableCheck writable = state.writable ? state.writable : AccessAllowsWriting;
  return !writable(program_file) || !writable(program_file.parent_path()) ||
         !PlainlyOurs(program_file);
}

// An installed copy's count: taken from the state file when it holds a record, raised, and
// written back there.
void CountInStateFile(RunCounterState& state, const PauseFor& pause) {
  const fs::path file = StateFile(state);
  struct stat info {};
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  if (error) Fail(error.value(), file.parent_path());
  const CountLock lock(file.parent_path(), pause);
  const bool exists = ::stat(file.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) Fail(errno, file);
  if (exists) {
    const FileContents contents = ReadWholeFile(file);
    if (contents.bytes.size() < kRunRecordBytes) Fail(kShortRead, file);
    const RunRecord stored = RunRecord::FromBytes(
        std::span<const uint8_t, kRunRecordBytes>(contents.bytes.data(), kRunRecordBytes));
    if (stored.RunTag == state.record.RunTag) state.record.RunCounter = stored.RunCounter;
  }
  AddOneRun(state.record);
  ReplaceFile(file, state.record.Bytes(), exists ? &info : nullptr, lock.held());
}

// What a person can do about a state folder that cannot hold the count.
std::string StateFileAdvice(const fs::path& file) {
  const char* xdg = std::getenv("XDG_STATE_HOME");
  const bool from_xdg = xdg != nullptr && xdg[0] == '/' && file == DefaultRunCounterStateFile();
  if (from_xdg) return "Set XDG_STATE_HOME to a folder you may write, or unset it";
  return "Make " + PrintablePath(file.parent_path()) + " a folder you may write";
}

// The first folder on the way to `folder` that is there but is not a folder.
std::optional<fs::path> FileInTheWay(const fs::path& folder) {
  std::error_code error;
  for (fs::path at = folder; !at.empty(); at = at.parent_path()) {
    const fs::file_status status = fs::status(at, error);
    if (fs::exists(status)) return fs::is_directory(status) ? std::nullopt : std::optional(at);
    if (at == at.parent_path()) break;
  }
  return std::nullopt;
}

// The line for standard error when the count cannot be kept in the state file: the path,
// what is wrong, what to do.
std::string UnkeptLine(const fs::path& file, const std::string& what, std::string advice = {}) {
  if (advice.empty()) advice = StateFileAdvice(file);
  return "the run count cannot be kept in " + PrintablePath(file) + ": " + what + ". " + advice +
         "; this run was not counted.";
}

// Why the state file cannot hold the count, or nothing when it can (its folder made).
std::optional<std::string> StateFileProblem(const fs::path& file) {
  const fs::path folder = file.parent_path();
  if (const std::optional<fs::path> in_the_way = FileInTheWay(folder)) {
    return UnkeptLine(file, PrintablePath(*in_the_way) + " is a file, not a folder");
  }
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return UnkeptLine(file, PrintablePath(folder) + " cannot be made: " + error.message());
  struct stat info {};
  if (::stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    return UnkeptLine(file, "it is not a file");
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    return UnkeptLine(file, PrintablePath(folder) + " may not be written");
  }
  return std::nullopt;
}

// The number on the farewell line: no decimals, rounded half away from zero, in 5 columns.
std::string CountText(double count) {
  double rounded = std::round(count);
  if (rounded == 0) rounded = 0;  // no "-0"
  char text[64];
  std::snprintf(text, sizeof text, "%5.0f", rounded);
  return text;
}

}  // namespace

Real48 Real48::FromDouble(double value) {
  Real48 real;
  if (std::isnan(value) || value == 0) return real;
  const bool negative = std::signbit(value);
  int biased = 256;
  uint64_t fraction = 0;
  if (!std::isinf(value)) {
    // |value| = f x 2^exponent with f in [0.5, 1), that is (2f) x 2^(exponent - 1).
    int exponent = 0;
    const double f = std::frexp(std::fabs(value), &exponent);
    biased = exponent - 1 + kExponentBias;
    fraction = static_cast<uint64_t>(std::llround(std::ldexp(2 * f - 1, kFractionBits)));
    if (fraction == kFractionOne) {
      fraction = 0;
      ++biased;
    }
  }
  if (biased < 1) return real;  // too small: 0
  if (biased > 255) {           // too large: the largest there is
    biased = 255;
    fraction = kFractionOne - 1;
  }
  real.bytes[0] = static_cast<uint8_t>(biased);
  for (int i = 0; i < 5; ++i) real.bytes[1 + i] = static_cast<uint8_t>(fraction >> (8 * i));
  real.bytes[5] = static_cast<uint8_t>((real.bytes[5] & 0x7F) | (negative ? 0x80 : 0));
  return real;
}

double Real48::ToDouble() const {
  if (bytes[0] == 0) return 0;
  uint64_t fraction = bytes[5] & 0x7F;
  for (int i = 4; i >= 1; --i) fraction = (fraction << 8) | bytes[i];
  const double magnitude = std::ldexp(
      1.0 + std::ldexp(static_cast<double>(fraction), -kFractionBits), bytes[0] - kExponentBias);
  return (bytes[5] & 0x80) != 0 ? -magnitude : magnitude;
}

RunRecord RunRecord::FromBytes(std::span<const uint8_t, kRunRecordBytes> bytes) {
  RunRecord record;
  std::copy_n(bytes.begin(), kRunTagBytes, record.RunTag.begin());
  std::copy_n(bytes.begin() + kRunTagBytes, record.RunCounter.bytes.size(),
              record.RunCounter.bytes.begin());
  return record;
}

std::array<uint8_t, kRunRecordBytes> RunRecord::Bytes() const {
  std::array<uint8_t, kRunRecordBytes> bytes{};
  std::copy(RunTag.begin(), RunTag.end(), bytes.begin());
  std::copy(RunCounter.bytes.begin(), RunCounter.bytes.end(), bytes.begin() + kRunTagBytes);
  return bytes;
}

RunRecord BuiltInRunRecord() {
  std::array<uint8_t, kRunRecordBytes> bytes{};
  for (size_t i = 0; i < kRunRecordBytes; ++i) bytes[i] = molvek_run_record[i];
  return RunRecord::FromBytes(bytes);
}

std::optional<size_t> FindRunTag(std::span<const uint8_t> file,
                                 std::span<const uint8_t, kRunTagBytes> tag) {
  constexpr size_t kFirstOffset = 2;
  if (file.size() < kFirstOffset + kRunTagBytes) return std::nullopt;
  // From the last place a tag can start down to the first, all in memory.
  const uint8_t* const data = file.data();
  for (size_t at = file.size() - kRunTagBytes;; --at) {
    if (data[at] == tag[0] && std::memcmp(data + at, tag.data(), kRunTagBytes) == 0) return at;
    if (at == kFirstOffset) return std::nullopt;
  }
}

fs::path DefaultRunCounterStateFile() {
  fs::path state_home;
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && xdg[0] == '/') {
    state_home = xdg;
  } else {
    fs::path home;
    if (const char* env_home = std::getenv("HOME"); env_home != nullptr && env_home[0] != '\0') {
      home = env_home;
    } else if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr) {
      home = entry->pw_dir;
    } else {
      Fail(ENOENT, "~");
    }
    state_home = home / ".local" / "state";
  }
  return state_home / "molvek" / "run-counter";
}

RunCountPlace BuiltRunCountPlace() {
  // MOLVEK_PACKAGED is 1 in a build made for a distribution package.
  return MOLVEK_PACKAGED != 0 ? RunCountPlace::kStateFile : RunCountPlace::kProgramFileWhenWritable;
}

void CheckRunCounterPlace(const ScoreRun& run) {
  RunCounterState& state = run.player.run_counter;
  if (state.place != RunCountPlace::kStateFile) {
    std::error_code error;
    const fs::path program_file = fs::canonical(ProgramFileNow(run.machine.ProgramPath()), error);
    if (error || !CountsInStateFile(state, program_file)) return;
  }
  try {
    if (std::optional<std::string> problem = StateFileProblem(StateFile(state))) {
      state.unkept = std::move(*problem);
    }
  } catch (const RunError& error) {  // no home folder at all
    state.unkept = error.detail();
  }
}

namespace {

// Adds one to the count, wherever this run counts (UpdateRunCounter).
void CountThisRun(const ScoreRun& run) {
  RunCounterState& state = run.player.run_counter;
  const PauseFor pause = PauseThrough(run.machine);
  const auto count_in_state_file = [&] {
    // The count never costs the run: one that cannot be kept is left, and said at the end.
    if (!state.unkept.empty()) {
      AddOneRun(state.record);
      return;
    }
    const RunRecord loaded = state.record;
    try {
      CountInStateFile(state, pause);
    } catch (const RunError& error) {
      state.record = loaded;
      AddOneRun(state.record);
      state.unkept = error.code() == kShortRead
                         ? UnkeptLine(StateFile(state), "it is shorter than a run record",
                                      "Remove it, and the count starts again")
                         : UnkeptLine(StateFile(state), ErrorText(error.code()));
    }
  };
  if (state.place == RunCountPlace::kStateFile) {
    count_in_state_file();
    return;
  }
  std::error_code error;
  const fs::path program_file = fs::canonical(ProgramFileNow(run.machine.ProgramPath()), error);
  if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) {
    // No program file to count in: the run still counts in memory, as when the file holds
    // no tag.
    AddOneRun(state.record);
    return;
  }
  if (error) Fail(error.value(), run.machine.ProgramPath());

  if (CountsInStateFile(state, program_file)) {
    count_in_state_file();
    return;
  }

  // The count stored now, which another run may have raised since this one started.
  const CountLock lock(program_file.parent_path(), pause);
  FileContents contents = ReadWholeFile(program_file);
  const std::optional<size_t> at = FindRunTag(contents.bytes, state.record.RunTag);
  if (!at) {
    AddOneRun(state.record);
    return;  // an altered program file is left as it is
  }
  TakeStoredCount(state.record, contents.bytes, *at);
  AddOneRun(state.record);
  const std::array<uint8_t, kRunRecordBytes> record = state.record.Bytes();
  if (contents.bytes.size() < *at + record.size()) contents.bytes.resize(*at + record.size());
  std::copy(record.begin(), record.end(),
            contents.bytes.begin() + static_cast<std::ptrdiff_t>(*at));
  ReplaceFile(program_file, contents.bytes, &contents.info, lock.held());
}

}  // namespace

void UpdateRunCounter(const ScoreRun& run) {
  try {
    CountThisRun(run);
  } catch (LockWaitEnded& ended) {
    ended.detail += ": this run was not counted.";
    throw;
  }
}

void WriteFarewellLines(const ScoreRun& run) {
  Console& console = run.console;
  console.Write(" O.K.  To date this copy of MOLVEK was used ");
  console.Write(CountText(run.player.run_counter.record.RunCounter.ToDouble() - 1.0));
  console.Write("  times.");
  console.WriteLn();
  const size_t typed = static_cast<size_t>(std::max(run.player.PlayerNameLength, 0));
  console.Write(" So long, ");
  console.Write(std::string_view(run.player.PlayerName).substr(0, typed));
  console.Write(".");
  console.Write("  Take it easy,  ...  dlr");
  console.WriteLn();
}

}  // namespace molvek
