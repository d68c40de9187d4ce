/*
 * Converts between double and the six-byte real by taking the number apart into sign, exponent and
 * fraction; the bytes are packed with shifts, so the host's byte order does not matter.
 */
#include "program/scores/real48.h"

#include <cmath>

namespace molvek {

namespace {

constexpr int kExponentBias = 129;
constexpr int kFractionBits = 39;
constexpr uint64_t kFractionOne = uint64_t{1} << kFractionBits;

}  // namespace

Real48 Real48::FromDouble(double value) {
  Real48 real;
  if (std::isnan(value) || value == 0) return real;
  const bool negative = std::signbit(value);
  // Infinity keeps this 256 and so falls into the too-large case below.
  int biased = 256;
  uint64_t fraction = 0;
  if (!std::isinf(value)) {
    // |value| = f x 2^exponent with f in [0.5, 1), that is (2f) x 2^(exponent - 1).
    int exponent = 0;
    const double f = std::frexp(std::fabs(value), &exponent);
    biased = exponent - 1 + kExponentBias;
    // For 10, frexp gives 0.625 and exponent 4, so biased is 132 and the fraction 0.25 x 2^39.
    fraction = static_cast<uint64_t>(std::llround(std::ldexp(2 * f - 1, kFractionBits)));
    // Rounding up can fill all 39 bits; the value is then the next power of two, with fraction 0.
    if (fraction == kFractionOne) {
      fraction = 0;
      ++biased;
    }
  }
  if (biased < 1) return real;  // too small: 0
  if (biased > 255) {           // too large: the largest there is
    biased = 255;
    fraction = kFractionOne - 1;
  }
  real.bytes[0] = static_cast<uint8_t>(biased);
  for (int i = 0; i < 5; ++i) real.bytes[1 + i] = static_cast<uint8_t>(fraction >> (8 * i));
  real.bytes[5] = static_cast<uint8_t>((real.bytes[5] & 0x7F) | (negative ? 0x80 : 0));
  return real;
}

double Real48::ToDouble() const {
  if (bytes[0] == 0) return 0;
  uint64_t fraction = bytes[5] & 0x7F;
  for (int i = 4; i >= 1; --i) fraction = (fraction << 8) | bytes[i];
  const double magnitude = std::ldexp(
      1.0 + std::ldexp(static_cast<double>(fraction), -kFractionBits), bytes[0] - kExponentBias);
  return (bytes[5] & 0x80) != 0 ? -magnitude : magnitude;
}

}  // namespace molvek
