// Four doubles (or 64-bit words) computed as one: the compiler's vector
// extension, which GCC and Clang lower to whatever vector unit the target
// has (two halves on SSE2, one register with AVX2, plain code without one)
// with the results of the scalar operations, bit for bit. The operations the
// one-at-a-time samplers also use come in a double and a vector form, so a
// formula written once serves both.
//
// Every function that takes or returns a vector is always inlined: the
// sampler compiles its lanes once for the baseline instruction set and once
// for AVX2, and a vector must never pass between the two as an argument.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#define LANE_INLINE [[gnu::always_inline]] inline

using LaneVector = double __attribute__((vector_size(32)));
using LaneBits = std::uint64_t __attribute__((vector_size(32)));
// A comparison's result: every bit of a lane set where it holds.
using LaneMask = std::int64_t __attribute__((vector_size(32)));

LANE_INLINE double magnitude(double x) { return std::abs(x); }
LANE_INLINE double square_root(double x) { return std::sqrt(x); }

// The same bits, seen as the other type.
LANE_INLINE LaneBits bits_of(LaneVector x) { return (LaneBits)x; }
LANE_INLINE LaneVector vector_of(LaneBits b) { return (LaneVector)b; }

LANE_INLINE LaneVector magnitude(LaneVector x) {
  return vector_of(bits_of(x) & ~(LaneBits{} + (std::uint64_t{1} << 63)));
}
// Lane by lane: a vector square root is not part of the extension, and each
// lane's is the correctly rounded one (the compiler joins them where it can).
LANE_INLINE LaneVector square_root(LaneVector x) {
  return LaneVector{std::sqrt(x[0]), std::sqrt(x[1]), std::sqrt(x[2]), std::sqrt(x[3])};
}
// where ? a : b, lane by lane. Asked of the sign bit, which is all that
// AVX2's blend reads, it is one instruction there.
LANE_INLINE LaneVector select(LaneMask where, LaneVector a, LaneVector b) {
  return where < 0 ? a : b;
}
// Whether any lane of a mask is set. The vector extension has no such test,
// and the one that costs least is the vector unit's own instruction, which
// code compiled for another unit must not contain: the lanes' functions take
// the unit they are compiled for as a parameter, BaselineLanes or Avx2Lanes,
// and call its any. Each also says how the lanes draw their small counts
// (lanes.h): as vectors where one register holds every lane (AVX2); with two
// halves (the baseline's SSE2, WebAssembly) a vector search costs more than
// the lanes' own draws one by one.
struct BaselineLanes {
  static constexpr bool kSmallCountsAsVectors = false;
  LANE_INLINE static bool any(LaneMask m) {
    // Its two halves joined, then the two words of the half: the forms that
    // both SSE2 and AVX2 do in a few instructions.
    using Half = std::int64_t __attribute__((vector_size(16)));
    Half halves[2];
    std::memcpy(halves, &m, sizeof halves);
    const Half joined = halves[0] | halves[1];
    return (joined[0] | joined[1]) != 0;
  }
};
#if defined(__x86_64__) && defined(__GNUC__)
struct Avx2Lanes {
  static constexpr bool kSmallCountsAsVectors = true;
  // One vptest. Written as assembly because a function with an instruction
  // set's attribute cannot be inlined into the lanes' templates, which have
  // none; they are inlined only into the functions compiled for AVX2.
  LANE_INLINE static bool any(LaneMask m) {
    bool set = false;
    asm("vptest %1, %1" : "=@ccnz"(set) : "x"(m));
    return set;
  }
};
#endif

LANE_INLINE LaneVector load(const double* p) {
  LaneVector x;
  std::memcpy(&x, p, sizeof x);
  return x;
}
LANE_INLINE void store(LaneVector x, double* p) { std::memcpy(p, &x, sizeof x); }
LANE_INLINE LaneVector load(const std::array<double, 4>& a) { return load(a.data()); }
LANE_INLINE void store(LaneVector x, std::array<double, 4>& a) { store(x, a.data()); }
