// xoshiro256** seeded through SplitMix64, with an exactly uniform draw on 0..n-1.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>

// SplitMix64: one step advances state and returns the next output.
std::uint64_t splitmix64(std::uint64_t& state);

class Rng {
 public:
  explicit Rng(std::uint64_t seed);
  // A generator in the given state, as state() returned it. Requires a state
  // that is not all zero.
  explicit Rng(const std::array<std::uint64_t, 4>& state) : s_(state) {
    assert(state[0] != 0 || state[1] != 0 || state[2] != 0 || state[3] != 0);
  }
  const std::array<std::uint64_t, 4>& state() const { return s_; }

  std::uint64_t next() {
    const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
  }

  // A 32-bit draw mapped onto 0..bound-1 without bias (Lemire's multiply and
  // shift; the rare low products that would favour some values are redrawn).
  // Requires 0 < bound.
  std::uint32_t below(std::uint32_t bound) {
    assert(bound > 0);
    std::uint64_t m = static_cast<std::uint64_t>(next32()) * bound;
    auto low = static_cast<std::uint32_t>(m);
    if (low < bound) {
      const std::uint32_t threshold = (0u - bound) % bound;
      while (low < threshold) {
        m = static_cast<std::uint64_t>(next32()) * bound;
        low = static_cast<std::uint32_t>(m);
      }
    }
    return static_cast<std::uint32_t>(m >> 32);
  }

  // A percentage draw, 0..99.
  int percent() { return static_cast<int>(below(100)); }

  std::uint32_t next32() { return static_cast<std::uint32_t>(next() >> 32); }

 private:
  static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

  std::array<std::uint64_t, 4> s_;
};
