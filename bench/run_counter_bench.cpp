// Cost of the run count's update at the end of a run, on a program file of a few megabytes
// with the record near its start (where a program's data lies), against the search that
// reads one 8-byte window per byte position, a seek and a read each.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "hosts/headless/headless_machine.h"
#include "program/run/program.h"
#include "program/scores/run_counter.h"

namespace molvek {
namespace {

namespace fs = std::filesystem;

constexpr size_t kFileBytes = 4 << 20;
constexpr size_t kRecordOffset = 512 << 10;

// A folder holding a program-like file: random bytes, the record at kRecordOffset.
class ProgramFile {
 public:
  ProgramFile() {
    std::string pattern = (fs::temp_directory_path() / "molvek-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    std::vector<uint8_t> bytes(kFileBytes);
    std::mt19937 random(7);
    std::generate(bytes.begin(), bytes.end(), [&] { return static_cast<uint8_t>(random()); });
    const auto record = BuiltInRunRecord().Bytes();
    std::copy(record.begin(), record.end(), bytes.begin() + kRecordOffset);
    std::ofstream out(path(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  ~ProgramFile() { fs::remove_all(dir_); }
  fs::path path() const { return dir_ / "molvek"; }

 private:
  fs::path dir_;
};

// The search of the old program: from the size less 8 down to 2, a seek and an 8-byte read
// at every offset.
std::optional<int64_t> ByteByByteSearch(int fd, const std::array<uint8_t, kRunTagBytes>& tag) {
  const int64_t size = ::lseek(fd, 0, SEEK_END);
  uint8_t window[kRunTagBytes];
  for (int64_t p = size - static_cast<int64_t>(kRunTagBytes); p >= 2; --p) {
    if (::lseek(fd, p, SEEK_SET) != p) std::abort();
    if (::read(fd, window, sizeof window) != static_cast<ssize_t>(sizeof window)) std::abort();
    if (std::memcmp(window, tag.data(), sizeof window) == 0) return p;
  }
  return std::nullopt;
}

void BM_ByteByByteSearch(benchmark::State& state) {
  const ProgramFile file;
  const auto tag = BuiltInRunRecord().RunTag;
  for (auto _ : state) {
    const int fd = ::open(file.path().c_str(), O_RDONLY);
    const std::optional<int64_t> at = ByteByByteSearch(fd, tag);
    ::close(fd);
    if (at != static_cast<int64_t>(kRecordOffset)) state.SkipWithError("tag not found");
  }
}
BENCHMARK(BM_ByteByByteSearch)->Unit(benchmark::kMillisecond);

// The old program's whole update: the search, then the record written in place.
void BM_ByteByByteUpdateInPlace(benchmark::State& state) {
  const ProgramFile file;
  const auto record = BuiltInRunRecord().Bytes();
  for (auto _ : state) {
    const int fd = ::open(file.path().c_str(), O_RDWR);
    const std::optional<int64_t> at = ByteByByteSearch(fd, BuiltInRunRecord().RunTag);
    if (!at || ::pwrite(fd, record.data(), record.size(), *at) != 14) {
      state.SkipWithError("update failed");
    }
    ::close(fd);
  }
}
BENCHMARK(BM_ByteByByteUpdateInPlace)->Unit(benchmark::kMillisecond);

// This program's search alone: the file read once, then searched in memory.
void BM_ReadOnceAndSearch(benchmark::State& state) {
  const ProgramFile file;
  const auto tag = BuiltInRunRecord().RunTag;
  std::vector<uint8_t> bytes(kFileBytes);
  for (auto _ : state) {
    const int fd = ::open(file.path().c_str(), O_RDONLY);
    if (::read(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    ::close(fd);
    if (FindRunTag(bytes, tag) != kRecordOffset) state.SkipWithError("tag not found");
  }
}
BENCHMARK(BM_ReadOnceAndSearch)->Unit(benchmark::kMillisecond);

// This program's whole update: read once, search, new copy written and flushed, renamed.
void BM_UpdateRunCounter(benchmark::State& state) {
  const ProgramFile file;
  HeadlessSetup setup;
  setup.program_path = file.path();
  HeadlessMachine machine(setup);
  Program program(machine);
  for (auto _ : state) UpdateRunCounter(program.Scores());
  if (program.run_counter.record.RunCounter.ToDouble() != static_cast<double>(state.iterations())) {
    state.SkipWithError("count went astray");
  }
}
BENCHMARK(BM_UpdateRunCounter)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace molvek
