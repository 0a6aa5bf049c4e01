// Small statistics for fixed-seed tests: sample moments and the two-sample
// Kolmogorov-Smirnov test.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

// Running sums of one figure over n trials.
struct Moments {
  double sum = 0.0;
  double sum_sq = 0.0;
  long n = 0;
  void add(double x) {
    sum += x;
    sum_sq += x * x;
    ++n;
  }
  double mean() const { return sum / n; }
  // Standard error of the mean, from the sample variance.
  double standard_error() const {
    const double m = mean();
    return std::sqrt(std::max(0.0, sum_sq / n - m * m) / (n - 1));
  }
};

// Largest gap between the empirical distribution functions of a and b.
inline double ks_statistic(std::vector<double> a, std::vector<double> b) {
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  std::size_t i = 0, j = 0;
  double gap = 0.0;
  while (i < a.size() && j < b.size()) {
    const double x = std::min(a[i], b[j]);
    while (i < a.size() && a[i] == x) ++i;
    while (j < b.size() && b[j] == x) ++j;
    gap = std::max(gap,
                   std::abs(static_cast<double>(i) / a.size() - static_cast<double>(j) / b.size()));
  }
  return gap;
}

// The statistic's critical value at level alpha for samples of sizes n and m.
// Its power: the statistic sits near the true largest gap G, with a spread
// of sqrt(F (1 - F) (1 / n + 1 / m)) at a point where the laws' cdfs are
// about F, so a gap of the critical value plus 2.33 of those spreads fails 99%
// of the time; at n = m = 20,000 and alpha = 0.001 that is 0.0195 + 0.0117,
// a gap of 0.031.
inline double ks_critical(double alpha, std::size_t n, std::size_t m) {
  const double c = std::sqrt(-0.5 * std::log(alpha / 2));
  return c * std::sqrt(static_cast<double>(n + m) / (static_cast<double>(n) * m));
}
