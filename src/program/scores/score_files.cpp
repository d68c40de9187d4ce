#include "program/scores/score_files.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "machine/dos_file.h"
#include "machine/file_system.h"
#include "machine/program_end.h"
#include "program/input/fatal_exit.h"
#include "program/scores/save_journal.h"
#include "program/scores/score_run.h"
#include "program/scores/scoring.h"

namespace molvek {

namespace {

constexpr std::string_view kMissingLogFile =
    " System Failure:  Missing Log File.  Terminating program ... ";
constexpr const char* kLoadPlace = "LoadScores";
constexpr const char* kSavePlace = "SaveScores";

// What each file is called in a message about its length.
constexpr std::string_view kPlayerLogKind = "a player log";
constexpr std::string_view kTopScoresKind = "a best-scores file";

FilePath ScoreFilePath(const ScoreRun& run, std::string_view name) {
  return run.machine.CurrentDirectory() / std::string(name);
}

// What a person can do about a score file that the load could not use.
std::string_view LoadAdvice(int code) {
  switch (code) {
    case EACCES:
    case EPERM:
      return "Make it writable (chmod u+w), or move it away and a new one is made.";
    case EROFS:
      return "Play in a folder on a disk that may be written.";
    case EWOULDBLOCK:
      return "Try again when the other game has ended.";
    case ENOENT:  // a link to a file that is not there: a missing file is made
      return "Put back the file it names, or remove the link and a new one is made.";
    default:
      return "Move it away and a new one is made.";
  }
}

// What a person can do about a score file that the save could not write.
std::string_view SaveAdvice(int code) {
  switch (code) {
    case ENOENT:
      return "A new one is made at the next start.";
    case EACCES:
    case EPERM:
      return "Make it writable again (chmod u+w).";
    case EWOULDBLOCK:
      return "Another run of the game kept it locked.";
    case kShortWrite:
      return "Make room on the disk.";
    default:
      return "Move it away and a new one is made at the next start.";
  }
}

// The same run-time error with a line for a person: what is wrong, then what to do.
RunError WithAdvice(const RunError& error, std::string_view consequence, std::string_view advice) {
  std::string detail = error.detail();
  detail += consequence;
  detail += ". ";
  detail += advice;
  return RunError(error.code(), error.place(), detail);
}

// A file that could not be created, its advice given already.
struct CreateFailure : RunError {
  explicit CreateFailure(const RunError& error) : RunError(error) {}
};

// A missing file holding empty records, created whole or not at all. A file that another
// run created meanwhile is used as it is. What a run stopped half-way left beside the file
// is cleared.
template <size_t N>
void CreateIfMissing(FileSystem& files, const FilePath& path, const PauseFor& pause) {
  struct stat info {};
  // Anything by that name, even a broken link, is left for the open to judge.
  if (files.LinkStat(path, info) == 0 || errno != ENOENT) {
    if (TemporariesLeftBeside(files, path)) {
      const FolderLock lock(files, path.parent_path(), pause);
      EndIfWaitEnded(lock.outcome(), path.parent_path());
      if (lock.outcome() == LockOutcome::kLocked) RemoveTemporariesBeside(files, path);
    }
    return;
  }
  std::array<uint8_t, N * kScoreRecordBytes> bytes{};
  for (size_t k = 0; k < N; ++k) {
    const auto record = ScoreRecord{}.Encode();
    std::copy(record.begin(), record.end(), bytes.begin() + k * kScoreRecordBytes);
  }
  try {
    CreateWholeFile(files, path, bytes, kLoadPlace, pause);
  } catch (const RunError& error) {
    throw CreateFailure(WithAdvice(error, "",
                                   error.code() == kShortWrite
                                       ? "Nothing was left behind; make room and start again."
                                       : "Nothing was left behind; play in a folder that may be "
                                         "written."));
  }
}

template <size_t N>
using TableBytes = std::array<uint8_t, N * kScoreRecordBytes>;

// "1 byte", "325 bytes".
std::string ByteCount(int64_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// A file shorter than the table ends the run with run-time error 100.
template <size_t N>
void CheckTableLength(DosFile& file, std::string_view kind, const char* place) {
  constexpr int64_t kTableBytes = N * kScoreRecordBytes;
  const int64_t size = file.Size();
  if (size < kTableBytes) {
    throw RunError(kShortRead, place,
                   PrintablePath(file.path()) + " is " + ByteCount(size) + " long; " +
                       std::string(kind) + " has " + std::to_string(kTableBytes));
  }
}

// The table's bytes at the start of an open file. A file shorter than the table ends the
// run with run-time error 100, before anything is read; bytes past the table are not read.
template <size_t N>
TableBytes<N> ReadTableBytes(DosFile& file, std::string_view kind, const char* place) {
  CheckTableLength<N>(file, kind, place);
  TableBytes<N> bytes{};
  file.ReadAt(0, bytes);
  return bytes;
}

// A score file that is there is judged before any file is made: one the run cannot use
// (not a file, read-only, too short) ends it with the folder as it was found.
template <size_t N>
void CheckIfThere(FileSystem& files, const FilePath& path, std::string_view kind) {
  struct stat info {};
  if (files.LinkStat(path, info) != 0 && errno == ENOENT) return;  // made by the load
  DosFile file(files, path, kLoadPlace);
  CheckTableLength<N>(file, kind, kLoadPlace);
}

template <size_t N>
std::array<ScoreRecord, N> ReadTable(DosFile& file, std::string_view kind, const char* place) {
  return *DecodeScoreTable<N>(ReadTableBytes<N>(file, kind, place));
}

template <size_t N>
TableBytes<N> EncodeTable(const std::array<ScoreRecord, N>& table) {
  TableBytes<N> bytes{};
  for (size_t k = 0; k < N; ++k) {
    const auto record = table[k].Encode();
    std::copy(record.begin(), record.end(), bytes.begin() + k * kScoreRecordBytes);
  }
  return bytes;
}

// Opens a score file for the save. Returns, for one that has gone or may no longer be
// written, the line that says so (with `consequence`), which the save ends on through
// FatalExit; empty when the file is open.
std::string OpenForSave(FileSystem& files, std::optional<DosFile>& file, const FilePath& path,
                        std::string_view consequence) {
  try {
    file.emplace(files, path, kSavePlace);
    return {};
  } catch (const RunError& error) {
    struct stat info {};
    const bool link = files.LinkStat(path, info) == 0 && S_ISLNK(info.st_mode);
    return WithAdvice(error, consequence,
                      link && error.code() == ENOENT
                          ? "Put back the file it names, or remove the link and a new one is "
                            "made at the next start."
                          : SaveAdvice(error.code()))
        .detail();
  }
}

constexpr std::string_view kNothingSaved = ": the scores of this run were not saved";
constexpr std::string_view kTopNotSaved =
    ": the best scores of this run were not saved (the player log was)";

// The run ends as the wait for a lock was ended, saying what of the run is lost.
[[noreturn]] void EndWithoutScores(LockWaitEnded ended) {
  ended.detail += kNothingSaved;
  ended.detail += '.';
  throw ended;
}

}  // namespace

void LoadScores(const ScoreRun& run) {
  ScoreTables& scores = run.player.scores;
  const FilePath log_path = ScoreFilePath(run, kPlayerLogFile);
  const FilePath top_path = ScoreFilePath(run, kTopScoresFile);
  const PauseFor pause = PauseThrough(run.machine);
  FileSystem& files = run.machine.Files();
  try {
    CheckIfThere<kPlayerLogRecords>(files, log_path, kPlayerLogKind);
    CheckIfThere<kTopScoreRecords>(files, top_path, kTopScoresKind);
    CreateIfMissing<kPlayerLogRecords>(files, log_path, pause);
    CreateIfMissing<kTopScoreRecords>(files, top_path, pause);
    DosFile log(files, log_path, kLoadPlace);
    DosFile top(files, top_path, kLoadPlace);
    const std::array<DosFile*, 2> both = {&log, &top};
    // Both held while both are read: no save of another run is then half-way through
    // either, whatever names that run reaches them by.
    LockTogether(LockKind::kShared, both, pause);
    if (SaveLeftHalfDone(log) || SaveLeftHalfDone(top)) {
      // A save that was stopped half-way is finished, or dropped, before anything is read.
      LockTogether(LockKind::kExclusive, both, pause);
      FinishHalfDoneSave(log, kPlayerLogRecords * kScoreRecordBytes);
      FinishHalfDoneSave(top, kTopScoreRecords * kScoreRecordBytes);
    }
    scores.PlayerLog = ReadTable<kPlayerLogRecords>(log, kPlayerLogKind, kLoadPlace);
    scores.TopScores = ReadTable<kTopScoreRecords>(top, kTopScoresKind, kLoadPlace);
    top.Close();
    log.Close();
  } catch (const CreateFailure&) {
    throw;
  } catch (const RunError& error) {
    throw WithAdvice(error, "", LoadAdvice(error.code()));
  } catch (const LockWaitEnded& ended) {
    EndWithoutScores(ended);
  }
  scores.loaded = true;
  PlacePlayer(run);
  DrawScorePanel(run);
}

void SaveScores(const ScoreRun& run) {
  ScoreTables& scores = run.player.scores;
  // Without a load there is nothing of this run to keep, and writing the empty tables would
  // wipe the players' scores.
  if (!scores.loaded) return;
  const auto score = static_cast<uint16_t>(run.player.CurrentScore);
  scores.PlayerRecord().score = score;
  const PauseFor pause = PauseThrough(run.machine);
  FileSystem& files = run.machine.Files();
  std::string_view consequence = kNothingSaved;
  std::optional<DosFile> log;
  std::optional<DosFile> top;
  try {
    if (std::string gone = OpenForSave(files, log, ScoreFilePath(run, kPlayerLogFile), consequence);
        !gone.empty()) {
      FatalExit(run.keyboard, run.console, run.machine, kMissingLogFile, std::move(gone));
    }
    const std::string top_gone =
        OpenForSave(files, top, ScoreFilePath(run, kTopScoresFile), kTopNotSaved);
    // Each file is held while it is read and written, under whatever name another run
    // reaches it: two folders may share one best-scores file through a link. Both are held
    // before anything is written, so a wait that ends leaves both as they were.
    const std::array<DosFile*, 2> both = {&*log, top ? &*top : nullptr};
    LockTogether(LockKind::kExclusive, both, pause);
    FinishHalfDoneSave(*log, kPlayerLogRecords * kScoreRecordBytes);
    // The log as it is now, another run's save included, with this run's player placed in
    // it as the load placed them and given the run's score.
    const auto log_before = ReadTableBytes<kPlayerLogRecords>(*log, kPlayerLogKind, kSavePlace);
    PlayerLogTable player_log = *DecodeScoreTable<kPlayerLogRecords>(log_before);
    const LogPlace place = PlaceInPlayerLog(player_log, run.player.PlayerName);
    player_log.at(place.slot - 1u).score = score;
    SaveTable(*log, log_before, EncodeTable(player_log));
    scores.PlayerLog = player_log;
    scores.PlayerSlot = place.slot;

    consequence = kTopNotSaved;
    // A best-scores file that has gone ends the run only after the locks are given back.
    if (!top) {
      log.reset();
      FatalExit(run.keyboard, run.console, run.machine, kMissingLogFile, top_gone);
    }
    // Still under both locks: the pair changes together.
    FinishHalfDoneSave(*top, kTopScoreRecords * kScoreRecordBytes);
    const auto top_before = ReadTableBytes<kTopScoreRecords>(*top, kTopScoresKind, kSavePlace);
    TopScoreTable top_scores = *DecodeScoreTable<kTopScoreRecords>(top_before);
    for (const uint16_t game_score : scores.scored_games) {
      EnterInTopScores(top_scores, run.player.PlayerName, game_score);
    }
    SaveTable(*top, top_before, EncodeTable(top_scores));
    top->Close();
    scores.TopScores = top_scores;
    log->Close();
  } catch (const RunError& error) {
    throw WithAdvice(error, consequence, SaveAdvice(error.code()));
  } catch (const LockWaitEnded& ended) {
    EndWithoutScores(ended);
  }
}

}  // namespace molvek
