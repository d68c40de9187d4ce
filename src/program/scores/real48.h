// The 6-byte real of the old run time, in which the program file keeps its run count.
#pragma once

#include <array>
#include <cstdint>

namespace molvek {

// Byte 0 the biased exponent (0 means the value 0), bytes 1 to 5 the 39-bit fraction from
// its low end, bit 7 of byte 5 the sign. The value is 2^(e - 129) x (1 + fraction / 2^39);
// whole numbers up to 2^39 are exact.
struct Real48 {
  std::array<uint8_t, 6> bytes{};

  // The nearest 6-byte real: 0 for what is too small (and for NaN), the largest there is for
  // what is too large.
  static Real48 FromDouble(double value);
  double ToDouble() const;
  friend bool operator==(const Real48&, const Real48&) = default;
};

}  // namespace molvek
