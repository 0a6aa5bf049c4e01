/*
 * Holds one static table of figure entries, each pairing a figure's id and switch with its help, a
 * way to ask for it in a FigureRequest, a test of whether a RunResult carries it, and its text and
 * JSON writers. figure_entries hands the table out as a span. Every text and json writer
 * dereferences the result's optional or reads its vector without checking, so callers test present
 * first. One entry may add several JSON fields, and render_json reorders all collected fields by
 * key.
 */
#include "output/figure_entries.h"

#include <iterator>

#include "model/events.h"
#include "model/settings.h"
#include "output/json_output.h"
#include "output/text_output.h"
#include "text/text_format.h"

namespace {

// The columns argument is ignored. The position intervals are appended only when the run computed
// them, so the exact block can stand without them.
std::string exact_text(const RunResult& r, int) {
  std::string out = format_exact_block(*r.exact);
  if (r.position_intervals) out += format_position_intervals(r.report, *r.position_intervals);
  return out;
}

// Yields two top-level fields: the nested "exact" object, closed here with "}" after json_field
// appends its members, and, when intervals exist, a sibling "percentile_intervals" rather than a
// member of "exact".
std::vector<JsonField> exact_json(const RunResult& r) {
  std::string exact = "{";
  json_field(exact, "mean", json_amount(r.exact->mean));
  json_field(exact, "destructions", json_number(r.exact->destructions));
  json_field(exact, "attempts", json_attempts(r.exact->attempts));
  json_field(exact, "standard_error", json_amount(r.exact->standard_error));
  std::vector<JsonField> fields = {{"exact", exact + "}"}};
  if (r.position_intervals) {
    fields.push_back({"percentile_intervals", json_percentile_intervals(*r.position_intervals)});
  }
  return fields;
}

std::vector<JsonField> budget_json(const RunResult& r) {
  return {{"budget", json_budget(*r.budget)}};
}

// The count is an integer written with to_string; the other figures go through json_number and so
// must be finite.
std::vector<JsonField> spares_json(const RunResult& r) {
  std::string spares = "{";
  json_field(spares, "count", std::to_string(r.spares->count));
  json_field(spares, "exact", json_number(r.spares->exact));
  json_field(spares, "simulated", json_number(r.spares->simulated));
  json_field(spares, "standard_error", json_number(r.spares->standard_error));
  json_field(spares, "interval95", json_interval(r.spares->interval95));
  return {{"spares", spares + "}"}};
}

// An empty destruction_counts vector means the run did not gather that table, so nothing is
// appended after the breakdown.
std::string breakdown_text(const RunResult& r, int) {
  std::string out = format_breakdown(*r.breakdown);
  if (!r.destruction_counts.empty()) out += format_destruction_counts(r.destruction_counts);
  return out;
}

// This one entry gives up to three fields. render_json later places "no_destruction" and
// "breakdown" before "spares" and "destruction_counts" after it, even though spares is a separate
// entry.
std::vector<JsonField> breakdown_json(const RunResult& r) {
  std::vector<JsonField> fields = {
      {"no_destruction", json_exact_simulated(r.breakdown->no_destruction_exact,
                                              r.breakdown->no_destruction_simulated)},
      {"breakdown",
       json_object_array(r.breakdown->rows, [](std::string& entry, const BreakdownRow& row) {
         // Star numbers are integers written with to_string; every other row value is a double
         // passed through json_number.
         json_field(entry, "star", std::to_string(row.star));
         json_field(entry, "attempts", json_number(row.attempts));
         json_field(entry, "attempts_exact", json_number(row.attempts_exact));
         json_field(entry, "destructions", json_number(row.destructions));
         json_field(entry, "destructions_exact", json_number(row.destructions_exact));
         json_field(entry, "cost_share", json_number(row.cost_share));
       })}};
  if (!r.destruction_counts.empty()) {
    fields.push_back({"destruction_counts",
                      json_object_array(r.destruction_counts, [](std::string& entry,
                                                                 const DestructionCountRow& row) {
                        // The last row stands for every count past the ones listed.
                        json_field(entry, "count", row.count ? std::to_string(*row.count) : "null");
                        json_field(entry, "exact", json_number(row.exact));
                        json_field(entry, "simulated", json_number(row.simulated));
                      })});
  }
  return fields;
}

std::vector<JsonField> histogram_json(const RunResult& r) {
  return {{"histogram", json_histogram(*r.histogram)}};
}

// Present whenever the compare vector has rows; json_compare itself writes null figures for rows
// marked unavailable.
std::vector<JsonField> compare_json(const RunResult& r) {
  return {{"compare", json_compare(r.compare)}};
}

std::vector<JsonField> ladder_json(const RunResult& r) {
  // Each ladder row becomes one object. The amounts (mean, mean_exact, median, p90) go through
  // json_amount into 억, while destructions and the probability stay raw numbers.
  return {{"ladder", json_object_array(r.ladder, [](std::string& entry, const LadderRow& row) {
             json_field(entry, "star", std::to_string(row.star));
             json_field(entry, "mean", json_amount(row.mean));
             json_field(entry, "mean_exact", json_amount(row.mean_exact));
             json_field(entry, "destructions", json_number(row.destructions));
             json_field(entry, "median", json_amount(row.median));
             json_field(entry, "p90", json_amount(row.p90));
             json_field(entry, "no_destruction_exact", json_number(row.no_destruction_exact));
           })}};
}

// Help for entries whose option is nullptr: those take a value on the command line and get their
// help from its own table.
std::string no_help() { return {}; }

// The array's order is the order the text writes the blocks. It is also the JSON order for keys
// that render_json's list does not rank.
const FigureEntry kFigureEntries[] = {
    {"exact", "exact",
     [] {
       return std::string(
           "결과 뒤에 마르코프 연쇄로 계산한 정확한 기댓값과\n시뮬레이션 평균값의 표준오차, "
           "일곱 위치의 95% 구간을\n붙입니다. 예: --exact");
     },
     [](FigureRequest& f) { f.exact = true; },
     [](const RunResult& r) { return r.exact.has_value(); }, exact_text, exact_json},
    {"budget", nullptr, no_help, [](FigureRequest& f) { f.budget = 10.0; },
     [](const RunResult& r) { return r.budget.has_value(); },
     [](const RunResult& r, int) { return format_budget_line(*r.budget); }, budget_json},
    {"spares", nullptr, no_help, [](FigureRequest& f) { f.spares = 2; },
     [](const RunResult& r) { return r.spares.has_value(); },
     [](const RunResult& r, int) { return format_spares_line(*r.spares); }, spares_json},
    {"breakdown", "breakdown",
     [] {
       return std::string(
           "시행이 시도하는 모든 별(시작 별 아래도)마다 시행 하나당\n"
           "시도·파괴 횟수(정확한 값과 모의 값)와 그 별이 전체 강화\n"
           "비용에서 차지하는 비중, 파괴 없이 목표에 도달할 확률,\n"
           "그리고 파괴 횟수(0번, 1번, …)별 시행의 비율");
     },
     [](FigureRequest& f) { f.breakdown = true; },
     [](const RunResult& r) { return r.breakdown.has_value(); }, breakdown_text, breakdown_json},
    {"histogram", "histogram",
     [] { return std::string("결과 뒤에 비용 분포 히스토그램을 붙입니다"); },
     [](FigureRequest& f) { f.histogram = true; },
     [](const RunResult& r) { return r.histogram.has_value(); },
     [](const RunResult& r, int columns) { return format_histogram(*r.histogram, columns); },
     histogram_json},
    {"compare", "compare",
     [] {
       // The help is built on each call so that the event range follows kMaxEvent; particle_after
       // chooses between the two given particles for that number.
       return "같은 시드와 횟수로 이벤트 0~" + std::to_string(kMaxEvent) +
              particle_after(kMaxEvent, "을", "를") +
              " 모두 돌려 한 표로 비교합니다.\n중앙값과 하위 10%는 노작값을 포함한 "
              "총비용입니다.\n"
              "정확한 평균값이 가장 낮은 이벤트에 * 표시. 표 위의 결과는\n고른 이벤트 하나의 "
              "것입니다";
     },
     [](FigureRequest& f) { f.compare = true; },
     [](const RunResult& r) { return !r.compare.empty(); },
     [](const RunResult& r, int) { return format_compare(r.compare, r.seed, r.trials); },
     compare_json},
    {"ladder", "ladder",
     [] {
       return std::string(
           "시작 별 다음 별부터 목표 별까지 별마다, 그 별에 처음\n도달할 때까지의 평균값(정확한 "
           "값과 모의 값), 평균 파괴횟수,\n총비용 중앙값과 하위 10%, 파괴 없이 도달할 확률. "
           "예: --ladder");
     },
     [](FigureRequest& f) { f.ladder = true; },
     [](const RunResult& r) { return !r.ladder.empty(); },
     [](const RunResult& r, int) { return format_ladder(r.ladder); }, ladder_json},
};

}  // namespace

// The span views the static array directly, so it stays valid for the whole program and the
// entries are never copied.
std::span<const FigureEntry> figure_entries() { return kFigureEntries; }
