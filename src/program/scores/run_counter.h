// The count of the program's runs, kept inside the program's own file.
//
// The program file carries a 14-byte record: the tag (a length byte 7 and "zadedar") and the
// count as a 6-byte real. The running program starts with the count its file held when it
// was loaded; at the end of every ordinary run the count goes up by one and is written back
// where the file holds the tag, found by searching the file from its end.
//
// A running program cannot open its own file for writing here, so the update writes a
// complete new copy beside it (the record changed, every other byte and the permission bits
// the same), flushes it to disk and renames it over the old file: a crash at any moment
// leaves either the old or the new program, never a broken one. An installed copy, whose
// file or folder the player cannot write, keeps the record instead in a per-user state file
// ($XDG_STATE_HOME/molvek/run-counter, by default ~/.local/state/molvek/run-counter), and a
// later run starts from the count in that file when it is there. A packaged copy always
// counts there, and so does a copy whose file is another user's or has other names, which
// a rename would take from them. A new file left beside either by a run stopped half-way is
// cleared by the next update (scores/run_count_files.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "machine/file_system.h"
#include "program/scores/real48.h"

namespace molvek {

struct ScoreRun;

inline constexpr size_t kRunTagBytes = 8;
inline constexpr size_t kRunRecordBytes = 14;

struct RunRecord {
  std::array<uint8_t, kRunTagBytes> RunTag{};
  Real48 RunCounter;

  static RunRecord FromBytes(std::span<const uint8_t, kRunRecordBytes> bytes);
  std::array<uint8_t, kRunRecordBytes> Bytes() const;
};

// The record as this program's file carries it, read from the program's own data.
RunRecord BuiltInRunRecord();

// One run more on the record's count.
void AddOneRun(RunRecord& record);

// The highest offset, from 2 up to the size less 8, at which the file holds the tag; the
// first two bytes of a file never start a record.
std::optional<size_t> FindRunTag(std::span<const uint8_t> file,
                                 std::span<const uint8_t, kRunTagBytes> tag);

// Where a run is counted. A copy installed by the system's package manager always counts in
// the state file and never writes its own program file, not even for a user who could: the
// file must stay as the package manager installed it.
enum class RunCountPlace { kProgramFileWhenWritable, kStateFile };

// The place this program was built for: the state file in a build made for a package.
RunCountPlace BuiltRunCountPlace();

// The run counter's state for one run. Whether the user may write the program file and its
// folder is the machine's file system's to say (FileSystem::Access).
struct RunCounterState {
  RunRecord record = BuiltInRunRecord();  // as loaded with the program
  FilePath state_file;                    // empty: DefaultRunCounterStateFile()
  RunCountPlace place = BuiltRunCountPlace();
  // Why the count of this run cannot be kept (the line for standard error), or empty.
  std::string unkept;
};

// $XDG_STATE_HOME/molvek/run-counter, or ~/.local/state/molvek/run-counter without it, as
// the environment of `files` has them.
FilePath DefaultRunCounterStateFile(FileSystem& files);

// Called as the run starts: where the count will go to the state file, makes sure its folder
// is there and may be written. Where it cannot hold the count, the run goes on, and the
// count is left unkept with a line for the end (RunCounterState::unkept).
void CheckRunCounterPlace(const ScoreRun& run);
// Adds one to the run count stored in the program file. A state file that cannot hold the
// count leaves it unkept, and RunCounterState::unkept says why; the run goes on.
void UpdateRunCounter(const ScoreRun& run);

}  // namespace molvek
