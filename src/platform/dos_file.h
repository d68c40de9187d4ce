// A file of fixed-size records, opened the way the old run time opened files: every
// failure ends the program through the run-time error exit (RunError), with 100 for a read
// that finds fewer bytes than the record, 101 for a short write, and the system's error
// number otherwise. Nothing is retried.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace molvek {

class DosFile {
 public:
  enum class Mode { kOpenExisting, kCreate };

  // Opens `path` for reading and writing (kOpenExisting), or creates or truncates it
  // (kCreate). `place` names the routine in a run-time error message.
  DosFile(const std::filesystem::path& path, Mode mode, std::string place);
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  DosFile(DosFile&& other) noexcept;
  ~DosFile();

  void Read(std::span<uint8_t> record);
  void Write(std::span<const uint8_t> record);
  void Seek(int64_t offset);
  int64_t Size();
  void Close();

 private:
  [[noreturn]] void Fail(int code) const;

  int fd_ = -1;
  std::string place_;
};

}  // namespace molvek
