// Pearson's goodness of fit of a sampler's draws to a pmf, and the pmfs of
// the discrete samplers' distributions, for the samplers' tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

inline constexpr int kFitDraws = 200000;

// Upper critical value of chi-square with df degrees of freedom at alpha =
// 0.001 (Wilson and Hilferty's cube-root normal approximation).
inline double chi_square_critical(int df) {
  const double z = 3.090;
  const double h = 2.0 / (9.0 * df);
  return df * std::pow(1.0 - h + z * std::sqrt(h), 3.0);
}

// Pearson's goodness of fit of draws (kFitDraws unless given) to pmf over lo..hi, in bins of
// consecutive values holding at least 20 expected draws each; everything
// below lo and above hi is pooled into the first and last bin. At alpha =
// 0.001 a sampler whose law q is off fails 99% of the time once the
// noncentrality draws * sum (q - pmf)^2 / pmf over the bins reaches about
// 30 + 2.5 sqrt(df) (Patnaik's approximation); for a near-normal law at
// 200,000 draws that is a mean off by about 0.02 of its sd, and 0.05 where
// the bins hold single values. The tests' tables give it case by case.
inline void expect_fits(const std::string& name, const std::function<std::int64_t()>& draw,
                        const std::function<double(std::int64_t)>& pmf, std::int64_t lo,
                        std::int64_t hi, int draws = kFitDraws) {
  std::vector<std::int64_t> bin_start;
  std::vector<double> expected;
  double in_range = 0.0;
  double acc = 0.0;
  std::int64_t start = lo;
  for (std::int64_t k = lo; k <= hi; ++k) {
    const double e = pmf(k) * draws;
    acc += e;
    in_range += e;
    if (acc >= 20.0 || k == hi) {
      bin_start.push_back(start);
      expected.push_back(acc);
      acc = 0.0;
      start = k + 1;
    }
  }
  // Whatever the range misses sits in the tails; lump it into the end bins.
  expected.front() += (draws - in_range) / 2;
  expected.back() += (draws - in_range) / 2;
  std::vector<double> observed(expected.size(), 0.0);
  for (int i = 0; i < draws; ++i) {
    const std::int64_t k = draw();
    const auto after = std::upper_bound(bin_start.begin() + 1, bin_start.end(), k);
    observed[static_cast<std::size_t>(after - bin_start.begin()) - 1] += 1.0;
  }
  double chi2 = 0.0;
  for (std::size_t b = 0; b < expected.size(); ++b) {
    chi2 += (observed[b] - expected[b]) * (observed[b] - expected[b]) / expected[b];
  }
  const int df = static_cast<int>(expected.size()) - 1;
  EXPECT_LT(chi2, chi_square_critical(df)) << name << " (" << df << " degrees of freedom)";
}

inline double binomial_pmf(std::int64_t n, double p, std::int64_t k) {
  const double nd = static_cast<double>(n);
  const double kd = static_cast<double>(k);
  return std::exp(std::lgamma(nd + 1) - std::lgamma(kd + 1) - std::lgamma(nd - kd + 1) +
                  kd * std::log(p) + (nd - kd) * std::log1p(-p));
}

inline double negative_binomial_pmf(std::int64_t r, double p, std::int64_t k) {
  const double rd = static_cast<double>(r);
  const double kd = static_cast<double>(k);
  return std::exp(std::lgamma(rd + kd) - std::lgamma(kd + 1) - std::lgamma(rd) + rd * std::log(p) +
                  kd * std::log1p(-p));
}

inline double poisson_pmf(double mu, std::int64_t k) {
  const double kd = static_cast<double>(k);
  return std::exp(-mu + kd * std::log(mu) - std::lgamma(kd + 1));
}
