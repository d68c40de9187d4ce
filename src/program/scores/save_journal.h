// A save of one score file that a kill, a crash or a power cut cannot tear.
//
// The file keeps its place: it is written where it is (same inode, so its owner, group,
// permissions, links and lock stay, and so do the bytes past its records), in one write of
// the whole table. Before that write, the records as they are and as they will be are put
// in a journal beside the file, ".NAME.save" next to the file's real name, and flushed to
// disk; the journal is removed once the file holds the new records on disk. A run that
// finds a journal under the lock finishes what it says: a file that holds a mix of the two
// tables (a write that was cut) gets the new one; a journal that is cut short, or whose file
// has been saved over since, is dropped. A folder that cannot take a journal leaves the one
// write, which a kill does not cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace molvek {

class DosFile;

// The journal's bytes: "MOLVEKS1", the table's length n (2 bytes, low first), the records
// before the save (n bytes), after it (n bytes), and an FNV-1a 64-bit sum of all that (8
// bytes, low first).
inline constexpr size_t kJournalLongestTable = 4096;

struct SaveJournal {
  std::vector<uint8_t> before;
  std::vector<uint8_t> after;
};

std::vector<uint8_t> EncodeSaveJournal(std::span<const uint8_t> before,
                                       std::span<const uint8_t> after);
// Nothing for bytes that are not a whole journal: cut short, too long, or their sum wrong.
std::optional<SaveJournal> DecodeSaveJournal(std::span<const uint8_t> bytes);

enum class JournalVerdict {
  kDone,     // the file holds the new records: the save went through
  kFinish,   // the file holds the old records, or a mix of old and new: write the new ones
  kOutdated  // the file holds something else (saved over since): leave it as it is
};
JournalVerdict JudgeSaveJournal(const SaveJournal& journal, std::span<const uint8_t> current);

// Writes `after` over the first bytes of the open, exclusively locked `file`, which holds
// `before` there, journaled as above (beside the file itself, when it was reached through
// a link). Nothing is written when the two are the same.
void SaveTable(DosFile& file, std::span<const uint8_t> before, std::span<const uint8_t> after);

// Whether a save of `file` was left half-done: its journal is there.
bool SaveLeftHalfDone(const DosFile& file);
// Finishes or drops it, under the exclusive lock: the file's first `table_bytes` bytes end
// up as the save left them or as it meant them, and the journal is gone (or, where it may
// not be removed, emptied).
void FinishHalfDoneSave(DosFile& file, size_t table_bytes);

}  // namespace molvek
