// A bit source for the samplers that hands out a fixed list of 64-bit words
// and counts how many were taken, with the words that make a chosen uniform
// or normal draw.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sampling/discrete_samplers.h"

class ScriptedBits {
 public:
  explicit ScriptedBits(std::vector<std::uint64_t> words) : words_(std::move(words)) {}
  std::uint64_t next() {
    if (taken_ >= words_.size()) {
      ADD_FAILURE() << "more words taken than scripted";
      return 0;
    }
    return words_[taken_++];
  }
  std::size_t taken() const { return taken_; }

 private:
  std::vector<std::uint64_t> words_;
  std::size_t taken_ = 0;
};

// The word whose uniform_open draw is u's cell: the draw is within 2^-53 of
// u. Requires 0 < u < 1.
inline std::uint64_t uniform_word(double u) {
  return static_cast<std::uint64_t>(std::floor(u * 0x1p53)) << 11;
}

// The uniform_open draw of a word.
inline double uniform_of(std::uint64_t word) {
  ScriptedBits bits({word});
  return uniform_open(bits);
}

// The word whose standard normal draw (inside its layer's rectangle, or
// the start of the tail or wedge test) is at the fraction of layer's width,
// with the sign bit as asked. Requires 0 <= fraction < 1 and layer below
// kZigguratLayers.
inline std::uint64_t normal_word(std::size_t layer, bool negative, double fraction) {
  return (static_cast<std::uint64_t>(std::floor(fraction * 0x1p53)) << 11) |
         (std::uint64_t{negative} << 8) | layer;
}
// What that word's position is: fraction of the layer's width as the sampler rounds it.
inline double normal_position(std::uint64_t word) {
  return static_cast<double>(word >> 11) * 0x1p-53 * ziggurat().x[word & (kZigguratLayers - 1)];
}
