#include "figures/report.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "text/text_format.h"
#include "model/settings.h"

namespace {

// A line with one "%.2f" conversion, however long its figure. The formats are
// constants of this file with "%%" for a literal percent sign.
void append_line(std::string& out, const char* format, double value) {
  out += formatted(format, value);
}

// "12->13 시도횟수:18.68": attempts per trial at a star, to the next one.
void append_attempts_line(std::string& out, int star, double value) {
  out += formatted("%d->%d 시도횟수:%.2f\n", star, star + 1, value);
}

bool cheaper(const TrialRecord& a, const TrialRecord& b) { return a.cost < b.cost; }

}  // namespace

std::size_t position_index(std::size_t n, int pct) {
  return n * static_cast<std::size_t>(pct) / 100;
}

void sort_costs(std::span<TrialRecord> velt) { std::sort(velt.begin(), velt.end(), cheaper); }

ReportFigures compute_report(std::span<const TrialRecord> velt, const Tally& tally, double nojak) {
  assert(!velt.empty());
  assert(std::is_sorted(velt.begin(), velt.end(), cheaper));
  const auto n = static_cast<double>(velt.size());
  // Summed cheapest first, so the figure does not depend on the trial order.
  double velt_avg = 0.0;
  for (const TrialRecord& record : velt) velt_avg += record.cost;
  velt_avg /= n;

  ReportFigures figures;
  const auto brk = static_cast<double>(tally.brk());
  // brk * (1e8 / n) * nojak is the mean replacement value per trial in currency units.
  figures.mean = brk * (kEok / n) * nojak + velt_avg;
  figures.destructions = brk / n;
  for (std::size_t k = 0; k < kReportPercentiles.size(); ++k) {
    figures.positions[k] = velt[position_index(velt.size(), kReportPercentiles[k])].cost;
  }
  for (std::size_t k = 0; k < kReportedStars.size(); ++k) {
    figures.attempts[k] = static_cast<double>(tally.attempts[kReportedStars[k]]) / n;
  }
  return figures;
}

std::string format_report(const ReportFigures& figures) {
  static constexpr const char* kPositionFormats[kReportPercentiles.size()] = {
      "\n상위 1%%:  %.2f억\n", "상위 10%%: %.2f억\n", "상위 25%%: %.2f억\n",   "중앙값:   %.2f억\n",
      "하위 25%%: %.2f억\n",   "하위 10%%: %.2f억\n", "하위 1%%:  %.2f억\n\n",
  };
  std::string out;
  append_line(out, "\n평균값: %.2f억\n", figures.mean / kEok);
  append_line(out, "평균 파괴횟수: %.2f\n", figures.destructions);
  for (std::size_t k = 0; k < kReportPercentiles.size(); ++k) {
    append_line(out, kPositionFormats[k], figures.positions[k] / kEok);
  }
  for (std::size_t k = 0; k < kReportedStars.size(); ++k) {
    append_attempts_line(out, kReportedStars[k], figures.attempts[k]);
  }
  return out;
}

ExactBlock make_exact_block(const RunModel& model, std::size_t trials) {
  assert(trials > 0);
  const ExactTotal total = exact_total(model);
  ExactBlock block;
  block.mean = total.mean;
  block.destructions = model.exact.brk;
  for (std::size_t k = 0; k < kReportedStars.size(); ++k) {
    block.attempts[k] = model.exact.attempts[kReportedStars[k]];
  }
  block.standard_error = total.sd / std::sqrt(static_cast<double>(trials));
  return block;
}

std::string format_exact_block(const ExactBlock& exact) {
  // Titled apart from the report above it, whose lines it repeats with the
  // chain's figures.
  std::string out = "\n[정확한 기댓값: 시뮬레이션 결과가 아니라 마르코프 연쇄로 계산한 값]\n";
  append_line(out, "평균값: %.2f억\n", exact.mean / kEok);
  append_line(out, "평균 파괴횟수: %.2f\n", exact.destructions);
  for (std::size_t k = 0; k < kReportedStars.size(); ++k) {
    append_attempts_line(out, kReportedStars[k], exact.attempts[k]);
  }
  append_line(out, "시뮬레이션 평균값의 표준오차: %.2f억\n", exact.standard_error / kEok);
  return out;
}
