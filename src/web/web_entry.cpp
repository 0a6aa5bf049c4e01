#include "web/web_entry.h"

#include <array>
#include <cassert>
#include <sstream>
#include <utility>

#include "console/exit_status.h"
#include "input/amount.h"
#include "input/command_line.h"
#include "input/dialogue.h"
#include "input/plan_file.h"
#include "model/events.h"
#include "output/json_output.h"
#include "output/plan_output.h"
#include "output/render.h"
#include "output/svg_chart.h"
#include "platform/platform.h"
#include "text/text_format.h"

namespace {

// argv as getopt wants it: the program's name first, then the arguments.
class Argv {
 public:
  explicit Argv(const std::vector<std::string>& arguments) : strings_{"enhsim"} {
    strings_.insert(strings_.end(), arguments.begin(), arguments.end());
    for (std::string& s : strings_) pointers_.push_back(s.data());
    pointers_.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(strings_.size()); }
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
};

bool parse(const std::vector<std::string>& arguments, CommandLine& options, std::string& error) {
  Argv argv(arguments);
  return parse_command_line(argv.argc(), argv.argv(), options, error);
}

std::string trials_error(std::size_t trials) {
  return "--trials 값이 너무 큽니다: '" + std::to_string(trials) + "' (브라우저에서는 " +
         grouped(static_cast<double>(kWebMaxTrials), 0) +
         "회까지 됩니다. 더 많이 돌리려면 콘솔 프로그램을 쓰세요)";
}

std::string check_parsed(const CommandLine& options, bool complete) {
  if (options.trials > kWebMaxTrials) return trials_error(options.trials);
  if (complete && !options.given.complete()) {
    return "다섯 값(렙제, 시작 별, 목표 별, 노작값, 이벤트)을 모두 입력하세요.";
  }
  return {};
}

// The trials' totals a single run or a set's run kept, in 억, ascending.
const std::vector<double>& kept_totals(const WebRun& run) {
  return run.plan ? run.plan->budget_totals : run.result.budget_totals;
}

int status_for(RunFailure failure) {
  return failure == RunFailure::kTooManyAttempts ? kExitUsage : kExitResources;
}

// The one-line console command of the run: its arguments, and the seed it
// used when none was given. The arguments passed the checks, so the one
// character in them that a shell splits at is the space an amount may hold
// ("1조 2000억"); such an argument is quoted.
std::string console_command(const std::vector<std::string>& arguments, const CommandLine& options,
                            std::uint64_t seed) {
  std::string out = "enhsim";
  for (const std::string& argument : arguments) {
    out += ' ' + (argument.find(' ') == std::string::npos ? argument : "'" + argument + "'");
  }
  if (!options.seed) out += " --seed " + std::to_string(seed);
  return out;
}

// What the set's run is repeated with on the console: the page's items saved
// as this file.
constexpr const char* kPlanFileName = "세트.txt";

}  // namespace

std::string check_web_arguments(const std::vector<std::string>& arguments, bool complete) {
  CommandLine options;
  std::string error;
  // A refused value in plain words, shown beside its own field; other
  // faults in the program's words, which name the options at fault.
  if (!parse(arguments, options, error))
    return options.plain_error.empty() ? error : options.plain_error;
  return check_parsed(options, complete);
}

WebRun run_web(const std::vector<std::string>& arguments, RunObserver* observer) {
  WebRun run;
  CommandLine options;
  if (!parse(arguments, options, run.error)) {
    run.status = kExitUsage;
    return run;
  }
  if (run.error = check_parsed(options, true); !run.error.empty()) {
    run.status = kExitUsage;
    return run;
  }
  // The five values are all given: the dialogue asks nothing and only fills them in.
  RunSettings settings = fixed_settings(options);
  std::istringstream no_input;
  std::ostringstream unused;
  const bool filled = run_dialogue(no_input, unused, unused, options.given, settings);
  assert(filled);
  (void)filled;

  options.figures.chart = true;    // the page always shows the chart
  options.figures.summary = true;  // and the answer first, in cards
  RunRequest request = make_request(options, settings, time_seed());
  request.threads = 1;  // a page's worker has one thread; the figures do not depend on it
  request.keep_totals = true;
  RunOutcome outcome = run_simulation(request, observer);
  if (outcome.failure != RunFailure::kNone) {
    run.status = status_for(outcome.failure);
    run.error = outcome.message;
    return run;
  }
  run.json = render_json(outcome.result);
  run.text = render_text(outcome.result, kDefaultTerminalColumns);
  run.svg = render_svg(outcome.result);
  run.command = console_command(arguments, options, outcome.result.seed);
  run.figures = render_page_figures(outcome.result);
  run.result = std::move(outcome.result);
  return run;
}

std::vector<std::string> check_web_plan_item(const WebPlanItem& item,
                                             const std::vector<std::string>& arguments) {
  const std::array<std::pair<const char*, const std::string*>, 5> values = {{
      {"--level", &item.level},
      {"--start", &item.start},
      {"--target", &item.target},
      {"--nojak", &item.nojak},
      {"--event", &item.event},
  }};
  std::vector<std::string> messages(values.size() + 2);
  bool fine = true;
  for (std::size_t k = 0; k < values.size(); ++k) {
    const auto& [option, value] = values[k];
    messages[k] = plan_value_error(*value);
    if (messages[k].empty()) messages[k] = check_web_arguments({option, *value}, false);
    fine = fine && messages[k].empty();
  }
  if (!item.name.empty()) messages[5] = plan_name_error(item.name);
  // The discounts the run's options give every item, against its own event.
  CommandLine options;
  std::string error;
  if (fine && parse(arguments, options, error)) {
    const RunSettings defaults = fixed_settings(options);
    messages[6] = check_discounts(*parse_event(item.event), defaults.mvp, defaults.pcbang);
  }
  return messages;
}

WebRun run_web_plan(std::string_view plan_text, const std::vector<std::string>& arguments,
                    RunObserver* observer) {
  WebRun run;
  CommandLine options;
  std::vector<std::string> with_plan = arguments;
  with_plan.insert(with_plan.end(), {"--plan", kPlanFileName});
  std::vector<PlanItem> items;
  if (!parse(with_plan, options, run.error) ||
      !(run.error = check_parsed(options, false)).empty() ||
      !parse_plan_text(plan_text, fixed_settings(options), items, run.error)) {
    run.status = kExitUsage;
    return run;
  }
  PlanRequest request = make_plan_request(options, std::move(items), time_seed());
  request.threads = 1;  // as a single run's: the figures do not depend on it
  request.chart = true;
  request.keep_totals = true;
  PlanOutcome outcome = run_item_plan(request, observer);
  if (outcome.failure != RunFailure::kNone) {
    run.status = status_for(outcome.failure);
    run.error = outcome.message;
    return run;
  }
  run.json = render_plan_json(outcome.result);
  run.text = render_plan_text(outcome.result, kDefaultTerminalColumns);
  run.svg = render_plan_svg(outcome.result);
  run.command = console_command(with_plan, options, outcome.result.seed);
  run.figures = render_plan_page_figures(outcome.result);
  run.plan = std::move(outcome.result);
  return run;
}

std::string event_labels_json() {
  std::vector<std::string> labels;
  for (const EventRule& event : kEvents) labels.emplace_back(event.label);
  return json_strings(labels);
}

std::string probe_budget(const WebRun& run, std::string_view amount) {
  const std::size_t trials = run.plan ? run.plan->trials : run.result.trials;
  if (run.status != 0 || trials == 0) return error_json("먼저 시뮬레이션을 실행하세요.");
  const std::optional<double> budget = parse_amount_eok(amount);
  if (!budget) return error_json(budget_rejection());
  const std::vector<double>& totals = kept_totals(run);
  if (totals.empty()) {
    return error_json(
        "메모리가 모자라 이 실행의 시행을 남겨 두지 못했습니다. --budget을 주고 다시 실행하세요.");
  }
  return budget_probe_json(budget_share_of_totals(totals, *budget));
}

std::string chart_for_width(const WebRun& run, double width_px, std::string_view budget) {
  if (run.status != 0 || !(run.plan ? run.plan->chart.has_value() : run.result.chart.has_value())) {
    return {};
  }
  ChartInput input = run.plan ? plan_chart_input(*run.plan) : chart_input(run.result);
  const std::vector<double>& totals = kept_totals(run);
  input.width = width_px;
  if (!budget.empty()) {
    const std::optional<double> amount = parse_amount_eok(budget);
    if (!amount || totals.empty()) return {};
    input.budget = *amount;
    input.budget_share = budget_share_of_totals(totals, *amount).share;
  }
  return cost_chart_svg(input);
}
