// Runs the save journal's reader on arbitrary bytes, as the next load reads whatever it
// finds beside a score file: it must never read outside them, a journal it accepts must be
// the very bytes its tables encode to, and its verdict on any file content must keep to the
// rules (the new records: done; a mix of old and new: finish; anything else: outdated).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "program/scores/save_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  if (const auto journal = molvek::DecodeSaveJournal(bytes)) {
    if (journal->before.size() != journal->after.size() || journal->after.empty()) std::abort();
    const std::vector<uint8_t> again = molvek::EncodeSaveJournal(journal->before, journal->after);
    if (again != std::vector<uint8_t>(bytes.begin(), bytes.end())) std::abort();
    if (molvek::JudgeSaveJournal(*journal, journal->after) != molvek::JournalVerdict::kDone) {
      std::abort();
    }
  }
  // The bytes as old and new records of a table and a file's content: a journal of them reads
  // back, and the verdict follows the bytes.
  const size_t n = size / 3;
  if (n == 0 || n > molvek::kJournalLongestTable) return 0;
  const auto before = bytes.first(n);
  const auto after = bytes.subspan(n, n);
  const auto current = bytes.subspan(2 * n, n);
  const auto journal = molvek::DecodeSaveJournal(molvek::EncodeSaveJournal(before, after));
  if (!journal) std::abort();
  bool mix = true;
  for (size_t i = 0; i < n; ++i) mix = mix && (current[i] == before[i] || current[i] == after[i]);
  const bool done = std::equal(current.begin(), current.end(), after.begin());
  const molvek::JournalVerdict verdict = molvek::JudgeSaveJournal(*journal, current);
  const molvek::JournalVerdict expected = done  ? molvek::JournalVerdict::kDone
                                          : mix ? molvek::JournalVerdict::kFinish
                                                : molvek::JournalVerdict::kOutdated;
  if (verdict != expected) std::abort();
  return 0;
}
