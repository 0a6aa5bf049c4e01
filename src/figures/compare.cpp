#include "figures/compare.h"

#include <array>

#include "figures/breakdown.h"
#include "text/text_format.h"
#include "model/events.h"
#include "model/settings.h"

namespace {

// Where the median and the 90% position are among the report's positions.
constexpr std::size_t position_of(int pct) {
  for (std::size_t k = 0; k < kReportPercentiles.size(); ++k) {
    if (kReportPercentiles[k] == pct) return k;
  }
  return kReportPercentiles.size();
}
constexpr std::size_t kMedian = position_of(50);
constexpr std::size_t kNinety = position_of(90);
static_assert(kMedian < kReportPercentiles.size() && kNinety < kReportPercentiles.size());

std::string eok(double units) { return grouped(units / kEok, 2) + "억"; }

}  // namespace

CompareRow compare_row(int event, const ReportFigures& figures, std::span<const TrialRecord> velt) {
  CompareRow row;
  row.event = event;
  row.available = true;
  row.figures = figures;
  row.no_destruction = no_destruction_share(velt);
  return row;
}

CompareRow unavailable_row(int event) {
  CompareRow row;
  row.event = event;
  return row;
}

int cheapest_row(const std::vector<CompareRow>& rows) {
  int best = -1;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    if (!rows[k].available) continue;
    if (best < 0 || rows[k].figures.mean < rows[best].figures.mean) best = static_cast<int>(k);
  }
  return best;
}

std::string format_compare(const std::vector<CompareRow>& rows, std::uint64_t seed,
                           std::size_t trials) {
  std::vector<std::vector<std::string>> table = {
      {"이벤트", "평균값", "평균 파괴횟수", "중앙값", "하위 10%", "파괴 없이 도달"}};
  const int cheapest = cheapest_row(rows);
  bool any_unavailable = false;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const CompareRow& row = rows[k];
    std::string name = std::to_string(row.event) + ": " + kEvents[row.event].label;
    if (static_cast<int>(k) == cheapest) name += " *";
    if (!row.available) {
      any_unavailable = true;
      table.push_back({name, "-", "-", "-", "-", "-"});
      continue;
    }
    table.push_back({name, eok(row.figures.mean), grouped(row.figures.destructions, 2),
                     eok(row.figures.positions[kMedian]), eok(row.figures.positions[kNinety]),
                     percent(row.no_destruction)});
  }
  std::string out = "\n이벤트별 비교(시드 " + std::to_string(seed) + ", 이벤트마다 " +
                    grouped(static_cast<double>(trials), 0) + "회):\n" + table_lines(table, true);
  if (cheapest >= 0) out += "  * 평균값이 가장 낮은 이벤트\n";
  if (any_unavailable) out += "  - 주어진 할인이 100%를 넘어 그 이벤트로는 계산하지 않았습니다\n";
  return out;
}
