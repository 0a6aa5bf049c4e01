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
LANE_INLINE double select(bool where, double a, double b) { return where ? a : b; }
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
// AVX2's blend reads, it is one instruction there; WebAssembly's bit select
// takes the mask's bits as they are.
LANE_INLINE LaneVector select(LaneMask where, LaneVector a, LaneVector b) {
  return where < 0 ? a : b;
}
// A whole number 0 <= x < 2^52 as a 64-bit word, without a conversion to
// an integer: x plus 2^52 has the number in its low 52 bits.
LANE_INLINE LaneBits whole_bits(LaneVector x) {
  return bits_of(x + 0x1p52) & ((std::uint64_t{1} << 52) - 1);
}
// floor(x) for 0 <= x < 2^52, without a conversion to an integer: adding
// 2^52 rounds x to an integer, which is one too high when it rounded up.
LANE_INLINE LaneVector lane_floor(LaneVector x) {
  const LaneVector rounded = (x + 0x1p52) - 0x1p52;
  return select(rounded > x, rounded - 1.0, rounded);
}

// For a unit's select_by_sign only: the lanes whose word has its lowest bit
// set, that bit moved to the sign (one shift, no comparison).
LANE_INLINE bool low_bit_set(std::uint64_t e) { return (e & 1) != 0; }
LANE_INLINE LaneMask low_bit_set(LaneBits e) { return (LaneMask)(e << 63); }
// For a unit's any only: the lanes whose word is not zero, the word itself,
// since any asks whether a bit is set.
LANE_INLINE bool nonzero_words(std::uint64_t e) { return e != 0; }
LANE_INLINE LaneMask nonzero_words(LaneBits e) { return (LaneMask)e; }
// One double for a vector, for the formulas written once for both.
struct OneLane {
  LANE_INLINE static bool any(bool set) { return set; }
  LANE_INLINE static double select_by_sign(bool where, double a, double b) {
    return select(where, a, b);
  }
};
// The mask whose lanes are the set bits of a unit's bits(), lane l at bit l.
alignas(32) inline constexpr std::array<LaneMask, 16> kMaskOfBits = [] {
  std::array<LaneMask, 16> masks{};
  const auto lane = [](int b, int l) -> std::int64_t { return (b >> l & 1) ? -1 : 0; };
  for (int b = 0; b < 16; ++b) masks[b] = LaneMask{lane(b, 0), lane(b, 1), lane(b, 2), lane(b, 3)};
  return masks;
}();
// The lanes of the set bits of a unit's bits(), in order, then lane 0 for
// the rest, as a unit's gathers take their indices.
alignas(32) inline constexpr std::array<LaneBits, 16> kLanesOfBits = [] {
  std::array<LaneBits, 16> lanes{};
  for (int b = 0; b < 16; ++b) {
    std::uint64_t in_order[4] = {};
    int set = 0;
    for (int l = 0; l < 4; ++l) {
      if (b >> l & 1) in_order[set++] = static_cast<std::uint64_t>(l);
    }
    lanes[b] = LaneBits{in_order[0], in_order[1], in_order[2], in_order[3]};
  }
  return lanes;
}();

// Each lane's index.
alignas(32) inline constexpr LaneVector kLaneIndex = {0.0, 1.0, 2.0, 3.0};

// A vector's two 16-byte halves, as units with 16-byte registers (SSE2,
// WebAssembly) hold it, for the operations those have on one register; and
// the halves joined again.
using LaneWordHalf = std::int64_t __attribute__((vector_size(16)));
using LaneDoubleHalf = double __attribute__((vector_size(16)));
template <class Half, class Vector>
LANE_INLINE std::array<Half, 2> halves_of(const Vector& v) {
  static_assert(2 * sizeof(Half) == sizeof(Vector));
  std::array<Half, 2> halves;
  std::memcpy(halves.data(), &v, sizeof v);
  return halves;
}
template <class Vector, class Half>
LANE_INLINE Vector joined_halves(const std::array<Half, 2>& halves) {
  static_assert(2 * sizeof(Half) == sizeof(Vector));
  Vector v;
  std::memcpy(&v, halves.data(), sizeof v);
  return v;
}

// Whether any lane of a mask is set. The vector extension has no such test,
// and the one that costs least is the vector unit's own instruction, which
// code compiled for another unit must not contain: the lanes' functions take
// the unit they are compiled for as a parameter, BaselineLanes or Avx2Lanes,
// and call its any. Each also says how the lanes draw their small counts
// (lanes.h): as vectors where one register holds every lane (AVX2), and in
// WebAssembly, where the one-at-a-time samplers' logarithms and exponentials
// cost the most; with the baseline's two SSE2 halves a vector search costs
// more than the lanes' own draws one by one.
struct BaselineLanes {
#if defined(__wasm_simd128__)
  static constexpr bool kSmallCountsAsVectors = true;
#else
  static constexpr bool kSmallCountsAsVectors = false;
#endif
  LANE_INLINE static bool any(LaneMask m) {
    // Its two halves joined, then the two words of the half: the forms that
    // both SSE2 and AVX2 do in a few instructions; WebAssembly tests the
    // joined half in one.
    const auto halves = halves_of<LaneWordHalf>(m);
    const LaneWordHalf joined = halves[0] | halves[1];
#if defined(__wasm_simd128__)
    return __builtin_wasm_any_true_v128(joined);
#else
    return (joined[0] | joined[1]) != 0;
#endif
  }
  // select for a mask of which only the sign bits are known to say where.
  LANE_INLINE static LaneVector select_by_sign(LaneMask where, LaneVector a, LaneVector b) {
    return select(where, a, b);
  }
  // The mask's lanes as bits, lane l's at bit l: in WebAssembly each half's
  // sign bits in one instruction.
  LANE_INLINE static int bits(LaneMask m) {
#if defined(__wasm_simd128__)
    const auto halves = halves_of<LaneWordHalf>(m);
    return static_cast<int>(__builtin_wasm_bitmask_i64x2(halves[0]) |
                            (__builtin_wasm_bitmask_i64x2(halves[1]) << 2));
#else
    return static_cast<int>((m[0] & 1) | (m[1] & 2) | (m[2] & 4) | (m[3] & 8));
#endif
  }
  // table[index[l]] in lane l, each index within the table's N entries.
  template <std::size_t N>
  LANE_INLINE static LaneVector gather(const std::array<double, N>& table, LaneBits index) {
    return LaneVector{table[index[0]], table[index[1]], table[index[2]], table[index[3]]};
  }
  // lane_floor(x), where WebAssembly has a floor of its own.
  LANE_INLINE static LaneVector floor(LaneVector x) {
#if defined(__wasm_simd128__)
    auto halves = halves_of<LaneDoubleHalf>(x);
    halves[0] = __builtin_wasm_floor_f64x2(halves[0]);
    halves[1] = __builtin_wasm_floor_f64x2(halves[1]);
    return joined_halves<LaneVector>(halves);
#else
    return lane_floor(x);
#endif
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
  // One vmovmskpd.
  LANE_INLINE static int bits(LaneMask m) {
    int out;
    asm("vmovmskpd %1, %0" : "=r"(out) : "x"(m));
    return out;
  }
  // The blend reads only the sign bits; the compiler's select first
  // compares a mask that is not a comparison's.
  LANE_INLINE static LaneVector select_by_sign(LaneMask where, LaneVector a, LaneVector b) {
    LaneVector out;
    asm("vblendvpd %3, %1, %2, %0" : "=x"(out) : "x"(a), "x"(b), "x"(where));
    return out;
  }
  // One gather for four loads and the moves that join them.
  template <std::size_t N>
  LANE_INLINE static LaneVector gather(const std::array<double, N>& table, LaneBits index) {
    LaneVector out;
    LaneMask all = LaneMask{} - 1;  // the gather clears it as it loads
    asm("vgatherqpd %1, (%3,%4,8), %0"
        : "=&x"(out), "+&x"(all)
        : "m"(table), "r"(table.data()), "x"(index));
    return out;
  }
  // lane_floor(x) in one rounding toward minus infinity (9: without the
  // inexact exception).
  LANE_INLINE static LaneVector floor(LaneVector x) {
    LaneVector out;
    asm("vroundpd $9, %1, %0" : "=x"(out) : "x"(x));
    return out;
  }
};
#endif

// x = 2^e (1 + f) with 1 + f in [sqrt(1/2), sqrt(2)), for x positive,
// normal and finite: e exact as a double, and f = m - 1 exact, from the bits.
// Moved by the distance from sqrt(1/2) to 1, the bits carry into the
// exponent where m reaches sqrt(2).
template <class T>
struct LogReducedOf {
  T e;
  T f;
};
inline constexpr std::uint64_t kLogOneBits = 0x3FF0000000000000ULL;
inline constexpr std::uint64_t kLogSqrtHalfBits = 0x3FE6A09E667F3BCDULL;
LANE_INLINE LogReducedOf<double> log_reduced(double x) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  const std::uint64_t moved = bits + (kLogOneBits - kLogSqrtHalfBits);
  std::uint64_t e_bits = (moved >> 52) | 0x4330000000000000ULL;
  std::uint64_t m_bits = (moved & ((std::uint64_t{1} << 52) - 1)) + kLogSqrtHalfBits;
  double e = 0.0;
  double m = 0.0;
  std::memcpy(&e, &e_bits, sizeof e);
  std::memcpy(&m, &m_bits, sizeof m);
  return {e - (0x1p52 + 1023.0), m - 1.0};
}
LANE_INLINE LogReducedOf<LaneVector> log_reduced(LaneVector x) {
  const LaneBits moved = bits_of(x) + (kLogOneBits - kLogSqrtHalfBits);
  return {vector_of((moved >> 52) | 0x4330000000000000ULL) - (0x1p52 + 1023.0),
          vector_of((moved & ((std::uint64_t{1} << 52) - 1)) + kLogSqrtHalfBits) - 1.0};
}
// log 2 in two parts, the first short enough that e times it is exact.
inline constexpr double kLog2High = 0x1.62e42fefa3p-1;
inline constexpr double kLog2Low = 0x1.3de6af278ece6p-42;

// How many lanes of m are set.
LANE_INLINE int lanes_set(LaneMask m) { return static_cast<int>(-(m[0] + m[1] + m[2] + m[3])); }

// The logarithms the rejection samplers' full tests take: std::log and
// std::log1p for a double; for a vector, the series below in every lane at
// once (the extension has no logarithm, and a lane at a time costs a call
// each).
LANE_INLINE double logarithm(double x) { return std::log(x); }
LANE_INLINE double logarithm_1p(double x) { return std::log1p(x); }

// log(x), lane by lane, for x positive, normal and finite (other lanes give
// values that mean nothing): within 2 ulps of the exact logarithm (see the
// tests), so within 2^-51 |log x| of it. x = 2^e m with m in [sqrt(1/2),
// sqrt(2)), and log m = 2 atanh(s) with s = (m - 1) / (m + 1), |s| <= 0.1716:
// the odd series of atanh to s^21 leaves out less than 2^-56 of it.
LANE_INLINE LaneVector logarithm(LaneVector x) {
  const auto [e, f] = log_reduced(x);
  const LaneVector s = f / (2.0 + f);
  const LaneVector z = s * s;
  // Written out: the compiler keeps a loop over the coefficients a loop.
  LaneVector series = z * (2.0 / 21.0) + 2.0 / 19.0;
  series = series * z + 2.0 / 17.0;
  series = series * z + 2.0 / 15.0;
  series = series * z + 2.0 / 13.0;
  series = series * z + 2.0 / 11.0;
  series = series * z + 2.0 / 9.0;
  series = series * z + 2.0 / 7.0;
  series = series * z + 2.0 / 5.0;
  series = series * z + 2.0 / 3.0;
  return e * kLog2High + (2.0 * s + (s * z * series + e * kLog2Low));
}

// log(1 + x), lane by lane, for x > -1 with 1 + x finite: within 3 ulps (see
// the tests). The logarithm of w = 1 + x, rounded, plus the first-order
// correction for what the rounding lost, (x - (w - 1)) / w (exact for |x| <= 1;
// beyond, below an ulp of the result and left out).
LANE_INLINE LaneVector logarithm_1p(LaneVector x) {
  const LaneVector w = 1.0 + x;
  const LaneVector lost = select(magnitude(x) <= 1.0, x - (w - 1.0), LaneVector{});
  return select(magnitude(x) < 0x1p-54, x, logarithm(w) + lost / w);
}

LANE_INLINE LaneVector load(const double* p) {
  LaneVector x;
  std::memcpy(&x, p, sizeof x);
  return x;
}
LANE_INLINE void store(LaneVector x, double* p) { std::memcpy(p, &x, sizeof x); }
LANE_INLINE LaneVector load(const std::array<double, 4>& a) { return load(a.data()); }
LANE_INLINE void store(LaneVector x, std::array<double, 4>& a) { store(x, a.data()); }
