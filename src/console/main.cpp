// enhsim: estimates by Monte Carlo what it costs to enhance one item from a
// start star to a target star.
#include <algorithm>
#include <atomic>
#include <iostream>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "run/run_errors.h"
#include "figures/breakdown.h"
#include "figures/budget.h"
#include "input/command_line.h"
#include "figures/compare.h"
#include "output/svg_chart.h"
#include "input/dialogue.h"
#include "console/exit_status.h"
#include "output/file_output.h"
#include "figures/histogram.h"
#include "output/json_output.h"
#include "console/progress.h"
#include "figures/report.h"
#include "text/text_format.h"
#include "model/events.h"
#include "model/run_model.h"
#include "platform/platform.h"
#include "sampling/batch.h"

namespace {

constexpr double kProgressAfterSeconds = 1.0;

RunSettings settings_from(const CommandLine& options) {
  RunSettings settings;
  settings.stc = options.stc;
  settings.mvp = options.mvp;
  settings.pcbang = options.pcbang;
  return settings;
}

BatchPlan plan_batch(const CommandLine& options, const RunModel& model) {
  BatchPlan plan;
  plan.seed = options.seed ? *options.seed : time_seed();
  plan.threads =
      options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());
  plan.engine = choose_engine(model);
  return plan;
}

// Runs the batch, with a progress line on a terminal when it will take a while.
void run_trials(const RunModel& model, BatchPlan plan, std::vector<TrialRecord>& velt,
                Tally& tally) {
  std::atomic<std::size_t> trials_done{0};
  plan.trials_done = &trials_done;
  const bool long_batch = expected_batch_seconds(plan.engine, model.exact.total_attempts,
                                                 velt.size(), plan.threads) > kProgressAfterSeconds;
  std::optional<ProgressLine> progress;
  if (long_batch && stderr_is_terminal()) progress.emplace(trials_done, velt.size());
  run_batch(model, plan, velt, tally);
}

// What the run prints, computed from its sorted batch before the batch's
// memory is reused for the other events of a comparison.
struct RunOutput {
  JsonRun json;
  std::string text;
  std::optional<ChartInput> chart;
};

std::string chart_title(const RunSettings& s) {
  return "렙제 " + std::to_string(s.level) + ", " + std::to_string(s.stari) + "성 → " +
         std::to_string(s.starf) + "성, 노작값 " + formatted("%.2f", s.nojak) + "억, 이벤트 " +
         std::to_string(s.event) + ": " + kEvents[s.event].label;
}

RunOutput describe_run(const CommandLine& options, const RunModel& model, const BatchPlan& plan,
                       std::span<const TrialRecord> velt, const Tally& tally) {
  RunOutput out;
  JsonRun& run = out.json;
  run.settings = model.settings;
  run.trials = velt.size();
  run.seed = plan.seed;
  run.figures = compute_report(velt, tally, model.settings.nojak);
  if (options.exact) run.exact = make_exact_block(model, velt.size());
  if (options.budget) run.budget = budget_share(velt, model.settings.nojak, *options.budget);
  if (options.breakdown) run.breakdown = make_breakdown(model, tally, velt);
  if (options.histogram) run.histogram = make_histogram(velt);
  if (options.plot) {
    ChartInput chart;
    chart.title = chart_title(model.settings);
    chart.main = chart_curve(model.settings.event, velt);
    chart.figures = run.figures;
    chart.trials = velt.size();
    if (run.budget) {
      chart.budget = run.budget->amount;
      chart.budget_share = run.budget->share;
    }
    out.chart = chart;
  }
  if (options.json) return out;
  out.text = format_report(run.figures);
  if (run.exact) out.text += format_exact_block(*run.exact);
  if (run.budget) out.text += format_budget_line(*run.budget);
  if (run.breakdown) out.text += format_breakdown(*run.breakdown);
  if (run.histogram) {
    const int columns = terminal_columns();
    out.text += format_histogram(*run.histogram, columns > 0 ? columns : kDefaultTerminalColumns);
  }
  return out;
}

// Every event with the same seed, trial count and threads, each choosing its
// engine as a run of that event alone would; the asked event's row is the
// main run's, taken from velt before velt is reused for the others.
std::vector<CompareRow> compare_events(const RunModel& model, const BatchPlan& plan,
                                       const ReportFigures& asked_figures,
                                       std::vector<TrialRecord>& velt,
                                       std::vector<ChartCurve>* curves) {
  const CompareRow asked = compare_row(model.settings.event, asked_figures, velt);
  std::vector<CompareRow> rows;
  for (int event = 0; event <= kMaxEvent; ++event) {
    RunSettings settings = model.settings;
    settings.event = event;
    if (event == model.settings.event) {
      rows.push_back(asked);
      continue;
    }
    if (!check_discounts(event, settings.mvp, settings.pcbang).empty()) {
      rows.push_back(unavailable_row(event));
      continue;
    }
    const RunModel other = build_run_model(settings);
    BatchPlan other_plan = plan;
    other_plan.engine = choose_engine(other);
    Tally tally;
    run_trials(other, other_plan, velt, tally);
    sort_costs(velt);
    rows.push_back(compare_row(event, compute_report(velt, tally, settings.nojak), velt));
    if (curves) curves->push_back(chart_curve(event, velt));
  }
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  console_init();
  CommandLine options;
  std::string error;
  if (!parse_command_line(argc, argv, options, error)) {
    write_error(std::cerr, error);
    std::cerr << usage_line(error_terminal_columns()) << '\n';
    return kExitUsage;
  }
  if (options.help || options.version) {
    std::cout << (options.help ? help_text(terminal_columns()) : kVersionText);
    return finish_output(std::cout, std::cerr);
  }

  RunSettings settings = settings_from(options);
  const bool interactive = !options.given.complete();
  if (!run_dialogue(std::cin, std::cout, std::cerr, options.given, settings)) {
    if (prompt_line_left_open()) std::cout << '\n' << std::flush;
    write_error(std::cerr, "입력이 끝나 다섯 값을 모두 읽지 못했습니다.");
    return kExitInputEnded;
  }
  if (error = check_discounts(settings.event, settings.mvp, settings.pcbang); !error.empty()) {
    write_error(std::cerr, error);
    return kExitUsage;
  }

  const RunModel model = build_run_model(settings);
  if (!batch_fits(model, options.trials)) {
    write_error(std::cerr, formatted("시행마다 평균 %.3g번 시도해야 해서 %zu번의 시행은 셀 수 없을 "
                                     "만큼 많습니다: --trials를 줄이세요.",
                                     model.exact.total_attempts, options.trials));
    return kExitUsage;
  }
  const BatchPlan plan = plan_batch(options, model);
  std::vector<TrialRecord> velt;
  RunOutput output;
  try {
    velt.resize(options.trials);
    Tally tally;
    run_trials(model, plan, velt, tally);
    sort_costs(velt);
    output = describe_run(options, model, plan, velt, tally);
    if (options.compare) {
      output.json.compare = compare_events(model, plan, output.json.figures, velt,
                                           output.chart ? &output.chart->others : nullptr);
      if (!options.json) output.text += format_compare(output.json.compare, plan.seed, velt.size());
    }
  } catch (const std::bad_alloc&) {
    write_error(std::cerr, out_of_memory_message(options.trials));
    return kExitResources;
  } catch (const std::system_error&) {
    write_error(std::cerr, out_of_threads_message(plan.threads));
    return kExitResources;
  }

  std::cout << (options.json ? format_json(output.json) : output.text);
  if (const int status = finish_output(std::cout, std::cerr); status != kExitOk) return status;
  if (output.chart) {
    if (error = write_file_replacing(*options.plot, cost_chart_svg(*output.chart));
        !error.empty()) {
      write_error(std::cerr, error);
      if (interactive) wait_for_key();
      return kExitOutput;
    }
  }

  if (interactive) wait_for_key();
  return kExitOk;
}
