#include "app/report.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr double kEok = 1e8;  // currency units in one 억

// Appends one line. The formats are constants of this file with "%%" for a
// literal percent sign and one "%.2f" conversion.
void append_line(std::string& out, const char* format, double value) {
  char buffer[128];
  const int length = std::snprintf(buffer, sizeof buffer, format, value);
  if (length > 0) out.append(buffer, std::min<std::size_t>(length, sizeof buffer - 1));
}

}  // namespace

std::size_t position_index(std::size_t n, int pct) {
  return n * static_cast<std::size_t>(pct) / 100;
}

ReportFigures compute_report(std::span<double> velt, const Counters& counters, double nojak) {
  std::sort(velt.begin(), velt.end());
  const auto n = static_cast<double>(velt.size());
  // Summed cheapest first, so the figure does not depend on the trial order.
  double velt_avg = 0.0;
  for (double cost : velt) velt_avg += cost;
  velt_avg /= n;

  ReportFigures figures;
  // brk * (1e8 / n) * nojak is the mean replacement value per trial in currency units.
  figures.mean = (static_cast<double>(counters.brk) * (kEok / n) * nojak + velt_avg) / kEok;
  figures.destructions = static_cast<double>(counters.brk) / n;
  for (std::size_t k = 0; k < kReportPercentiles.size(); ++k) {
    figures.positions[k] = velt[position_index(velt.size(), kReportPercentiles[k])] / kEok;
  }
  figures.attempts = {static_cast<double>(counters.s12) / n, static_cast<double>(counters.s13) / n,
                      static_cast<double>(counters.s14) / n};
  return figures;
}

std::string format_report(const ReportFigures& figures) {
  static constexpr const char* kPositionFormats[kReportPercentiles.size()] = {
      "\n상위 1%%:  %.2f억\n", "상위 10%%: %.2f억\n", "상위 25%%: %.2f억\n",   "중앙값:   %.2f억\n",
      "하위 25%%: %.2f억\n",   "하위 10%%: %.2f억\n", "하위 1%%:  %.2f억\n\n",
  };
  std::string out;
  append_line(out, "\n평균값: %.2f억\n", figures.mean);
  append_line(out, "평균 파괴횟수: %.2f\n", figures.destructions);
  for (std::size_t k = 0; k < kReportPercentiles.size(); ++k) {
    append_line(out, kPositionFormats[k], figures.positions[k]);
  }
  append_line(out, "12->13 시도횟수:%.2f\n", figures.attempts[0]);
  append_line(out, "13->14 시도횟수:%.2f\n", figures.attempts[1]);
  append_line(out, "14->15 시도횟수:%.2f\n", figures.attempts[2]);
  return out;
}

std::string format_exact_block(const ExactBlock& exact) {
  std::string out = "\n정확한 기댓값(마르코프 연쇄):\n";
  append_line(out, "평균값: %.2f억\n", exact.mean);
  append_line(out, "평균 파괴횟수: %.2f\n", exact.destructions);
  append_line(out, "12->13 시도횟수:%.2f\n", exact.attempts[0]);
  append_line(out, "13->14 시도횟수:%.2f\n", exact.attempts[1]);
  append_line(out, "14->15 시도횟수:%.2f\n", exact.attempts[2]);
  append_line(out, "시뮬레이션 평균값의 표준오차: %.4f억\n", exact.standard_error);
  return out;
}
