// Whole files as bytes, for the tests that check what the program wrote byte for byte.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace molvek::testing {

using Bytes = std::vector<uint8_t>;

// The file's bytes in one read (copies of the program file run to megabytes); empty when the
// file cannot be read.
inline Bytes ReadBytes(const std::filesystem::path& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  std::ifstream in(path, std::ios::binary);
  if (error || !in) return {};
  Bytes bytes(size);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// Replaces the file's contents with `bytes`, making it when it is missing.
inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace molvek::testing
