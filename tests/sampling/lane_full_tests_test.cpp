#include "sampling/lane_full_tests.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "sampling/discrete_samplers.h"
#include "sampling/discrete_samplers_impl.h"
#include "sampling/random.h"

namespace {

// Distance from the exact value in units of the last place of the double
// nearest to it.
double ulps(double got, long double exact) {
  const auto nearest = static_cast<double>(exact);
  const double ulp = std::nextafter(std::abs(nearest), HUGE_VAL) - std::abs(nearest);
  return static_cast<double>(std::abs(static_cast<long double>(got) - exact) / ulp);
}

struct Range {
  const char* name;
  double low;
  double high;
  bool geometric;  // spread evenly in log(x) rather than in x
};

// Every lane's value within the stated ulps of the long double function, on
// ranges that cover the exponent's steps, the points where the mantissa's
// reduction changes sides (sqrt(2) and its halves) and the extremes.
template <class Vector, class Exact>
double worst_ulps(const std::vector<Range>& ranges, Vector vector_form, Exact exact,
                  const std::vector<double>& edges) {
  Rng rng(2024);
  double worst = 0.0;
  const auto check = [&](LaneVector x) {
    const LaneVector got = vector_form(x);
    for (int l = 0; l < 4; ++l) {
      const double e = ulps(got[l], exact(static_cast<long double>(x[l])));
      EXPECT_LE(e, 4.0) << "at " << x[l];
      worst = std::max(worst, e);
    }
  };
  for (const Range& r : ranges) {
    for (int i = 0; i < 20000; ++i) {
      LaneVector x{};
      for (int l = 0; l < 4; ++l) {
        const double t = uniform_open(rng);
        x[l] = r.geometric ? std::exp(std::log(r.low) + t * (std::log(r.high) - std::log(r.low)))
                           : r.low + t * (r.high - r.low);
      }
      check(x);
    }
  }
  // Each edge with its two neighbours, those of a normal edge kept normal.
  for (const double e : edges) {
    const double below = std::nextafter(e, 0.0);
    check(LaneVector{e, std::abs(below) >= DBL_MIN ? below : e, std::nextafter(e, HUGE_VAL), e});
  }
  return worst;
}

TEST(LaneLogarithm, WithinTwoUlpsOfTheLogarithm) {
  const std::vector<Range> ranges = {
      {"whole range", DBL_MIN, DBL_MAX, true}, {"near one", 1.0 - 0x1p-10, 1.0 + 0x1p-10, false},
      {"mantissa", 0.5, 4.0, false},           {"pmf ratios", 1e-300, 1.0, true},
      {"counts", 1.0, 0x1p52, true},
  };
  const std::vector<double> edges = {DBL_MIN,   1.0,           2.0,           0.5,    M_SQRT2,
                                     M_SQRT1_2, 2.0 * M_SQRT2, DBL_MAX * 0.5, 4e-308, 3.0};
  const double worst = worst_ulps(
      ranges, [](LaneVector x) { return logarithm(x); }, [](long double x) { return std::log(x); },
      edges);
  EXPECT_LE(worst, 2.0);
  EXPECT_EQ(logarithm(LaneVector{} + 1.0)[0], 0.0);
  EXPECT_EQ(logarithm(LaneVector{} + 2.0)[0], std::log(2.0));
}

TEST(LaneLogarithm, OnePlusWithinThreeUlps) {
  const std::vector<Range> ranges = {
      {"tiny", 0x1p-70, 0x1p-30, true},
      {"small", 0x1p-30, 0x1p-4, true},
      {"negative", -1.0 + 0x1p-40, -0x1p-50, false},
      {"near minus one", -1.0 + 0x1p-52, -0.99, false},
      {"up to one", -0.5, 1.0, false},
      {"large", 1.0, 1e300, true},
  };
  const std::vector<double> edges = {0x1p-54,      -0x1p-54,      0x1p-53,         1.0,
                                     -0.5,         M_SQRT2 - 1.0, M_SQRT1_2 - 1.0, -1.0 + 0x1p-53,
                                     0x1p-1074 * 4};
  const double worst = worst_ulps(
      ranges, [](LaneVector x) { return logarithm_1p(x); },
      [](long double x) { return std::log1p(x); }, edges);
  EXPECT_LE(worst, 3.0);
  EXPECT_EQ(logarithm_1p(LaneVector{})[0], 0.0);
}

// A proposal that got past the quick acceptance: its two uniforms and x.
struct Proposal {
  double u;
  double v;
  double x;
};

// Proposals from a fixed seed that the full test has to decide, each
// vector's lanes their own n.
template <class Hat, class Tested>
std::vector<Proposal> tested_proposals(Rng& rng, int wanted, Hat hat, Tested tested) {
  std::vector<Proposal> out;
  while (static_cast<int>(out.size()) < wanted) {
    const double u = uniform_open(rng);
    const double v = uniform_open(rng);
    const double x = hat(u);
    if (tested(u, v, x)) out.push_back({u, v, x});
  }
  return out;
}

// Each lane's decision is the scalar full test's, and the share left
// undecided stays below its bound: a lane is undecided only where
// log(scaled_v) lies within its margin of log f, and log(scaled_v) is
// log v plus a constant of the proposal, v uniform on (0, 1), or on (v_r, 1)
// where us >= 0.07 (the quick acceptance took the rest), so its density is
// at most 1 / (1 - v_r) and the chance at most twice the margin times that.
// The count is checked against the sum of those chances plus six standard
// deviations.
double undecided_chance(double u, double v_r, double margin) {
  const double us = 0.5 - std::abs(u - 0.5);
  return 2.0 * margin / (us >= 0.07 ? 1.0 - v_r : 1.0);
}

TEST(LaneFullTests, PoissonDecidesAsTheScalarTest) {
  const std::vector<double> means = {10.0, 10.5, 37.0, 255.0, 256.5, 1e3, 4.7e4, 1e6, 1e9, 1e12};
  Rng rng(31);
  for (const double mean : means) {
    const PtrsHat hat = ptrs_hat(mean);
    const std::vector<Proposal> proposals = tested_proposals(
        rng, 4000, [&](double u) { return ptrs_proposal(hat, u); },
        [&](double u, double v, double x) {
          return !ptrs_quick_accepts(hat, u, v, x) && ptrs_in_range(x) && x < 0x1p52;
        });
    // Lanes of other means beside it, so each lane is read on its own.
    const LaneVector means_of{mean, mean * 1.5, mean, mean + 0.25};
    const PtrsHatOf<LaneVector> lane_hat = ptrs_hat(means_of);
    const LaneVector log_mean = logarithm(means_of);
    int undecided = 0;
    int accepted = 0;
    int ranged = 0;
    double chances = 0.0;
    for (std::size_t i = 0; i < proposals.size(); ++i) {
      const Proposal& p = proposals[i];
      const int l = static_cast<int>(i % 2) * 2;  // lanes 0 and 2 hold this mean
      LaneVector u = LaneVector{} + 0.5;
      LaneVector v = LaneVector{} + 0.5;
      LaneVector x = lane_hat.mean;
      u[l] = p.u;
      v[l] = p.v;
      x[l] = p.x;
      LaneMask tested{};
      tested[l] = -1;
      const LaneDecisions d = ptrs_full_decisions(lane_hat, log_mean, u, v, x, tested);
      for (int other = 0; other < 4; ++other) {
        if (other != l) {
          ASSERT_EQ(d.decided[other], 0);
        }
      }
      const bool scalar = poisson_ptrs_full_test(hat, p.u, p.v, p.x);
      accepted += scalar;
      // The decisions without a logarithm, where they are taken, too.
      const LaneDecisions r = ptrs_range_decisions(lane_hat, u, v, x, tested);
      for (int other = 0; other < 4; ++other) {
        if (other != l) {
          ASSERT_EQ(r.decided[other], 0);
        }
      }
      if (r.decided[l]) {
        ++ranged;
        ASSERT_EQ(r.accepted[l] != 0, scalar)
            << "by range: mean " << mean << ", u " << p.u << ", v " << p.v << ", x " << p.x;
      }
      chances += undecided_chance(p.u, hat.v_r, d.margin[l]);
      if (!d.decided[l]) {
        ++undecided;
        continue;
      }
      ASSERT_EQ(d.accepted[l] != 0, scalar)
          << "mean " << mean << ", u " << p.u << ", v " << p.v << ", x " << p.x;
    }
    EXPECT_GT(accepted, 0) << mean;
    EXPECT_LT(accepted, static_cast<int>(proposals.size())) << mean;
    EXPECT_LE(undecided, chances + 6.0 * std::sqrt(chances) + 1.0) << mean;
    // Past the table the ranges decide most proposals.
    if (mean >= 1e3) {
      EXPECT_GT(ranged, static_cast<int>(proposals.size()) / 2) << mean;
    }
    // And never wrongly near the boundary, where v is a hair from the v at
    // which scaled_v is f(k): the series' remainder matters there.
    for (std::size_t i = 0; i < 300 && i < proposals.size(); ++i) {
      const Proposal& p = proposals[i];
      const double k = std::floor(p.x);
      const double us = 0.5 - std::abs(p.u - 0.5);
      const double at =
          std::exp(-mean + k * std::log(mean) - std::lgamma(k + 1.0)) / ptrs_scaled_v(hat, us, 1.0);
      for (const double off : {-3e-3, -1e-3, -3e-4, 3e-4, 1e-3, 3e-3}) {
        // A uniform is never below 2^-53, nor then scaled_v below a normal double.
        const double v = at * (1.0 + off);
        if (!(v >= 0x1p-53 && v < 1.0)) continue;
        LaneVector lane_u = LaneVector{} + 0.5;
        LaneVector lane_v = LaneVector{} + 0.5;
        LaneVector lane_x = lane_hat.mean;
        lane_u[0] = p.u;
        lane_v[0] = v;
        lane_x[0] = p.x;
        LaneMask tested{};
        tested[0] = -1;
        const LaneDecisions r = ptrs_range_decisions(lane_hat, lane_u, lane_v, lane_x, tested);
        if (r.decided[0]) {
          ASSERT_EQ(r.accepted[0] != 0, poisson_ptrs_full_test(hat, p.u, v, p.x))
              << "near the boundary: mean " << mean << ", u " << p.u << ", v " << v << ", x "
              << p.x;
        }
      }
    }
  }
}

// Each lane the squeeze decides is decided as the scalar full test decides,
// on proposals far from the mode and near it, of counts where the squeeze
// holds and where it does not (past its counts, steps or half of n); and it
// decides most of them where the draws of the program meet it, near the
// mode of modest counts.
TEST(LaneFullTests, BinomialDecidesAsTheScalarTest) {
  const std::vector<std::int64_t> counts = {20,
                                            21,
                                            64,
                                            257,
                                            1000,
                                            65536,
                                            1000003,
                                            123456789,
                                            std::int64_t{1} << 33,
                                            std::int64_t{1} << 40,
                                            (std::int64_t{1} << 52) + 1};
  const std::vector<double> probabilities = {0.5, 0.4999, 0.3, 0.1, 1e-2, 1e-4, 1e-7, 1e-10};
  Rng rng(47);
  int cases = 0;
  int modest_tested = 0;
  int modest_decided = 0;
  for (const std::int64_t n : counts) {
    for (const double p : probabilities) {
      const auto nd = static_cast<double>(n);
      const BinomialParams bp = binomial_params(p, 1.0 - p);
      if (!binomial_by_btrs(nd, bp)) continue;
      ++cases;
      const BtrsHat hat = btrs_hat(nd, bp);
      const std::vector<Proposal> proposals = tested_proposals(
          rng, 4000, [&](double u) { return btrs_proposal(hat, u); },
          [&](double u, double v, double x) {
            return !btrs_quick_accepts(hat, u, v, x) && btrs_in_range(hat, x);
          });
      const LaneVector lane_n = LaneVector{} + nd;
      const BtrsHatOf<LaneVector> lane_hat = btrs_hat(lane_n, bp);
      const LaneVector mode = lane_floor((lane_n + 1.0) * bp.p);
      const LaneVector alpha = btrs_alpha(lane_n, bp, lane_hat);
      int accepted = 0;
      int decided = 0;
      for (std::size_t i = 0; i + 4 <= proposals.size(); i += 4) {
        LaneVector u{};
        LaneVector v{};
        LaneVector x{};
        for (int l = 0; l < 4; ++l) {
          u[l] = proposals[i + l].u;
          v[l] = proposals[i + l].v;
          x[l] = proposals[i + l].x;
        }
        // Every other round leaves lane 1 out, which must stay undecided.
        LaneMask tested = LaneMask{} - 1;
        if (i % 8 == 4) tested[1] = 0;
        const LaneDecisions d =
            btrs_squeeze_decisions(lane_n, bp, lane_hat, mode, alpha, u, v, x, tested);
        for (int l = 0; l < 4; ++l) {
          if (!tested[l]) {
            ASSERT_EQ(d.decided[l], 0);
            continue;
          }
          const Proposal& q = proposals[i + l];
          const bool scalar = binomial_btrs_full_test(n, bp, hat, q.u, q.v, q.x);
          accepted += scalar;
          if (!d.decided[l]) {
            // What the lanes' squeeze leaves, the scalar squeeze leaves too.
            ASSERT_EQ(binomial_btrs_full_test(n, bp, hat, q.u, q.v, q.x, ConvexSqueeze::kTried),
                      scalar)
                << "n " << n << ", p " << p << ", u " << q.u << ", v " << q.v << ", x " << q.x;
            continue;
          }
          ++decided;
          ASSERT_EQ(d.accepted[l] != 0, scalar)
              << "n " << n << ", p " << p << ", u " << q.u << ", v " << q.v << ", x " << q.x;
        }
      }
      EXPECT_GT(accepted, 0) << n << " " << p;
      if (n >= kConvexSqueezeCounts) {
        EXPECT_EQ(decided, 0) << n << " " << p;
      }
      if (nd * bp.p <= 1000.0) {
        modest_tested += static_cast<int>(proposals.size());
        modest_decided += decided;
      }
    }
  }
  EXPECT_GT(cases, 40);
  EXPECT_GT(modest_decided, modest_tested / 2);
}

// Each lane the gamma's decisions decide is decided as gamma_finish's full
// test decides, over shapes from 1 to 1e9 (where the terms in t cancel the
// most) and proposals from the normal's tails; and nearly all are decided.
TEST(LaneFullTests, GammaDecidesAsTheScalarTest) {
  const std::vector<double> shapes = {1.0, 1.5, 5.0, 30.0, 1e3, 1e6, 1e9};
  Rng rng(53);
  for (const double shape : shapes) {
    const GammaHat hat = gamma_hat(shape);
    const GammaHatOf<LaneVector> lane_hat = gamma_hat(LaneVector{shape, shape * 2.0, shape, 7.0});
    int tested = 0;
    int decided = 0;
    int accepted = 0;
    while (tested < 4000) {
      const double x = standard_normal(rng);
      const double u = uniform_open(rng);
      const double t = hat.c * x;
      if (t <= -1.0 || gamma_quick_accepts(x, u)) continue;
      ++tested;
      // Lane 2 holds this shape; the others stay out.
      LaneMask lanes{};
      lanes[2] = -1;
      const LaneVector lane_x = LaneVector{0.5, 0.5, x, 0.5};
      const LaneDecisions d = gamma_full_decisions(lane_hat, lane_x, lane_hat.c * lane_x,
                                                   LaneVector{0.5, 0.5, u, 0.5}, lanes);
      for (const int other : {0, 1, 3}) ASSERT_EQ(d.decided[other], 0);
      const bool scalar = gamma_full_test(hat, x, t, u);
      accepted += scalar;
      if (!d.decided[2]) continue;
      ++decided;
      ASSERT_EQ(d.accepted[2] != 0, scalar) << "shape " << shape << ", x " << x << ", u " << u;
    }
    EXPECT_GT(accepted, 0) << shape;
    // For large shapes the full test takes almost every proposal.
    if (shape <= 1e3) {
      EXPECT_LT(accepted, tested) << shape;
    }
    EXPECT_GE(decided, tested - 2) << shape;
  }
}

}  // namespace
