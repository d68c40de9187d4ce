#include "program/scores/run_counter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

#include "machine/dos_file.h"
#include "machine/program_end.h"
#include "program/scores/run_count_files.h"
#include "program/scores/score_run.h"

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

// The file now under the running program's path. The system names a program whose file was
// replaced after it started (as another run's count update replaces it) by its path with
// " (deleted)" after it; the count goes into the file that has taken its place.
FilePath ProgramFileNow(FileSystem& files, const FilePath& path) {
  constexpr std::string_view kReplaced = " (deleted)";
  const std::string name = path.string();
  struct stat info {};
  if (name.size() > kReplaced.size() && name.ends_with(kReplaced) && files.Stat(path, info) != 0) {
    return name.substr(0, name.size() - kReplaced.size());
  }
  return path;
}

// Whether a rename may replace the file without anyone losing anything: a file of another
// user's would become this user's, and another name of the file would keep the old count.
// Whatever else is wrong with it is for the update to find.
bool PlainlyOurs(FileSystem& files, const FilePath& path) {
  struct stat info {};
  if (files.Stat(path, info) != 0) return true;
  return info.st_uid == files.User() && (!S_ISREG(info.st_mode) || info.st_nlink == 1);
}

// The count stored with the tag at `at`, the one a run that ended meanwhile wrote, in
// place of the one loaded with the program. A record cut short by the file's end keeps the
// loaded count.
void TakeStoredCount(RunRecord& record, std::span<const uint8_t> file, size_t at) {
  if (file.size() - at < kRunRecordBytes) return;
  record.RunCounter = RunRecord::FromBytes(file.subspan(at).first<kRunRecordBytes>()).RunCounter;
}

// Whether this run counts in the state file rather than in the program file at `program`.
bool CountsInStateFile(FileSystem& files, const RunCounterState& state,
                       const FilePath& program_file) {
  if (state.place == RunCountPlace::kStateFile) return true;
  const auto writable = [&](const FilePath& path) { return files.Access(path, W_OK) == 0; };
  return !writable(program_file) || !writable(program_file.parent_path()) ||
         !PlainlyOurs(files, program_file);
}

// Adds one to the count, wherever this run counts (UpdateRunCounter).
void CountThisRun(const ScoreRun& run) {
  RunCounterState& state = run.player.run_counter;
  FileSystem& files = run.machine.Files();
  const PauseFor pause = PauseThrough(run.machine);
  const auto count_in_state_file = [&] {
    // The count never costs the run: one that cannot be kept is left, and said at the end.
    if (!state.unkept.empty()) {
      AddOneRun(state.record);
      return;
    }
    const RunRecord loaded = state.record;
    try {
      CountInStateFile(files, state, pause);
    } catch (const RunError& error) {
      state.record = loaded;
      AddOneRun(state.record);
      const FilePath file = StateFileOf(files, state);
      state.unkept = error.code() == kShortRead
                         ? UnkeptLine(files, file, "it is shorter than a run record",
                                      "Remove it, and the count starts again")
                         : UnkeptLine(files, file, ErrorText(error.code()));
    }
  };
  if (state.place == RunCountPlace::kStateFile) {
    count_in_state_file();
    return;
  }
  std::error_code error;
  const FilePath program_file =
      files.Canonical(ProgramFileNow(files, run.machine.ProgramPath()), error);
  if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) {
    // No program file to count in: the run still counts in memory, as when the file holds
    // no tag.
    AddOneRun(state.record);
    return;
  }
  if (error) FailToKeepCount(error.value(), run.machine.ProgramPath());

  if (CountsInStateFile(files, state, program_file)) {
    count_in_state_file();
    return;
  }

  // The count stored now, which another run may have raised since this one started.
  const CountLock lock(files, program_file.parent_path(), pause);
  FileContents contents = ReadWholeFile(files, program_file);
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
  ReplaceFile(files, program_file, contents.bytes, &contents.info, lock.held());
}

}  // namespace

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

void AddOneRun(RunRecord& record) {
  record.RunCounter = Real48::FromDouble(record.RunCounter.ToDouble() + 1.0);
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

RunCountPlace BuiltRunCountPlace() {
  // MOLVEK_PACKAGED is 1 in a build made for a distribution package.
  return MOLVEK_PACKAGED != 0 ? RunCountPlace::kStateFile : RunCountPlace::kProgramFileWhenWritable;
}

void CheckRunCounterPlace(const ScoreRun& run) {
  RunCounterState& state = run.player.run_counter;
  FileSystem& files = run.machine.Files();
  if (state.place != RunCountPlace::kStateFile) {
    std::error_code error;
    const FilePath program_file =
        files.Canonical(ProgramFileNow(files, run.machine.ProgramPath()), error);
    if (error || !CountsInStateFile(files, state, program_file)) return;
  }
  try {
    if (std::optional<std::string> problem = StateFileProblem(files, StateFileOf(files, state))) {
      state.unkept = std::move(*problem);
    }
  } catch (const RunError& error) {  // no home folder at all
    state.unkept = error.detail();
  }
}

void UpdateRunCounter(const ScoreRun& run) {
  try {
    CountThisRun(run);
  } catch (LockWaitEnded& ended) {
    ended.detail += ": this run was not counted.";
    throw;
  }
}

}  // namespace molvek
