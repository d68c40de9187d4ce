/*
 * Carries a score table into its file through a checksummed journal, so an interrupted save can be
 * completed by a later run. SaveTable puts the old and new tables in the journal, flushes it,
 * overwrites the table in place, flushes that, and only then drops the journal. FinishHalfDoneSave
 * goes the other way: it reads and decodes a leftover journal, compares it with the file's present
 * bytes and rewrites the new table if the write was cut. No state is kept in memory between the
 * two; they meet only through the journal's name and bytes.
 */
#include "program/scores/save_journal.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <system_error>

#include "machine/dos_file.h"
#include "machine/file_system.h"

namespace molvek {

namespace {

constexpr std::array<uint8_t, 8> kMagic = {'M', 'O', 'L', 'V', 'E', 'K', 'S', '1'};
constexpr size_t kLengthBytes = 2;
constexpr size_t kSumBytes = 8;
// Everything but the tables, 18 bytes, so a journal for n-byte tables is exactly 18 + 2n bytes
// long.
constexpr size_t kFrameBytes = kMagic.size() + kLengthBytes + kSumBytes;

uint64_t Fnv1a64(std::span<const uint8_t> bytes) {
  uint64_t sum = 0xcbf29ce484222325ULL;
  for (const uint8_t byte : bytes) {
    sum ^= byte;
    sum *= 0x100000001b3ULL;
  }
  return sum;
}

// A write may take only part of the bytes, so the loop goes on from where it stopped. A result of
// 0 counts as failure, or the loop might never end.
bool WriteAll(FileSystem& files, int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = files.Write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// EINVAL is the usual answer for a file that does not support syncing, and it counts as flushed.
bool Flushed(FileSystem& files, int fd) { return files.Flush(fd) == 0 || errno == EINVAL; }

// Where the journal of the file opened at `path` lies: beside the file itself, when `path`
// is a link.
FilePath SaveJournalPath(FileSystem& files, const FilePath& path) {
  std::error_code error;
  FilePath real = files.Canonical(path, error);
  if (error) real = path;
  const FilePath folder = real.has_parent_path() ? real.parent_path() : FilePath(".");
  return folder / ("." + real.filename().string() + ".save");
}

// The journal, on disk with its name, before the file is touched. False, leaving nothing,
// where the folder cannot take it (not writable, full, a read-only disk): the file is then
// written without one. It gets the file's permission bits, so that whoever may write the
// file may finish its save.
bool WriteJournal(FileSystem& files, const FilePath& journal, std::span<const uint8_t> bytes,
                  mode_t mode) {
  // O_NOFOLLOW refuses a link that stands under the journal's name, and O_NONBLOCK keeps a FIFO
  // there from stalling the save.
  FileDescriptor file(
      files, files.Open(journal, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                        mode & 0666));
  if (file.get() < 0) return false;
  // The mode given at creation is cut by the umask and ignored for a file that already exists, so
  // it is set again here.
  [[maybe_unused]] const int ignored = files.SetMode(file.get(), mode & 0666);
  bool written = WriteAll(files, file.get(), bytes);
  if (written) written = Flushed(files, file.get());
  if (!file.Close()) written = false;
  if (!written) {
    files.Remove(journal);
    return false;
  }
  // Its name reaches the disk too, before the file is written.
  const FilePath folder = journal.parent_path();
  const FileDescriptor dir(files, files.Open(folder.empty() ? FilePath(".") : folder,
                                             O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) files.Flush(dir.get());
  return true;
}

// The journal gone; where the folder does not let it go, emptied, which says nothing.
void DropJournal(FileSystem& files, const FilePath& journal) {
  if (files.Remove(journal) == 0 || errno == ENOENT) return;
  const FileDescriptor emptied(
      files, files.Open(journal, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

// The journal's bytes, or nothing when it cannot be read or is longer than any journal.
std::optional<std::vector<uint8_t>> ReadJournal(FileSystem& files, const FilePath& journal) {
  const FileDescriptor file(files,
                            files.Open(journal, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return std::nullopt;
  // One byte more than the longest journal, 18 + 8192 + 1 = 8211. An overlong file fills the
  // buffer, and DecodeSaveJournal then refuses it by its length.
  std::vector<uint8_t> bytes(kFrameBytes + 2 * kJournalLongestTable + 1);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = files.Read(file.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

}  // namespace

// Both tables must be equally long, at most kJournalLongestTable, because only one length is
// stored. For 325 bytes it is stored as 0x45, 0x01, and the journal is 668 bytes.
std::vector<uint8_t> EncodeSaveJournal(std::span<const uint8_t> before,
                                       std::span<const uint8_t> after) {
  const size_t n = after.size();
  std::vector<uint8_t> bytes(kMagic.begin(), kMagic.end());
  bytes.push_back(static_cast<uint8_t>(n));
  bytes.push_back(static_cast<uint8_t>(n >> 8));
  bytes.insert(bytes.end(), before.begin(), before.end());
  bytes.insert(bytes.end(), after.begin(), after.end());
  const uint64_t sum = Fnv1a64(bytes);
  for (size_t i = 0; i < kSumBytes; ++i) bytes.push_back(static_cast<uint8_t>(sum >> (8 * i)));
  return bytes;
}

std::optional<SaveJournal> DecodeSaveJournal(std::span<const uint8_t> bytes) {
  if (bytes.size() < kFrameBytes || !std::equal(kMagic.begin(), kMagic.end(), bytes.begin())) {
    return std::nullopt;
  }
  const size_t n = bytes[kMagic.size()] | size_t{bytes[kMagic.size() + 1]} << 8;
  if (n == 0 || n > kJournalLongestTable || bytes.size() != kFrameBytes + 2 * n) {
    return std::nullopt;
  }
  // The sum covers the magic, the length and both tables, everything but itself, just as the
  // encoder took it.
  const std::span<const uint8_t> summed = bytes.first(bytes.size() - kSumBytes);
  uint64_t sum = 0;
  for (size_t i = 0; i < kSumBytes; ++i) sum |= uint64_t{bytes[summed.size() + i]} << (8 * i);
  if (sum != Fnv1a64(summed)) return std::nullopt;
  const auto tables = summed.subspan(kMagic.size() + kLengthBytes);
  SaveJournal journal;
  journal.before.assign(tables.begin(), tables.begin() + static_cast<std::ptrdiff_t>(n));
  journal.after.assign(tables.begin() + static_cast<std::ptrdiff_t>(n), tables.end());
  return journal;
}

// Judged byte by byte, as a cut write may leave any mix. With before 1 2 3 and after 1 5 6, a file
// holding 1 5 3 is to be finished, while 1 5 9 is outdated because 9 is in neither table.
JournalVerdict JudgeSaveJournal(const SaveJournal& journal, std::span<const uint8_t> current) {
  if (current.size() != journal.after.size() || journal.before.size() != journal.after.size()) {
    return JournalVerdict::kOutdated;
  }
  if (std::equal(current.begin(), current.end(), journal.after.begin())) {
    return JournalVerdict::kDone;
  }
  for (size_t i = 0; i < current.size(); ++i) {
    if (current[i] != journal.before[i] && current[i] != journal.after[i]) {
      return JournalVerdict::kOutdated;
    }
  }
  return JournalVerdict::kFinish;
}

void SaveTable(DosFile& file, std::span<const uint8_t> before, std::span<const uint8_t> after) {
  if (std::equal(before.begin(), before.end(), after.begin(), after.end())) return;
  FileSystem& files = file.files();
  const FilePath journal = SaveJournalPath(files, file.path());
  const bool journaled =
      WriteJournal(files, journal, EncodeSaveJournal(before, after), file.Mode());
  // If the write or the flush throws, the drop below is skipped and the journal stays for the next
  // FinishHalfDoneSave.
  file.WriteAt(0, after);
  file.Flush();
  if (journaled) DropJournal(files, journal);
}

bool SaveLeftHalfDone(const DosFile& file) {
  struct stat info {};
  return file.files().LinkStat(SaveJournalPath(file.files(), file.path()), info) == 0 &&
         S_ISREG(info.st_mode);
}

void FinishHalfDoneSave(DosFile& file, size_t table_bytes) {
  FileSystem& files = file.files();
  const FilePath journal = SaveJournalPath(files, file.path());
  struct stat info {};
  if (files.LinkStat(journal, info) != 0 || !S_ISREG(info.st_mode)) return;
  const std::optional<std::vector<uint8_t>> bytes = ReadJournal(files, journal);
  // One that cannot be read is left: without it nobody can say what it held.
  if (!bytes) return;
  const std::optional<SaveJournal> save = DecodeSaveJournal(*bytes);
  // A journal for another table length, or a file now shorter than the table, is not replayed; the
  // journal is just dropped.
  if (save && save->after.size() == table_bytes &&
      file.Size() >= static_cast<int64_t>(table_bytes)) {
    std::vector<uint8_t> current(table_bytes);
    file.ReadAt(0, current);
    if (JudgeSaveJournal(*save, current) == JournalVerdict::kFinish) {
      file.WriteAt(0, save->after);
      file.Flush();
    }
  }
  // Reached only after any rewrite is flushed. A crash before this leaves the journal in place,
  // and finishing again writes the same bytes.
  DropJournal(files, journal);
}

}  // namespace molvek
